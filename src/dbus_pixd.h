// SPDX-License-Identifier: LGPL-2.1-or-later
// The image daemon's bindings: the focus mode, focus position, window and
// search in either mode, the continuous-autofocus settings, the field of view.
// All of it is exported: declared once, in optics/pixd.h.
#ifndef OPTICS_DBUS_PIXD_H
#define OPTICS_DBUS_PIXD_H

#include "op.h"
#include "optics/pixd.h"

namespace optics::co {

// The operations behind the exported bindings of optics/pixd.h, each written
// once for both drivers; same arguments, same outcome.
Op<OpticsFocusMode> pixd_autofocus_get_focus_mode(guint32 unit, GError **error);
Op<gboolean> pixd_autofocus_set_focus(guint32 unit, gint32 focus_mode, gdouble focus,
                                      GError **error);
Op<gboolean> pixd_autofocus_get_focus(guint32 unit, gdouble *focus, gint32 focus_mode,
                                      GError **error);
Op<gboolean> pixd_autofocus_set_focus_window(guint32 unit, gint32 focus_mode, gdouble upper_left_x,
                                             gdouble upper_left_y, gdouble width, gdouble height,
                                             GError **error);
Op<gboolean> pixd_autofocus_get_focus_window(guint32 unit, gint32 focus_mode, gdouble *upper_left_x,
                                             gdouble *upper_left_y, gdouble *width, gdouble *height,
                                             GError **error);
Op<gboolean> pixd_autofocus_perform_search(guint32 unit, gint32 focus_mode, GError **error);
Op<gboolean> pixd_autofocus_enable_continuous_autofocus(guint32 unit, gboolean enabled,
                                                        GError **error);
Op<gboolean> pixd_autofocus_get_continuous_autofocus_enabled_status(guint32 unit, gboolean *enabled,
                                                                    GError **error);
Op<gboolean> pixd_autofocus_set_focus_near_limit(guint32 unit, gdouble near_limit, GError **error);
Op<gboolean> pixd_autofocus_set_focus_far_limit(guint32 unit, gdouble far_limit, GError **error);
Op<gboolean> pixd_autofocus_set_dioptre(guint32 unit, gdouble dioptre, GError **error);
Op<gboolean> pixd_autofocus_dioptre_to_focus(guint32 unit, gdouble dioptre, gdouble *focus_out,
                                             GError **error);
Op<gboolean> pixd_autofocus_set_dome_compensation(guint32 unit, gboolean enabled, GError **error);
Op<gboolean> pixd_autofocus_set_assisted_autofocus(guint32 unit, gboolean enabled, GError **error);
Op<gboolean> pixd_fov_get_fov_limits(guint32 unit, gdouble *wide_horizontal, gdouble *wide_vertical,
                                     gdouble *tele_horizontal, gdouble *tele_vertical,
                                     GError **error);

}  // namespace optics::co

#endif  // OPTICS_DBUS_PIXD_H
