// The image daemon's bindings: the focus mode, focus position, window and
// search in either mode, the continuous-autofocus settings, the field of view.
// All of it is exported: declared once, in optics/pixd.h.
#ifndef OPTICS_DBUS_PIXD_H
#define OPTICS_DBUS_PIXD_H

#include "optics/pixd.h"

#endif  // OPTICS_DBUS_PIXD_H
