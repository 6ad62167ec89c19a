// The optics daemon's bindings: unit discovery, the capability record and
// its caches, zoom, focus drive, FBC, day/night, maintenance and status.
// All of it is exported: declared once, in optics/opticsd.h.
#ifndef OPTICS_DBUS_OPTICSD_H
#define OPTICS_DBUS_OPTICSD_H

#include "optics/opticsd.h"

#endif  // OPTICS_DBUS_OPTICSD_H
