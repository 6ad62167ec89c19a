/* liboptics: the exported lower layers (error helpers, D-Bus call layer,
 * unit discovery, checks and daemon bindings). Most programs need only
 * optics.h. */
#ifndef OPTICS_LOWLEVEL_H
#define OPTICS_LOWLEVEL_H

#include <gio/gio.h>

#include "optics.h"

G_BEGIN_DECLS

/* Error domain */
OPTICS_API void set_optics_error(GError **error, guint32 code);
OPTICS_API void set_detailed_optics_error(GError **error, guint32 code,
                                          const gchar *detail);

/* D-Bus call layer. Parameters are taken over on every path; replies and
 * property values are new references owned by the caller. */
OPTICS_API GVariant *dbus_call_opticsd(guint32 optics_index,
                                       const gchar *interface,
                                       const gchar *method,
                                       GVariant *parameters, GError **error);
OPTICS_API GVariant *dbus_call_pixd(guint32 channel, const gchar *object,
                                    const gchar *interface,
                                    const gchar *method, GVariant *parameters,
                                    GError **error);
OPTICS_API GVariant *dbus_get_property_opticsd(guint32 optics_index,
                                               const gchar *interface,
                                               const gchar *property,
                                               GError **error);
OPTICS_API GVariant *dbus_get_property_pixd(guint32 channel,
                                            const gchar *object,
                                            const gchar *interface,
                                            const gchar *property,
                                            GError **error);
OPTICS_API GVariant *dbus_set_property_pixd(guint32 channel,
                                            const gchar *object,
                                            const gchar *interface,
                                            const gchar *property,
                                            GVariant *value, GError **error);

/* Unit discovery and capabilities */
OPTICS_API extern OpticsCapabilities **capabilities_list;

OPTICS_API gint32 dbus_opticsd_optics_get_nbr_of_optics(GError **error);
OPTICS_API gboolean dbus_opticsd_optics_get_capabilities(
    guint32 optics_index, OpticsCapabilities *capabilities, GError **error);
OPTICS_API gboolean dbus_opticsd_zoom_is_zoom_controllable(guint32 optics_index,
                                                           GError **error);
OPTICS_API gboolean dbus_opticsd_focus_is_focus_controllable(
    guint32 optics_index, GError **error);
OPTICS_API OpticsFocusMode dbus_pixd_autofocus_get_focus_mode(guint32 channel,
                                                              GError **error);

/* Common checks, gates and validators */
OPTICS_API gboolean optics_utils_validate_common_input(guint32 optics_index,
                                                       GError **error);
OPTICS_API gboolean optics_utils_is_zoom_supported(guint32 optics_index,
                                                   GError **error);
OPTICS_API gboolean optics_utils_is_focus_supported(guint32 optics_index,
                                                    GError **error);
OPTICS_API OpticsFocusMode optics_utils_get_supported_focus_mode(
    guint32 optics_index, GError **error);
OPTICS_API gboolean optics_utils_validate_focus_window(gdouble upper_left_x,
                                                       gdouble upper_left_y,
                                                       gdouble width,
                                                       gdouble height);
OPTICS_API gboolean optics_utils_validate_dioptre(gdouble dioptre);
OPTICS_API gboolean optics_utils_validate_fov(gdouble angle);
OPTICS_API gboolean optics_utils_validate_autofocus_limit(gdouble limit);

/* Enumerations: conversions between values and the names on the wire */
OPTICS_API const gchar *enum_utils_daynight_state_to_string(gint32 state);
OPTICS_API gint32 enum_utils_string_to_daynight_state(const gchar *text);
OPTICS_API gboolean enum_utils_is_valid_daynight_state(gint32 state);
OPTICS_API const gchar *enum_utils_daynight_mode_to_string(gint32 mode);
OPTICS_API gint32 enum_utils_string_to_daynight_mode(const gchar *text);
OPTICS_API gboolean enum_utils_is_valid_daynight_mode(gint32 mode);
OPTICS_API const gchar *enum_utils_trace_mode_to_string(gint32 mode);
OPTICS_API gboolean enum_utils_is_valid_trace_mode(gint32 mode);
OPTICS_API gint32 enum_utils_string_to_reset_status(const gchar *text);

/* Zoom bindings. The cache holds each unit's maximum magnification; an
 * entry not above 0 is empty. */
OPTICS_API extern gdouble *max_magnifications;

OPTICS_API gboolean dbus_opticsd_zoom_set_zoom_based_trace_mode(guint32 optics_index,
                                                               OpticsZoomTraceMode mode,
                                                               GError **error);
OPTICS_API gboolean dbus_opticsd_zoom_set_zoom_speed(guint32 optics_index, gdouble speed,
                                                     GError **error);
OPTICS_API gboolean dbus_opticsd_zoom_get_zoom_speed(guint32 optics_index, gdouble *speed,
                                                     GError **error);
OPTICS_API gboolean dbus_opticsd_zoom_set_magnification(guint32 optics_index,
                                                        gdouble magnification,
                                                        GError **error);
OPTICS_API gboolean dbus_opticsd_zoom_get_magnification(guint32 optics_index,
                                                        gdouble *magnification,
                                                        GError **error);
OPTICS_API gboolean dbus_opticsd_zoom_update_magnification_limits(
    guint32 optics_index, gdouble *min_magnification, gdouble *max_magnification,
    GError **error);
OPTICS_API gboolean dbus_opticsd_zoom_get_magnification_limits(guint32 optics_index,
                                                              gdouble *min_magnification,
                                                              gdouble *max_magnification,
                                                              GError **error);
OPTICS_API gboolean dbus_opticsd_zoom_stop_zoom(guint32 optics_index, GError **error);

/* Focus bindings (image daemon, either focus mode) */
OPTICS_API gboolean dbus_pixd_autofocus_set_focus(guint32 channel, OpticsFocusMode focus_mode,
                                                  gdouble focus, GError **error);
OPTICS_API gboolean dbus_pixd_autofocus_get_focus(guint32 channel, gdouble *focus,
                                                  OpticsFocusMode focus_mode, GError **error);
OPTICS_API gboolean dbus_pixd_autofocus_set_focus_window(guint32 channel,
                                                         OpticsFocusMode focus_mode,
                                                         gdouble upper_left_x,
                                                         gdouble upper_left_y, gdouble width,
                                                         gdouble height, GError **error);
OPTICS_API gboolean dbus_pixd_autofocus_get_focus_window(guint32 channel,
                                                         OpticsFocusMode focus_mode,
                                                         gdouble *upper_left_x,
                                                         gdouble *upper_left_y,
                                                         gdouble *width, gdouble *height,
                                                         GError **error);
OPTICS_API gboolean dbus_pixd_autofocus_perform_search(guint32 channel,
                                                       OpticsFocusMode focus_mode,
                                                       GError **error);

/* Continuous-autofocus bindings (image daemon, continuous mode) */
OPTICS_API gboolean dbus_pixd_autofocus_enable_continuous_autofocus(guint32 channel,
                                                                    gboolean enabled,
                                                                    GError **error);
OPTICS_API gboolean dbus_pixd_autofocus_get_continuous_autofocus_enabled_status(
    guint32 channel, gboolean *enabled, GError **error);
OPTICS_API gboolean dbus_pixd_autofocus_set_focus_near_limit(guint32 channel,
                                                             gdouble near_limit,
                                                             GError **error);
OPTICS_API gboolean dbus_pixd_autofocus_set_focus_far_limit(guint32 channel,
                                                            gdouble far_limit,
                                                            GError **error);
OPTICS_API gboolean dbus_pixd_autofocus_set_dioptre(guint32 channel, gdouble dioptre,
                                                    GError **error);
OPTICS_API gboolean dbus_pixd_autofocus_dioptre_to_focus(guint32 channel, gdouble dioptre,
                                                         gdouble *focus_out, GError **error);
OPTICS_API gboolean dbus_pixd_autofocus_set_dome_compensation(guint32 channel,
                                                              gboolean enabled,
                                                              GError **error);
OPTICS_API gboolean dbus_pixd_autofocus_set_assisted_autofocus(guint32 channel,
                                                               gboolean enabled,
                                                               GError **error);

/* Focus drive bindings (optics daemon) */
OPTICS_API gboolean dbus_opticsd_focus_get_uncompensated_margin_dioptre_limits(
    guint32 optics_index, gdouble *min_margin_dioptre, gdouble *max_margin_dioptre,
    GError **error);
OPTICS_API gboolean dbus_opticsd_focus_enable_ir_compensation(guint32 optics_index,
                                                              gboolean enabled,
                                                              GError **error);
OPTICS_API gboolean dbus_opticsd_focus_enable_FBC(guint32 optics_index, gboolean enabled,
                                                  GError **error);
/* TRUE: supported. FALSE: not supported, or failure when *error is set. */
OPTICS_API gboolean dbus_opticsd_focus_get_FBC_supported(guint32 optics_index,
                                                         GError **error);
OPTICS_API gboolean dbus_opticsd_focus_stop_focus(guint32 optics_index, GError **error);
OPTICS_API gboolean dbus_opticsd_focus_get_focus_moving(guint32 optics_index,
                                                        gboolean *moving, GError **error);

/* Day/night bindings */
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
OPTICS_API gboolean dbus_opticsd_is_daynight_controllable(guint32 optics_index,
                                                          GError **error);

/* Maintenance and status bindings */
OPTICS_API gboolean dbus_opticsd_optics_calibrate_optics(guint32 optics_index,
                                                         GError **error);
OPTICS_API gboolean dbus_opticsd_optics_reset_optics_positions(guint32 optics_index,
                                                               gboolean selector_1,
                                                               gboolean selector_2,
                                                               gboolean selector_3,
                                                               gboolean selector_4,
                                                               GError **error);
OPTICS_API gboolean dbus_opticsd_optics_get_camerablock_status(guint32 optics_index,
                                                               gint32 *status,
                                                               GError **error);
OPTICS_API gboolean dbus_opticsd_optics_get_reset_status(guint32 optics_index,
                                                         OpticsResetStatus *status,
                                                         GError **error);

/* Field-of-view binding */
OPTICS_API gboolean dbus_pixd_fov_get_fov_limits(guint32 channel, gdouble *wide_horizontal,
                                                 gdouble *wide_vertical,
                                                 gdouble *tele_horizontal,
                                                 gdouble *tele_vertical, GError **error);

G_END_DECLS

#endif /* OPTICS_LOWLEVEL_H */
