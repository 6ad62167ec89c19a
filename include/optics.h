/* liboptics: control and query of a camera's lens optics over D-Bus. */
#ifndef OPTICS_H
#define OPTICS_H

#include <glib.h>
#include <optics_version.h>

G_BEGIN_DECLS

#if defined(__GNUC__)
#define OPTICS_API __attribute__((visibility("default")))
#else
#define OPTICS_API
#endif

/* Every failure is a GError in this domain, with one of the codes below. */
#define OPTICS_ERROR_DOMAIN_NAME "liboptics-error-quark"
#define OPTICS_ERROR (g_quark_from_static_string(OPTICS_ERROR_DOMAIN_NAME))

typedef enum {
  OPTICS_ERROR_DBUS_CONNECTION = 1,
  OPTICS_ERROR_DBUS_CALL = 2,
  OPTICS_ERROR_INTERNAL = 3,
  OPTICS_ERROR_RESET_POSITIONS = 4,
  OPTICS_ERROR_SET_FOCUS = 5,
  OPTICS_ERROR_SET_DIOPTRE = 6,
  OPTICS_ERROR_INVALID_PARAMETER = 7,
  OPTICS_ERROR_NOT_SUPPORTED = 8,
  OPTICS_ERROR_UNEXPECTED_RETURN = 9,
  OPTICS_ERROR_SET_FOCUS_NEAR_LIMIT = 10,
  OPTICS_ERROR_SET_FOCUS_FAR_LIMIT = 11
} OpticsError;

typedef enum {
  OPTICS_FOCUS_MODE_NONE = 0,
  OPTICS_FOCUS_MODE_CONTINUOUS = 1,
  OPTICS_FOCUS_MODE_INSTALLATION = 2
} OpticsFocusMode;

typedef enum {
  OPTICS_DAYNIGHT_STATE_DAY = 0,
  OPTICS_DAYNIGHT_STATE_NIGHT = 1
} OpticsDaynightState;

typedef enum {
  OPTICS_DAYNIGHT_MODE_ON = 0,
  OPTICS_DAYNIGHT_MODE_OFF = 1,
  OPTICS_DAYNIGHT_MODE_AUTO = 2
} OpticsDaynightMode;

typedef enum {
  OPTICS_ZOOM_TRACE_MODE_OFF = 0,
  OPTICS_ZOOM_TRACE_MODE_MAX = 1,
  OPTICS_ZOOM_TRACE_MODE_CONST = 2
} OpticsZoomTraceMode;

typedef enum {
  OPTICS_RESET_STATUS_READY = 0,
  OPTICS_RESET_STATUS_PROGRESSING = 1,
  OPTICS_RESET_STATUS_ERROR_ZOOM = 2,
  OPTICS_RESET_STATUS_ERROR_FOCUS = 3,
  OPTICS_RESET_STATUS_TEMPERATURE = 4,
  OPTICS_RESET_STATUS_NOT_READY = 5,
  OPTICS_RESET_STATUS_CANCELLED = 6
} OpticsResetStatus;

typedef struct {
  gboolean zoom_supported;
  gboolean focus_supported;
  gboolean continuous_focus_supported;
  gboolean installation_focus_supported;
  gboolean autofocus_supported;
} OpticsCapabilities;

/* Capabilities */
OPTICS_API gboolean optics_get_capabilities(guint32 optics_index,
                                            OpticsCapabilities *capabilities,
                                            GError **error);

/* Every function below returns TRUE on success and writes its out-values
 * only then; on failure it returns FALSE with the error set. The exception
 * is optics_is_daynight_controllable, whose result is the answer itself. */

/* Zoom: a normalised value over the unit's magnification range */
OPTICS_API gboolean optics_set_trace_mode(guint32 optics_index, OpticsZoomTraceMode mode,
                                          GError **error);
OPTICS_API gboolean optics_set_zoom_speed(guint32 optics_index, gdouble speed,
                                          GError **error);
OPTICS_API gboolean optics_get_zoom_speed(guint32 optics_index, gdouble *speed,
                                          GError **error);
OPTICS_API gboolean optics_set_zoom(guint32 optics_index, gdouble zoom, GError **error);
OPTICS_API gboolean optics_get_zoom(guint32 optics_index, gdouble *zoom, GError **error);
OPTICS_API gboolean optics_get_magnification_limits(guint32 optics_index,
                                                    gdouble *min_magnification,
                                                    gdouble *max_magnification,
                                                    GError **error);
OPTICS_API gboolean optics_stop_zoom(guint32 optics_index, GError **error);

/* Focus position, window and search */
OPTICS_API gboolean optics_set_focus(guint32 optics_index, gdouble focus, GError **error);
OPTICS_API gboolean optics_get_focus(guint32 optics_index, gdouble *focus, GError **error);
OPTICS_API gboolean optics_set_focus_window(guint32 optics_index, gdouble upper_left_x,
                                            gdouble upper_left_y, gdouble width,
                                            gdouble height, GError **error);
OPTICS_API gboolean optics_get_focus_window(guint32 optics_index, gdouble *upper_left_x,
                                            gdouble *upper_left_y, gdouble *width,
                                            gdouble *height, GError **error);
OPTICS_API gboolean optics_perform_focus_search(guint32 optics_index, GError **error);

/* Continuous-autofocus settings */
OPTICS_API gboolean optics_enable_continuous_autofocus(guint32 optics_index,
                                                       gboolean enabled, GError **error);
OPTICS_API gboolean optics_get_continuous_autofocus_enabled_status(guint32 optics_index,
                                                                   gboolean *enabled,
                                                                   GError **error);
OPTICS_API gboolean optics_enable_spotfocus(guint32 optics_index, gboolean enabled,
                                            GError **error);
OPTICS_API gboolean optics_set_focus_near_limit(guint32 optics_index, gdouble near_limit,
                                                GError **error);
OPTICS_API gboolean optics_set_focus_far_limit(guint32 optics_index, gdouble far_limit,
                                               GError **error);
OPTICS_API gboolean optics_set_dioptre(guint32 optics_index, gdouble dioptre,
                                       GError **error);
OPTICS_API gboolean optics_dioptre_to_generic_focus(guint32 optics_index, gdouble dioptre,
                                                    gdouble *focus_out, GError **error);
OPTICS_API gboolean optics_set_dome_compensation(guint32 optics_index, gboolean enabled,
                                                 GError **error);
OPTICS_API gboolean optics_set_assisted_autofocus(guint32 optics_index, gboolean enabled,
                                                  GError **error);

/* Focus drive and compensation */
OPTICS_API gboolean optics_get_uncompensated_margin_dioptre_limits(
    guint32 optics_index, gdouble *min_margin_dioptre, gdouble *max_margin_dioptre,
    GError **error);
OPTICS_API gboolean optics_enable_ir_compensation(guint32 optics_index, gboolean enabled,
                                                  GError **error);
OPTICS_API gboolean optics_enable_FBC(guint32 optics_index, gboolean enabled,
                                      GError **error);
OPTICS_API gboolean optics_stop_focus(guint32 optics_index, GError **error);
OPTICS_API gboolean optics_get_focus_moving(guint32 optics_index, gboolean *moving,
                                            GError **error);

/* Day/night */
OPTICS_API gboolean optics_set_daynight_state(guint32 optics_index,
                                              OpticsDaynightState state, GError **error);
OPTICS_API gboolean optics_get_daynight_state(guint32 optics_index,
                                              OpticsDaynightState *state, GError **error);
OPTICS_API gboolean optics_set_daynight_mode(guint32 optics_index, OpticsDaynightMode mode,
                                             GError **error);
OPTICS_API gboolean optics_get_daynight_mode(guint32 optics_index, OpticsDaynightMode *mode,
                                             GError **error);
/* TRUE: controllable. FALSE: not controllable, or failure when *error is set. */
OPTICS_API gboolean optics_is_daynight_controllable(guint32 optics_index, GError **error);

/* Maintenance and status */
OPTICS_API gboolean optics_calibrate(guint32 optics_index, GError **error);
OPTICS_API gboolean optics_reset_positions(guint32 optics_index, gboolean selector_1,
                                           gboolean selector_2, gboolean selector_3,
                                           gboolean selector_4, GError **error);
OPTICS_API gboolean optics_get_camerablock_status(guint32 optics_index, gint32 *status,
                                                  GError **error);
OPTICS_API gboolean optics_get_reset_status(guint32 optics_index, OpticsResetStatus *status,
                                            GError **error);

/* Field of view, in degrees */
OPTICS_API gboolean optics_get_fov_limits(guint32 optics_index, gdouble *wide_horizontal,
                                          gdouble *wide_vertical, gdouble *tele_horizontal,
                                          gdouble *tele_vertical, GError **error);

G_END_DECLS

#endif /* OPTICS_H */
