/* liboptics: the exported lower layers (error helpers, D-Bus call layer,
 * unit discovery, checks and daemon bindings). Most programs need only
 * optics.h.
 *
 * These are the tools' API, not the applications': they are not in the GIR.
 * Layers, from the bottom:
 *
 *   error domain      set_optics_error, set_detailed_optics_error
 *   call layer        dbus_call_*, dbus_get_property_*, dbus_set_property_pixd:
 *                     one synchronous call on the shared system-bus connection
 *   discovery, gates  dbus_opticsd_optics_get_nbr_of_optics, the capability
 *                     query and its caches, optics_utils_* checks and validators
 *   enumerations      enum_utils_*: values to and from the names on the wire
 *   bindings          dbus_opticsd_* (optics daemon), dbus_pixd_* (image daemon):
 *                     parameters built, one member called, the reply's shape and
 *                     range checked
 *
 * Conventions of every function here that takes @error: it must point to an
 * empty location, and success is told by that location (a binding reads it
 * after each call below it). Unlike the public functions, none of them checks
 * the unit index against the unit count, the unit's capabilities or its
 * arguments' ranges, unless its comment says so. A gboolean result is the
 * success, with out-values written only on TRUE, except where a comment calls
 * it the answer: then FALSE with @error empty means "no". A channel is the
 * index of the unit the image daemon's instance serves.
 *
 * Every function is safe from any number of threads at once, as those of
 * optics.h are. */
#ifndef OPTICS_LOWLEVEL_H
#define OPTICS_LOWLEVEL_H

#include <gio/gio.h>

#include "optics.h"

G_BEGIN_DECLS

/* Error domain */

/* Sets an error of the domain OPTICS_ERROR with @code (an OpticsError) and the
 * code's base message. @error: NULL (nothing is set) or an empty location. */
OPTICS_API void set_optics_error(GError **error, guint32 code);
/* The same, with the message "<base message>: <detail>". @detail stays the
 * caller's and is copied as it is: a '%' in it is not a format. */
OPTICS_API void set_detailed_optics_error(GError **error, guint32 code,
                                          const gchar *detail);

/* D-Bus call layer. Parameters are taken over on every path; replies and
 * property values are new references owned by the caller.
 *
 * Each call takes a reference to the shared system-bus connection and drops
 * it before returning. Errors: code 1 (no connection, the bus library's
 * message as detail), code 2 (the call failed, its message as detail), and for
 * the property reads code 3 (a reply without its value). The result is NULL
 * whenever @error is set. */

/* Calls @method of @interface on the optics daemon, "com.vorn.Optics2", at
 * "/com/vorn/Optics<optics_index>".
 * @parameters: (transfer full) (nullable): a tuple, or NULL for none. A
 *   floating value is sunk; a normal reference is taken over as well, so a
 *   caller that keeps using it holds a reference of its own.
 * Returns: (transfer full): the reply tuple, or NULL with @error set. */
OPTICS_API GVariant *dbus_call_opticsd(guint32 optics_index,
                                       const gchar *interface,
                                       const gchar *method,
                                       GVariant *parameters, GError **error);
/* Calls @method of @interface on the image daemon of @channel,
 * "com.vorn.Pixd1.ch<channel>", at "/com/vorn/Pixd1/ch<channel>/<object>"
 * (@object "Focus" or "FieldOfView"). A call answered with the D-Bus error
 * "com.vorn.Error.RequestLost" is made once more with the same parameters;
 * the second outcome counts.
 * @parameters: (transfer full) (nullable): as for dbus_call_opticsd().
 * Returns: (transfer full): the reply tuple, or NULL with @error set. */
OPTICS_API GVariant *dbus_call_pixd(guint32 channel, const gchar *object,
                                    const gchar *interface,
                                    const gchar *method, GVariant *parameters,
                                    GError **error);
/* Reads @property of @interface from the unit's object of the optics daemon
 * ("Get" of "org.freedesktop.DBus.Properties"). The value's type is not
 * checked here: the caller checks it before reading it.
 * Returns: (transfer full): the property's value (unboxed from its variant),
 *   or NULL with @error set (code 3 for a reply without the value). */
OPTICS_API GVariant *dbus_get_property_opticsd(guint32 optics_index,
                                               const gchar *interface,
                                               const gchar *property,
                                               GError **error);
/* The same on @object of the image daemon of @channel, with the one repeat
 * of dbus_call_pixd().
 * Returns: (transfer full): the property's value, or NULL with @error set. */
OPTICS_API GVariant *dbus_get_property_pixd(guint32 channel,
                                            const gchar *object,
                                            const gchar *interface,
                                            const gchar *property,
                                            GError **error);
/* Writes @property of @interface on @object of the image daemon of @channel
 * ("Set" of "org.freedesktop.DBus.Properties"). No function of the library
 * uses it; it is here for tools.
 * @value: a floating value is taken over; a normal reference stays the
 *   caller's (the parameters take a reference of their own).
 * Returns: (transfer full): the reply, unexamined (normally the empty tuple),
 *   or NULL with @error set. */
OPTICS_API GVariant *dbus_set_property_pixd(guint32 channel,
                                            const gchar *object,
                                            const gchar *interface,
                                            const gchar *property,
                                            GVariant *value, GError **error);

/* Unit discovery and capabilities */

/* The capability cache: NULL until the first capability query that passes its
 * index check, then one slot per unit, each NULL until that unit's record is
 * complete; a record never changes once stored. Owned by the library, which
 * frees it at unload: read it, never write or free it. */
OPTICS_API extern OpticsCapabilities **capabilities_list;

/* The number of units: the objects "/com/vorn/Optics" plus one character that
 * the optics daemon's object manager ("GetManagedObjects" at "/com/vorn")
 * lists. Asked once per process, then cached; a failure caches nothing.
 * Returns: the count (0 or more), or -1 with @error set (code 1 or 2). */
OPTICS_API gint32 dbus_opticsd_optics_get_nbr_of_optics(GError **error);
/* The unit's capabilities, from capabilities_list or else from the daemons
 * ("ControllableZoom", "ControllableFocus", and the focus mode when the focus
 * is controllable), then cached. Checks the index against the unit count
 * itself: code 3 (no detail) when it is not below it.
 * @capabilities: (out caller-allocates): written only on TRUE. */
OPTICS_API gboolean dbus_opticsd_optics_get_capabilities(
    guint32 optics_index, OpticsCapabilities *capabilities, GError **error);
/* The answer: the optics daemon's "ControllableZoom" of "com.vorn.Zoom1";
 * FALSE also on failure, with @error set. Not cached here. */
OPTICS_API gboolean dbus_opticsd_zoom_is_zoom_controllable(guint32 optics_index,
                                                           GError **error);
/* The answer: "ControllableFocus" of "com.vorn.Focus1"; FALSE also on failure. */
OPTICS_API gboolean dbus_opticsd_focus_is_focus_controllable(
    guint32 optics_index, GError **error);
/* The focus mode of @channel, from the interfaces named in the "Introspect"
 * text of the image daemon's focus object: "com.vorn.ContinuousFocus" first,
 * then "com.vorn.InstallationFocus", else OPTICS_FOCUS_MODE_NONE.
 * Returns: the mode; OPTICS_FOCUS_MODE_NONE also on failure, with @error set. */
OPTICS_API OpticsFocusMode dbus_pixd_autofocus_get_focus_mode(guint32 channel,
                                                              GError **error);

/* Common checks, gates and validators */

/* The check every public function begins with: asserts that @error is
 * non-NULL and empty, then TRUE when the index is below the unit count;
 * otherwise code 7 "Invalid optics index", or the discovery's error. */
OPTICS_API gboolean optics_utils_validate_common_input(guint32 optics_index,
                                                       GError **error);
/* The zoom gate: TRUE when the unit has zoom control; otherwise code 8 "Zoom
 * control is not provided", or the capability query's error. */
OPTICS_API gboolean optics_utils_is_zoom_supported(guint32 optics_index,
                                                   GError **error);
/* The focus gate: the same for focus control, "Focus control is not provided". */
OPTICS_API gboolean optics_utils_is_focus_supported(guint32 optics_index,
                                                    GError **error);
/* The focus-mode gate: OPTICS_FOCUS_MODE_INSTALLATION or _CONTINUOUS (in that
 * order of preference); OPTICS_FOCUS_MODE_NONE with @error set: code 8 "Focus
 * control is not provided", code 3 for a record with focus but no mode, or
 * the capability query's error. */
OPTICS_API OpticsFocusMode optics_utils_get_supported_focus_mode(
    guint32 optics_index, GError **error);
/* The validators: pure, bounds inclusive, and a value that is not a number
 * passes. A window is valid when no value is below 0, x + width is not above 1
 * and y + height is not above 1. */
OPTICS_API gboolean optics_utils_validate_focus_window(gdouble upper_left_x,
                                                       gdouble upper_left_y,
                                                       gdouble width,
                                                       gdouble height);
/* [-1000, 1000] */
OPTICS_API gboolean optics_utils_validate_dioptre(gdouble dioptre);
/* [0, 360] */
OPTICS_API gboolean optics_utils_validate_fov(gdouble angle);
/* [0, 1] */
OPTICS_API gboolean optics_utils_validate_autofocus_limit(gdouble limit);

/* Enumerations: conversions between values and the names on the wire.
 * Each enumeration is registered once per process as a static GLib enum type
 * ("DaynightStates", "DaynightModes", "ZoomTraceModes", "ResetStatuses").
 * A name returned is a static string of the library: never free it. A name
 * looked up is matched exactly; NULL or no match gives -1, a value outside the
 * enumeration NULL or FALSE. */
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
 * entry not above 0 is empty. NULL until the first maximum is accepted, then
 * one entry per unit; owned by the library, freed at unload: read it, never
 * write or free it.
 *
 * The bindings below are on "com.vorn.Zoom1" of the optics daemon, one
 * exchange each; the getters range-check the reply (code 9 with the value
 * quoted) and a reply without its value is code 3. */
OPTICS_API extern gdouble *max_magnifications;

/* "SetZoomTraceMode" with the mode's name; code 3 without a call for a mode
 * outside OpticsZoomTraceMode. */

OPTICS_API gboolean dbus_opticsd_zoom_set_zoom_based_trace_mode(guint32 optics_index,
                                                               OpticsZoomTraceMode mode,
                                                               GError **error);
/* "SetZoomSpeed", the speed sent unchecked. */
OPTICS_API gboolean dbus_opticsd_zoom_set_zoom_speed(guint32 optics_index, gdouble speed,
                                                     GError **error);
/* "GetZoomSpeed", accepted in [0, 1]. */
OPTICS_API gboolean dbus_opticsd_zoom_get_zoom_speed(guint32 optics_index, gdouble *speed,
                                                     GError **error);
/* "SetMagnification", the factor sent unchecked. */
OPTICS_API gboolean dbus_opticsd_zoom_set_magnification(guint32 optics_index,
                                                        gdouble magnification,
                                                        GError **error);
/* "GetMagnification", accepted in [0, 1000]. */
OPTICS_API gboolean dbus_opticsd_zoom_get_magnification(guint32 optics_index,
                                                        gdouble *magnification,
                                                        GError **error);
/* Reads "MaxMagnification" whatever the cache holds; a maximum in [1, 1000]
 * is stored in max_magnifications and written out with the minimum 1.0. The
 * index is checked against the unit count: code 3 when it is not below it. */
OPTICS_API gboolean dbus_opticsd_zoom_update_magnification_limits(
    guint32 optics_index, gdouble *min_magnification, gdouble *max_magnification,
    GError **error);
/* The limits from max_magnifications without an exchange when the unit's
 * entry is filled, else as the update above. */
OPTICS_API gboolean dbus_opticsd_zoom_get_magnification_limits(guint32 optics_index,
                                                              gdouble *min_magnification,
                                                              gdouble *max_magnification,
                                                              GError **error);
/* "Stop". */
OPTICS_API gboolean dbus_opticsd_zoom_stop_zoom(guint32 optics_index, GError **error);

/* Focus bindings (image daemon, either focus mode). Each takes the focus mode
 * and calls on "com.vorn.ContinuousFocus" (mode 1) or
 * "com.vorn.InstallationFocus" (mode 2) of the object "Focus"; any other mode is
 * code 3 without a call. One exchange each (two when the request was lost). */

/* "SetLegacyFocusPosition" / "SetFocusPosition", the focus sent unchecked;
 * a FALSE answer is code 5. */
OPTICS_API gboolean dbus_pixd_autofocus_set_focus(guint32 channel, OpticsFocusMode focus_mode,
                                                  gdouble focus, GError **error);
/* "GetLegacyFocusPosition" / "GetFocusPosition", accepted in [0, 1]. Note the
 * order: the out-pointer comes before the mode. */
OPTICS_API gboolean dbus_pixd_autofocus_get_focus(guint32 channel, gdouble *focus,
                                                  OpticsFocusMode focus_mode, GError **error);
/* "SetFocusWindow", the window sent unchecked. */
OPTICS_API gboolean dbus_pixd_autofocus_set_focus_window(guint32 channel,
                                                         OpticsFocusMode focus_mode,
                                                         gdouble upper_left_x,
                                                         gdouble upper_left_y, gdouble width,
                                                         gdouble height, GError **error);
/* The property "FocusWindow", accepted when the window lies inside the image. */
OPTICS_API gboolean dbus_pixd_autofocus_get_focus_window(guint32 channel,
                                                         OpticsFocusMode focus_mode,
                                                         gdouble *upper_left_x,
                                                         gdouble *upper_left_y,
                                                         gdouble *width, gdouble *height,
                                                         GError **error);
/* "Search" / "PerformSearch"; returns when the daemon has taken it. */
OPTICS_API gboolean dbus_pixd_autofocus_perform_search(guint32 channel,
                                                       OpticsFocusMode focus_mode,
                                                       GError **error);

/* Continuous-autofocus bindings (image daemon, continuous mode): all on
 * "com.vorn.ContinuousFocus" of the object "Focus", one exchange each, values
 * sent unchecked and no mode check. */

/* "SetEnabled"; no search. */
OPTICS_API gboolean dbus_pixd_autofocus_enable_continuous_autofocus(guint32 channel,
                                                                    gboolean enabled,
                                                                    GError **error);
/* The property "Enabled". */
OPTICS_API gboolean dbus_pixd_autofocus_get_continuous_autofocus_enabled_status(
    guint32 channel, gboolean *enabled, GError **error);
/* "SetLegacyFocusNearLimit"; a FALSE answer is code 10. */
OPTICS_API gboolean dbus_pixd_autofocus_set_focus_near_limit(guint32 channel,
                                                             gdouble near_limit,
                                                             GError **error);
/* "SetLegacyFocusFarLimit"; a FALSE answer is code 11. */
OPTICS_API gboolean dbus_pixd_autofocus_set_focus_far_limit(guint32 channel,
                                                            gdouble far_limit,
                                                            GError **error);
/* "SetDioptre"; a FALSE answer is code 6. */
OPTICS_API gboolean dbus_pixd_autofocus_set_dioptre(guint32 channel, gdouble dioptre,
                                                    GError **error);
/* "GetLegacyFocusPositionFromDioptre", accepted in [0, 1]. */
OPTICS_API gboolean dbus_pixd_autofocus_dioptre_to_focus(guint32 channel, gdouble dioptre,
                                                         gdouble *focus_out, GError **error);
/* "SetDomeCompensationEnabled". */
OPTICS_API gboolean dbus_pixd_autofocus_set_dome_compensation(guint32 channel,
                                                              gboolean enabled,
                                                              GError **error);
/* "SetAssistedAutoFocusEnabled". */
OPTICS_API gboolean dbus_pixd_autofocus_set_assisted_autofocus(guint32 channel,
                                                               gboolean enabled,
                                                               GError **error);

/* Focus drive bindings (optics daemon): on "com.vorn.Focus1", one exchange
 * each, two for the margin limits. */

/* The properties "MinMarginDioptre" and "MaxMarginDioptre", both read before
 * either is checked: each in [-1000, 1000], the minimum not above the maximum. */
OPTICS_API gboolean dbus_opticsd_focus_get_uncompensated_margin_dioptre_limits(
    guint32 optics_index, gdouble *min_margin_dioptre, gdouble *max_margin_dioptre,
    GError **error);
/* "SetEnabledIrCompensation". */
OPTICS_API gboolean dbus_opticsd_focus_enable_ir_compensation(guint32 optics_index,
                                                              gboolean enabled,
                                                              GError **error);
/* "SetFBCEnabled" alone: neither "FBCSupported" nor the refresh of
 * max_magnifications that optics_enable_FBC() adds. */
OPTICS_API gboolean dbus_opticsd_focus_enable_FBC(guint32 optics_index, gboolean enabled,
                                                  GError **error);
/* The answer: the property "FBCSupported".
 * TRUE: supported. FALSE: not supported, or failure when *error is set. */
OPTICS_API gboolean dbus_opticsd_focus_get_FBC_supported(guint32 optics_index,
                                                         GError **error);
/* "Stop". */
OPTICS_API gboolean dbus_opticsd_focus_stop_focus(guint32 optics_index, GError **error);
/* The property "isMoving". */
OPTICS_API gboolean dbus_opticsd_focus_get_focus_moving(guint32 optics_index,
                                                        gboolean *moving, GError **error);

/* Day/night bindings: on "com.vorn.DayNight1" of the optics daemon, one
 * exchange each. A value outside its enumeration is code 3 without a call; a
 * name received that is none of the enumeration is code 9 quoting it. */

/* "SetDayNight" with the state's name. */
OPTICS_API gboolean dbus_opticsd_daynight_set_daynight_state(guint32 optics_index,
                                                             OpticsDaynightState state,
                                                             GError **error);
/* "GetDayNight". */
OPTICS_API gboolean dbus_opticsd_daynight_get_daynight_state(guint32 optics_index,
                                                             OpticsDaynightState *state,
                                                             GError **error);
/* "SetDayNightMode" with the mode's name. */
OPTICS_API gboolean dbus_opticsd_daynight_set_daynight_mode(guint32 optics_index,
                                                            OpticsDaynightMode mode,
                                                            GError **error);
/* "GetDayNightMode". */
OPTICS_API gboolean dbus_opticsd_daynight_get_daynight_mode(guint32 optics_index,
                                                            OpticsDaynightMode *mode,
                                                            GError **error);
/* The answer: the property "ControllableDayNight"; FALSE also on failure. */
OPTICS_API gboolean dbus_opticsd_is_daynight_controllable(guint32 optics_index,
                                                          GError **error);

/* Maintenance and status bindings: on "com.vorn.Optics2" of the optics daemon,
 * one exchange each. */

/* "Reset"; the reply is not read. */
OPTICS_API gboolean dbus_opticsd_optics_calibrate_optics(guint32 optics_index,
                                                         GError **error);
/* "ResetPositions" with the four selectors, also when all are FALSE; a FALSE
 * answer is code 4. */
OPTICS_API gboolean dbus_opticsd_optics_reset_optics_positions(guint32 optics_index,
                                                               gboolean selector_1,
                                                               gboolean selector_2,
                                                               gboolean selector_3,
                                                               gboolean selector_4,
                                                               GError **error);
/* "GetDriverStatus", accepted in [0, 65536]. */
OPTICS_API gboolean dbus_opticsd_optics_get_camerablock_status(guint32 optics_index,
                                                               gint32 *status,
                                                               GError **error);
/* The property "ResetStatus", a name of OpticsResetStatus. */
OPTICS_API gboolean dbus_opticsd_optics_get_reset_status(guint32 optics_index,
                                                         OpticsResetStatus *status,
                                                         GError **error);

/* Field-of-view binding: one "GetMany" of "com.vorn.ExtendedProperties" on the
 * object "FieldOfView" of the image daemon, for the four angles at once; each
 * must be a double in [0, 360], and all four are written only together. */
OPTICS_API gboolean dbus_pixd_fov_get_fov_limits(guint32 channel, gdouble *wide_horizontal,
                                                 gdouble *wide_vertical,
                                                 gdouble *tele_horizontal,
                                                 gdouble *tele_vertical, GError **error);

G_END_DECLS

#endif /* OPTICS_LOWLEVEL_H */
