// The image daemon's bindings: the focus mode, focus position, window and
// search in either mode, the continuous-autofocus settings, the field of view.
#ifndef OPTICS_DBUS_PIXD_H
#define OPTICS_DBUS_PIXD_H

#include "optics.h"

G_BEGIN_DECLS

OPTICS_API OpticsFocusMode dbus_pixd_autofocus_get_focus_mode(guint32 channel, GError **error);

OPTICS_API gboolean dbus_pixd_autofocus_set_focus(guint32 channel, OpticsFocusMode focus_mode,
                                                  gdouble focus, GError **error);
OPTICS_API gboolean dbus_pixd_autofocus_get_focus(guint32 channel, gdouble *focus,
                                                  OpticsFocusMode focus_mode, GError **error);
OPTICS_API gboolean dbus_pixd_autofocus_set_focus_window(guint32 channel,
                                                         OpticsFocusMode focus_mode,
                                                         gdouble upper_left_x, gdouble upper_left_y,
                                                         gdouble width, gdouble height,
                                                         GError **error);
OPTICS_API gboolean dbus_pixd_autofocus_get_focus_window(guint32 channel,
                                                         OpticsFocusMode focus_mode,
                                                         gdouble *upper_left_x,
                                                         gdouble *upper_left_y, gdouble *width,
                                                         gdouble *height, GError **error);
OPTICS_API gboolean dbus_pixd_autofocus_perform_search(guint32 channel, OpticsFocusMode focus_mode,
                                                       GError **error);

OPTICS_API gboolean dbus_pixd_autofocus_enable_continuous_autofocus(guint32 channel,
                                                                    gboolean enabled,
                                                                    GError **error);
OPTICS_API gboolean dbus_pixd_autofocus_get_continuous_autofocus_enabled_status(guint32 channel,
                                                                                gboolean *enabled,
                                                                                GError **error);
OPTICS_API gboolean dbus_pixd_autofocus_set_focus_near_limit(guint32 channel, gdouble near_limit,
                                                             GError **error);
OPTICS_API gboolean dbus_pixd_autofocus_set_focus_far_limit(guint32 channel, gdouble far_limit,
                                                            GError **error);
OPTICS_API gboolean dbus_pixd_autofocus_set_dioptre(guint32 channel, gdouble dioptre,
                                                    GError **error);
OPTICS_API gboolean dbus_pixd_autofocus_dioptre_to_focus(guint32 channel, gdouble dioptre,
                                                         gdouble *focus_out, GError **error);
OPTICS_API gboolean dbus_pixd_autofocus_set_dome_compensation(guint32 channel, gboolean enabled,
                                                              GError **error);
OPTICS_API gboolean dbus_pixd_autofocus_set_assisted_autofocus(guint32 channel, gboolean enabled,
                                                               GError **error);

OPTICS_API gboolean dbus_pixd_fov_get_fov_limits(guint32 channel, gdouble *wide_horizontal,
                                                 gdouble *wide_vertical, gdouble *tele_horizontal,
                                                 gdouble *tele_vertical, GError **error);

G_END_DECLS

#endif  // OPTICS_DBUS_PIXD_H
