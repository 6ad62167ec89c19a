// The optics daemon's bindings: unit discovery, the capability record and
// its caches, zoom, focus drive, FBC, day/night, maintenance and status.
#ifndef OPTICS_DBUS_OPTICSD_H
#define OPTICS_DBUS_OPTICSD_H

#include "optics.h"

G_BEGIN_DECLS

OPTICS_API extern OpticsCapabilities **capabilities_list;
OPTICS_API extern gdouble *max_magnifications;

OPTICS_API gint32 dbus_opticsd_optics_get_nbr_of_optics(GError **error);
OPTICS_API gboolean dbus_opticsd_optics_get_capabilities(guint32 optics_index,
                                                         OpticsCapabilities *capabilities,
                                                         GError **error);
OPTICS_API gboolean dbus_opticsd_zoom_is_zoom_controllable(guint32 optics_index, GError **error);
OPTICS_API gboolean dbus_opticsd_focus_is_focus_controllable(guint32 optics_index, GError **error);

OPTICS_API gboolean dbus_opticsd_zoom_set_zoom_based_trace_mode(guint32 optics_index,
                                                                OpticsZoomTraceMode mode,
                                                                GError **error);
OPTICS_API gboolean dbus_opticsd_zoom_set_zoom_speed(guint32 optics_index, gdouble speed,
                                                     GError **error);
OPTICS_API gboolean dbus_opticsd_zoom_get_zoom_speed(guint32 optics_index, gdouble *speed,
                                                     GError **error);
OPTICS_API gboolean dbus_opticsd_zoom_set_magnification(guint32 optics_index, gdouble magnification,
                                                        GError **error);
OPTICS_API gboolean dbus_opticsd_zoom_get_magnification(guint32 optics_index,
                                                        gdouble *magnification, GError **error);
OPTICS_API gboolean dbus_opticsd_zoom_update_magnification_limits(guint32 optics_index,
                                                                  gdouble *min_magnification,
                                                                  gdouble *max_magnification,
                                                                  GError **error);
OPTICS_API gboolean dbus_opticsd_zoom_get_magnification_limits(guint32 optics_index,
                                                               gdouble *min_magnification,
                                                               gdouble *max_magnification,
                                                               GError **error);
OPTICS_API gboolean dbus_opticsd_zoom_stop_zoom(guint32 optics_index, GError **error);

OPTICS_API gboolean dbus_opticsd_focus_get_uncompensated_margin_dioptre_limits(
    guint32 optics_index, gdouble *min_margin_dioptre, gdouble *max_margin_dioptre, GError **error);
OPTICS_API gboolean dbus_opticsd_focus_enable_ir_compensation(guint32 optics_index,
                                                              gboolean enabled, GError **error);
OPTICS_API gboolean dbus_opticsd_focus_enable_FBC(guint32 optics_index, gboolean enabled,
                                                  GError **error);
OPTICS_API gboolean dbus_opticsd_focus_get_FBC_supported(guint32 optics_index, GError **error);
OPTICS_API gboolean dbus_opticsd_focus_stop_focus(guint32 optics_index, GError **error);
OPTICS_API gboolean dbus_opticsd_focus_get_focus_moving(guint32 optics_index, gboolean *moving,
                                                        GError **error);

OPTICS_API gboolean dbus_opticsd_daynight_set_daynight_state(guint32 optics_index,
                                                             OpticsDaynightState state,
                                                             GError **error);
OPTICS_API gboolean dbus_opticsd_daynight_get_daynight_state(guint32 optics_index,
                                                             OpticsDaynightState *state,
                                                             GError **error);
OPTICS_API gboolean dbus_opticsd_daynight_set_daynight_mode(guint32 optics_index,
                                                            OpticsDaynightMode mode,
                                                            GError **error);
OPTICS_API gboolean dbus_opticsd_daynight_get_daynight_mode(guint32 optics_index,
                                                            OpticsDaynightMode *mode,
                                                            GError **error);
OPTICS_API gboolean dbus_opticsd_is_daynight_controllable(guint32 optics_index, GError **error);

OPTICS_API gboolean dbus_opticsd_optics_calibrate_optics(guint32 optics_index, GError **error);
OPTICS_API gboolean dbus_opticsd_optics_reset_optics_positions(guint32 optics_index,
                                                               gboolean selector_1,
                                                               gboolean selector_2,
                                                               gboolean selector_3,
                                                               gboolean selector_4, GError **error);
OPTICS_API gboolean dbus_opticsd_optics_get_camerablock_status(guint32 optics_index, gint32 *status,
                                                               GError **error);
OPTICS_API gboolean dbus_opticsd_optics_get_reset_status(guint32 optics_index,
                                                         OpticsResetStatus *status, GError **error);

G_END_DECLS

namespace optics {

// The limits as dbus_opticsd_zoom_get_magnification_limits gives them;
// `cached` tells whether they came from the cache, without an exchange.
gboolean magnification_limits(guint32 unit, gdouble *min_magnification,
                              gdouble *max_magnification, bool *cached, GError **error);

}  // namespace optics

#endif  // OPTICS_DBUS_OPTICSD_H
