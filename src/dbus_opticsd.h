// The optics daemon's bindings: unit discovery, the capability record and
// its caches, zoom, focus drive, FBC, day/night, maintenance and status.
// All of it is exported: declared once, in optics/opticsd.h.
#ifndef OPTICS_DBUS_OPTICSD_H
#define OPTICS_DBUS_OPTICSD_H

#include "optics/opticsd.h"

namespace optics {

// The limits as dbus_opticsd_zoom_get_magnification_limits gives them;
// `cached` tells whether they came from the cache, without an exchange.
gboolean magnification_limits(guint32 unit, gdouble *min_magnification,
                              gdouble *max_magnification, bool *cached, GError **error);

}  // namespace optics

#endif  // OPTICS_DBUS_OPTICSD_H
