// SPDX-License-Identifier: LGPL-2.1-or-later
// The optics daemon's bindings: unit discovery, the capability record and
// its caches, zoom, focus drive, FBC, day/night, maintenance and status.
// All of it is exported: declared once, in optics/opticsd.h.
#ifndef OPTICS_DBUS_OPTICSD_H
#define OPTICS_DBUS_OPTICSD_H

#include "op.h"
#include "optics/opticsd.h"

namespace optics::co {

// The operations behind the exported bindings of optics/opticsd.h, each
// written once for both drivers; same arguments, same outcome. An enumeration
// argument is taken as a number: a C caller may pass any, and the operation
// keeps it in its frame, where a value outside the enumeration is no value.
Op<gint32> opticsd_optics_get_nbr_of_optics(GError **error);

// What an answer decided from the caches alone relies on: the unit count, the
// unit's record too, or its maximum too.
enum class Relied { kCount, kRecord, kMaximum };
// Before such an answer: where nothing of ours watched the daemons whose
// caches would give it (the optics daemon's with `optics_daemon`, the image
// daemon's with `image_daemon`), their owners are confirmed; true when one was
// replaced. Caches that are not there are a fill's, whose reply tells, so
// nothing is asked for them.
Op<bool> opticsd_confirm_cached(guint32 unit, Relied what, bool image_daemon,
                                bool optics_daemon = true);
// `read`, an exported read or check that may answer from the caches alone,
// after the owners it relies on are confirmed: it sees the caches as they are then.
template <typename T>
Op<T> confirmed(guint32 unit, Relied what, bool image_daemon, Op<T> read) {
  co_await opticsd_confirm_cached(unit, what, image_daemon);
  co_return co_await read;
}
// Without `focus_needed` (a zoom gate) a record whose image daemon may have
// changed still serves: its zoom answer is the optics daemon's.
Op<gboolean> opticsd_optics_get_capabilities(guint32 unit, OpticsCapabilities *capabilities,
                                             GError **error, bool focus_needed = true);
Op<gboolean> opticsd_zoom_is_zoom_controllable(guint32 unit, GError **error);
Op<gboolean> opticsd_focus_is_focus_controllable(guint32 unit, GError **error);
Op<gboolean> opticsd_zoom_set_zoom_based_trace_mode(guint32 unit, gint32 mode, GError **error);
Op<gboolean> opticsd_zoom_set_zoom_speed(guint32 unit, gdouble speed, GError **error);
Op<gboolean> opticsd_zoom_get_zoom_speed(guint32 unit, gdouble *speed, GError **error);
Op<gboolean> opticsd_zoom_set_magnification(guint32 unit, gdouble magnification, GError **error);
Op<gboolean> opticsd_zoom_get_magnification(guint32 unit, gdouble *magnification, GError **error);
Op<gboolean> opticsd_zoom_update_magnification_limits(guint32 unit, gdouble *min_magnification,
                                                      gdouble *max_magnification, GError **error);
// `cached` tells whether the limits came from the cache, without an exchange.
Op<gboolean> opticsd_zoom_get_magnification_limits(guint32 unit, gdouble *min_magnification,
                                                   gdouble *max_magnification, bool *cached,
                                                   GError **error);
Op<gboolean> opticsd_zoom_stop_zoom(guint32 unit, GError **error);
Op<gboolean> opticsd_focus_get_uncompensated_margin_dioptre_limits(guint32 unit,
                                                                   gdouble *min_margin_dioptre,
                                                                   gdouble *max_margin_dioptre,
                                                                   GError **error);
Op<gboolean> opticsd_focus_enable_ir_compensation(guint32 unit, gboolean enabled, GError **error);
Op<gboolean> opticsd_focus_stop_focus(guint32 unit, GError **error);
Op<gboolean> opticsd_focus_get_focus_moving(guint32 unit, gboolean *moving, GError **error);
Op<gboolean> opticsd_focus_enable_FBC(guint32 unit, gboolean enabled, GError **error);
Op<gboolean> opticsd_focus_get_FBC_supported(guint32 unit, GError **error);
Op<gboolean> opticsd_daynight_set_daynight_state(guint32 unit, gint32 state, GError **error);
Op<gboolean> opticsd_daynight_get_daynight_state(guint32 unit, OpticsDaynightState *state,
                                                 GError **error);
Op<gboolean> opticsd_daynight_set_daynight_mode(guint32 unit, gint32 mode, GError **error);
Op<gboolean> opticsd_daynight_get_daynight_mode(guint32 unit, OpticsDaynightMode *mode,
                                                GError **error);
Op<gboolean> opticsd_is_daynight_controllable(guint32 unit, GError **error);
Op<gboolean> opticsd_optics_calibrate_optics(guint32 unit, GError **error);
Op<gboolean> opticsd_optics_reset_optics_positions(guint32 unit, gboolean selector_1,
                                                   gboolean selector_2, gboolean selector_3,
                                                   gboolean selector_4, GError **error);
Op<gboolean> opticsd_optics_get_camerablock_status(guint32 unit, gint32 *status, GError **error);
Op<gboolean> opticsd_optics_get_reset_status(guint32 unit, OpticsResetStatus *status,
                                             GError **error);

}  // namespace optics::co

#endif  // OPTICS_DBUS_OPTICSD_H
