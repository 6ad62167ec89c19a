/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* liboptics: the image daemon's bindings: the focus mode, focus position,
 * window and search, the continuous-autofocus settings, the field of view.
 * Part of optics_lowlevel.h, which includes every layer; see there. */
#ifndef OPTICS_LOWLEVEL_PIXD_H
#define OPTICS_LOWLEVEL_PIXD_H

#include "types.h"

G_BEGIN_DECLS

/* The focus mode of @channel, from the interfaces named in the "Introspect"
 * text of the image daemon's focus object: "com.vorn.ContinuousFocus" first,
 * then "com.vorn.InstallationFocus", else OPTICS_FOCUS_MODE_NONE.
 * Returns: the mode; OPTICS_FOCUS_MODE_NONE also on failure, with @error set. */
OPTICS_API OpticsFocusMode dbus_pixd_autofocus_get_focus_mode(guint32 channel,
                                                              GError **error);

/* Focus bindings (image daemon, either focus mode). Each takes the focus mode
 * and calls on "com.vorn.ContinuousFocus" (mode 1) or
 * "com.vorn.InstallationFocus" (mode 2) of the object "Focus"; any other mode is
 * OPTICS_ERROR_INTERNAL without a call. One exchange each (two when the
 * request was lost). */

/* "SetLegacyFocusPosition" / "SetFocusPosition", the focus sent unchecked;
 * a FALSE answer is OPTICS_ERROR_SET_FOCUS. */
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
/* "SetLegacyFocusNearLimit"; a FALSE answer is
 * OPTICS_ERROR_SET_FOCUS_NEAR_LIMIT. */
OPTICS_API gboolean dbus_pixd_autofocus_set_focus_near_limit(guint32 channel,
                                                             gdouble near_limit,
                                                             GError **error);
/* "SetLegacyFocusFarLimit"; a FALSE answer is
 * OPTICS_ERROR_SET_FOCUS_FAR_LIMIT. */
OPTICS_API gboolean dbus_pixd_autofocus_set_focus_far_limit(guint32 channel,
                                                            gdouble far_limit,
                                                            GError **error);
/* "SetDioptre"; a FALSE answer is OPTICS_ERROR_SET_DIOPTRE. */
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

/* Field-of-view binding: one "GetMany" of "com.vorn.ExtendedProperties" on the
 * object "FieldOfView" of the image daemon, for the four angles at once; each
 * must be a double in [0, 360], and all four are written only together. */
OPTICS_API gboolean dbus_pixd_fov_get_fov_limits(guint32 channel, gdouble *wide_horizontal,
                                                 gdouble *wide_vertical,
                                                 gdouble *tele_horizontal,
                                                 gdouble *tele_vertical, GError **error);

G_END_DECLS

#endif /* OPTICS_LOWLEVEL_PIXD_H */
