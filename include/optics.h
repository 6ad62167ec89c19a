// SPDX-License-Identifier: LGPL-2.1-or-later
/* liboptics: control and query of a camera's lens optics over D-Bus. */
#ifndef OPTICS_H
#define OPTICS_H

#include <gio/gio.h>
#include <optics_version.h>

/* The shared types, which the lower layers stand on too. */
#include "optics/types.h"

G_BEGIN_DECLS

/* Capabilities */

/**
 * optics_get_capabilities:
 * @optics_index: the unit, from 0
 * @capabilities: (out caller-allocates): the unit's capabilities
 * @error: return location for an error, not %NULL and empty
 *
 * Tells what the unit can do. Every unit answers; no capability is needed.
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index");
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or a
 *   daemon failed one of the reads;
 * - %OPTICS_ERROR_INTERNAL: a reply of another shape or type.
 *
 * D-Bus exchanges: on the first call for a unit, two property reads of the
 * optics daemon ("ControllableZoom", "ControllableFocus") and, when the focus
 * is controllable, one "Introspect" of the image daemon's focus object. The
 * record is then cached while the daemons that answered run, and later calls
 * make no exchange with them; a failed query caches nothing. After a daemon
 * was replaced the record is read again (see "Daemons that restart" in the
 * overview).
 *
 * How long it may block: at most four exchanges on the process's first call for
 * the unit, none once the record is cached; each waits up to 25 s for its
 * answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_get_capabilities(guint32 optics_index,
                                            OpticsCapabilities *capabilities,
                                            GError **error);
/**
 * optics_get_capabilities_async:
 * @optics_index: the unit, from 0
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.get_capabilities] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.get_capabilities_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_get_capabilities_async(guint32 optics_index, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_get_capabilities_finish:
 * @result: the #GAsyncResult that [func@Optics.get_capabilities_async] gave its callback
 * @capabilities: (out caller-allocates): the unit's capabilities
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.get_capabilities_async] and gives what
 * [func@Optics.get_capabilities] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_get_capabilities_finish(GAsyncResult *result, OpticsCapabilities *capabilities, GError **error);

/* Every function below returns TRUE on success and writes its out-values
 * only then; on failure it returns FALSE with the error set. The exception
 * is optics_is_daynight_controllable, whose result is the answer itself. */

/* Zoom: a normalised value over the unit's magnification range */

/**
 * optics_set_trace_mode:
 * @optics_index: the unit, from 0
 * @mode: the trace mode
 * @error: return location for an error, not %NULL and empty
 *
 * Sets how the focus follows the zoom. Needs zoom control.
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index"); a
 *   @mode outside [enum@Optics.ZoomTraceMode] ("Invalid trace mode"), nothing sent;
 * - %OPTICS_ERROR_NOT_SUPPORTED: no zoom control ("Zoom control is not
 *   provided"), whatever @mode is;
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   optics daemon failed or refused;
 * - %OPTICS_ERROR_INTERNAL: a malformed capability reply.
 *
 * D-Bus exchanges: one "SetZoomTraceMode" of "com.vorn.Zoom1" to the optics
 * daemon, with the mode's name ("off", "max", "const").
 *
 * How long it may block: at most five exchanges on the process's first call for
 * the unit (the unit count, the capability record and the maximum are read
 * then), one exchange once they are cached; each waits up to 25 s for its answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_set_trace_mode(guint32 optics_index, OpticsZoomTraceMode mode,
                                          GError **error);
/**
 * optics_set_trace_mode_async:
 * @optics_index: the unit, from 0
 * @mode: the trace mode
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.set_trace_mode] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.set_trace_mode_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_set_trace_mode_async(guint32 optics_index, OpticsZoomTraceMode mode, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_set_trace_mode_finish:
 * @result: the #GAsyncResult that [func@Optics.set_trace_mode_async] gave its callback
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.set_trace_mode_async] and gives what
 * [func@Optics.set_trace_mode] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_set_trace_mode_finish(GAsyncResult *result, GError **error);
/**
 * optics_set_zoom_speed:
 * @optics_index: the unit, from 0
 * @speed: the zoom speed, from 0 to 1; higher is faster
 * @error: return location for an error, not %NULL and empty
 *
 * Sets the speed of the unit's zoom travel. Needs zoom control.
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index");
 *   @speed below 0 or above 1 ("Invalid zoom speed"), nothing sent;
 * - %OPTICS_ERROR_NOT_SUPPORTED: no zoom control ("Zoom control is not
 *   provided"), checked before @speed;
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   optics daemon failed or refused;
 * - %OPTICS_ERROR_INTERNAL: a malformed capability reply.
 *
 * D-Bus exchanges: one "SetZoomSpeed" of "com.vorn.Zoom1" to the optics daemon.
 *
 * How long it may block: at most five exchanges on the process's first call for
 * the unit (the unit count, the capability record and the maximum are read
 * then), one exchange once they are cached; each waits up to 25 s for its answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_set_zoom_speed(guint32 optics_index, gdouble speed,
                                          GError **error);
/**
 * optics_set_zoom_speed_async:
 * @optics_index: the unit, from 0
 * @speed: the zoom speed, from 0 to 1; higher is faster
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.set_zoom_speed] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.set_zoom_speed_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_set_zoom_speed_async(guint32 optics_index, gdouble speed, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_set_zoom_speed_finish:
 * @result: the #GAsyncResult that [func@Optics.set_zoom_speed_async] gave its callback
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.set_zoom_speed_async] and gives what
 * [func@Optics.set_zoom_speed] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_set_zoom_speed_finish(GAsyncResult *result, GError **error);
/**
 * optics_get_zoom_speed:
 * @optics_index: the unit, from 0
 * @speed: (out): the zoom speed, from 0 to 1
 * @error: return location for an error, not %NULL and empty
 *
 * Reads the speed of the unit's zoom travel. Needs zoom control.
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index");
 * - %OPTICS_ERROR_NOT_SUPPORTED: no zoom control ("Zoom control is not provided");
 * - %OPTICS_ERROR_UNEXPECTED_RETURN: the daemon answered a speed outside [0, 1]
 *   ("Invalid zoom speed: %f");
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   optics daemon failed or refused;
 * - %OPTICS_ERROR_INTERNAL: a reply without a double.
 *
 * D-Bus exchanges: one "GetZoomSpeed" of "com.vorn.Zoom1" to the optics daemon.
 *
 * How long it may block: at most five exchanges on the process's first call for
 * the unit (the unit count, the capability record and the maximum are read
 * then), one exchange once they are cached; each waits up to 25 s for its answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_get_zoom_speed(guint32 optics_index, gdouble *speed,
                                          GError **error);
/**
 * optics_get_zoom_speed_async:
 * @optics_index: the unit, from 0
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.get_zoom_speed] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.get_zoom_speed_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_get_zoom_speed_async(guint32 optics_index, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_get_zoom_speed_finish:
 * @result: the #GAsyncResult that [func@Optics.get_zoom_speed_async] gave its callback
 * @speed: (out): the zoom speed, from 0 to 1
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.get_zoom_speed_async] and gives what
 * [func@Optics.get_zoom_speed] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_get_zoom_speed_finish(GAsyncResult *result, gdouble *speed, GError **error);
/**
 * optics_set_zoom:
 * @optics_index: the unit, from 0
 * @zoom: the zoom, normalised: 0 is magnification 1.0, 1 the unit's maximum
 *   magnification; from 0 to 1
 * @error: return location for an error, not %NULL and empty
 *
 * Starts the zoom towards @zoom: the optics daemon is sent the magnification
 * 1 + (maximum − 1) × @zoom, with one rounding, so that 0 and 1 give the
 * limits exactly. The call returns when the daemon has taken the request; the
 * lens may still be travelling (follow it with [func@Optics.get_zoom]). Needs zoom
 * control.
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index");
 *   @zoom below 0 or above 1 ("Invalid zoom value"), nothing sent;
 * - %OPTICS_ERROR_NOT_SUPPORTED: no zoom control ("Zoom control is not
 *   provided"), checked before @zoom;
 * - %OPTICS_ERROR_UNEXPECTED_RETURN: the maximum magnification lies outside
 *   [1, 1000] ("Invalid max magnification: %f"), nothing sent;
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   optics daemon failed or refused;
 * - %OPTICS_ERROR_INTERNAL: a malformed reply.
 *
 * D-Bus exchanges: one "SetMagnification" of "com.vorn.Zoom1" to the optics
 * daemon. The first zoom call for a unit reads its "MaxMagnification" before;
 * the maximum stays cached while that daemon runs and is read anew by
 * [func@Optics.enable_FBC], and by [func@Optics.get_zoom] when the daemon's
 * magnification lies above it.
 *
 * How long it may block: at most six exchanges on the process's first call for
 * the unit (the unit count, the capability record and the maximum are read
 * then), one exchange once they are cached; each waits up to 25 s for its answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_set_zoom(guint32 optics_index, gdouble zoom, GError **error);
/**
 * optics_set_zoom_async:
 * @optics_index: the unit, from 0
 * @zoom: the zoom, normalised: 0 is magnification 1.0, 1 the unit's maximum
 *   magnification; from 0 to 1
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.set_zoom] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.set_zoom_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_set_zoom_async(guint32 optics_index, gdouble zoom, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_set_zoom_finish:
 * @result: the #GAsyncResult that [func@Optics.set_zoom_async] gave its callback
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.set_zoom_async] and gives what
 * [func@Optics.set_zoom] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_set_zoom_finish(GAsyncResult *result, GError **error);
/**
 * optics_get_zoom:
 * @optics_index: the unit, from 0
 * @zoom: (out): the zoom, normalised over the magnification range; outside
 *   [0, 1] only when the daemon reports a magnification outside its own range
 * @error: return location for an error, not %NULL and empty
 *
 * Reads where the zoom is now: (magnification − 1) / (maximum − 1), not clamped.
 * A unit whose maximum magnification is 1.0 has one position, zoom 0. A
 * magnification above the cached maximum means the maximum changed behind this
 * process (FBC switched by another, the daemon restarted): the maximum is read
 * again, kept, and the zoom computed from it. Needs zoom control.
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index");
 * - %OPTICS_ERROR_NOT_SUPPORTED: no zoom control ("Zoom control is not provided");
 * - %OPTICS_ERROR_UNEXPECTED_RETURN: a magnification outside [0, 1000]
 *   ("Invalid magnification: %f"), or a maximum outside [1, 1000] ("Invalid
 *   max magnification: %f");
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   optics daemon failed or refused;
 * - %OPTICS_ERROR_INTERNAL: a reply without a double.
 *
 * D-Bus exchanges: one "GetMagnification" of "com.vorn.Zoom1" to the optics
 * daemon, after the read of "MaxMagnification" on the first zoom call for the
 * unit (then cached, as for [func@Optics.set_zoom]); one more read of
 * "MaxMagnification" when the answer lies above the cached maximum.
 *
 * How long it may block: at most six exchanges on the process's first call for
 * the unit (the unit count, the capability record and the maximum are read
 * then), two exchanges once they are cached; each waits up to 25 s for its answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_get_zoom(guint32 optics_index, gdouble *zoom, GError **error);
/**
 * optics_get_zoom_async:
 * @optics_index: the unit, from 0
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.get_zoom] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.get_zoom_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_get_zoom_async(guint32 optics_index, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_get_zoom_finish:
 * @result: the #GAsyncResult that [func@Optics.get_zoom_async] gave its callback
 * @zoom: (out): the zoom, normalised over the magnification range; outside
 *   [0, 1] only when the daemon reports a magnification outside its own range
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.get_zoom_async] and gives what
 * [func@Optics.get_zoom] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_get_zoom_finish(GAsyncResult *result, gdouble *zoom, GError **error);
/**
 * optics_get_magnification_limits:
 * @optics_index: the unit, from 0
 * @min_magnification: (out): the minimum magnification, always 1.0
 * @max_magnification: (out): the maximum magnification, from 1 to 1000
 * @error: return location for an error, not %NULL and empty
 *
 * Reads the unit's magnification range, over which the zoom is normalised.
 * Needs zoom control.
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index");
 * - %OPTICS_ERROR_NOT_SUPPORTED: no zoom control ("Zoom control is not provided");
 * - %OPTICS_ERROR_UNEXPECTED_RETURN: a maximum outside [1, 1000], which is
 *   not cached ("Invalid max magnification: %f");
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   optics daemon failed or refused;
 * - %OPTICS_ERROR_INTERNAL: a malformed property reply.
 *
 * D-Bus exchanges: one read of "MaxMagnification" of "com.vorn.Zoom1" on the
 * first call for the unit; later calls answer from the cache without an
 * exchange, until [func@Optics.enable_FBC] reads the maximum anew. A maximum the
 * daemon changes for another reason is not seen.
 *
 * How long it may block: at most five exchanges on the process's first call for
 * the unit (the unit count, the capability record and the maximum are read
 * then), no exchange once they are cached; each waits up to 25 s for its answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_get_magnification_limits(guint32 optics_index,
                                                    gdouble *min_magnification,
                                                    gdouble *max_magnification,
                                                    GError **error);
/**
 * optics_get_magnification_limits_async:
 * @optics_index: the unit, from 0
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.get_magnification_limits] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.get_magnification_limits_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_get_magnification_limits_async(guint32 optics_index, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_get_magnification_limits_finish:
 * @result: the #GAsyncResult that [func@Optics.get_magnification_limits_async] gave its callback
 * @min_magnification: (out): the minimum magnification, always 1.0
 * @max_magnification: (out): the maximum magnification, from 1 to 1000
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.get_magnification_limits_async] and gives what
 * [func@Optics.get_magnification_limits] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_get_magnification_limits_finish(GAsyncResult *result, gdouble *min_magnification, gdouble *max_magnification, GError **error);
/**
 * optics_stop_zoom:
 * @optics_index: the unit, from 0
 * @error: return location for an error, not %NULL and empty
 *
 * Stops a zoom travel where it is. Needs zoom control.
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index");
 * - %OPTICS_ERROR_NOT_SUPPORTED: no zoom control ("Zoom control is not provided");
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   optics daemon failed or refused;
 * - %OPTICS_ERROR_INTERNAL: a malformed capability reply.
 *
 * D-Bus exchanges: one "Stop" of "com.vorn.Zoom1" to the optics daemon.
 *
 * How long it may block: at most five exchanges on the process's first call for
 * the unit (the unit count, the capability record and the maximum are read
 * then), one exchange once they are cached; each waits up to 25 s for its answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_stop_zoom(guint32 optics_index, GError **error);
/**
 * optics_stop_zoom_async:
 * @optics_index: the unit, from 0
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.stop_zoom] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.stop_zoom_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_stop_zoom_async(guint32 optics_index, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_stop_zoom_finish:
 * @result: the #GAsyncResult that [func@Optics.stop_zoom_async] gave its callback
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.stop_zoom_async] and gives what
 * [func@Optics.stop_zoom] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_stop_zoom_finish(GAsyncResult *result, GError **error);

/* Focus position, window and search */

/**
 * optics_set_focus:
 * @optics_index: the unit, from 0
 * @focus: the focus position, normalised, from 0 to 1
 * @error: return location for an error, not %NULL and empty
 *
 * Moves the focus to @focus. Needs focus control; works in both focus modes
 * ("SetLegacyFocusPosition" of "com.vorn.ContinuousFocus" in the continuous
 * mode, "SetFocusPosition" of "com.vorn.InstallationFocus" in the
 * installation mode).
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index");
 *   @focus below 0 or above 1 ("Invalid focus value"), nothing sent;
 * - %OPTICS_ERROR_NOT_SUPPORTED: no focus control ("Focus control is not
 *   provided"), checked before @focus;
 * - %OPTICS_ERROR_SET_FOCUS: the image daemon answered that it did not set it;
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   image daemon failed or refused;
 * - %OPTICS_ERROR_INTERNAL: a reply without a boolean.
 *
 * D-Bus exchanges: one call to the image daemon of the unit's channel.
 *
 * How long it may block: at most five exchanges on the process's first call for
 * the unit (the unit count, the capability record and the maximum are read
 * then), one exchange once they are cached; each waits up to 25 s for its answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_set_focus(guint32 optics_index, gdouble focus, GError **error);
/**
 * optics_set_focus_async:
 * @optics_index: the unit, from 0
 * @focus: the focus position, normalised, from 0 to 1
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.set_focus] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.set_focus_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_set_focus_async(guint32 optics_index, gdouble focus, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_set_focus_finish:
 * @result: the #GAsyncResult that [func@Optics.set_focus_async] gave its callback
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.set_focus_async] and gives what
 * [func@Optics.set_focus] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_set_focus_finish(GAsyncResult *result, GError **error);
/**
 * optics_get_focus:
 * @optics_index: the unit, from 0
 * @focus: (out): the focus position, from 0 to 1
 * @error: return location for an error, not %NULL and empty
 *
 * Reads the focus position. Needs focus control; works in both focus modes
 * ("GetLegacyFocusPosition" or "GetFocusPosition").
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index");
 * - %OPTICS_ERROR_NOT_SUPPORTED: no focus control ("Focus control is not provided");
 * - %OPTICS_ERROR_UNEXPECTED_RETURN: a position outside [0, 1] ("Invalid focus: %f");
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   image daemon failed or refused;
 * - %OPTICS_ERROR_INTERNAL: a reply without a double.
 *
 * D-Bus exchanges: one call to the image daemon of the unit's channel.
 *
 * How long it may block: at most five exchanges on the process's first call for
 * the unit (the unit count, the capability record and the maximum are read
 * then), one exchange once they are cached; each waits up to 25 s for its answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_get_focus(guint32 optics_index, gdouble *focus, GError **error);
/**
 * optics_get_focus_async:
 * @optics_index: the unit, from 0
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.get_focus] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.get_focus_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_get_focus_async(guint32 optics_index, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_get_focus_finish:
 * @result: the #GAsyncResult that [func@Optics.get_focus_async] gave its callback
 * @focus: (out): the focus position, from 0 to 1
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.get_focus_async] and gives what
 * [func@Optics.get_focus] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_get_focus_finish(GAsyncResult *result, gdouble *focus, GError **error);
/**
 * optics_set_focus_window:
 * @optics_index: the unit, from 0
 * @upper_left_x: the left edge, from 0
 * @upper_left_y: the top edge, from 0
 * @width: the width, from 0; @upper_left_x + @width at most 1
 * @height: the height, from 0; @upper_left_y + @height at most 1
 * @error: return location for an error, not %NULL and empty
 *
 * Sets the focus window, the part of the image that autofocus judges, in
 * normalised image coordinates. A window of width or height 0 is valid. Needs
 * focus control; works in both focus modes.
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index"); a
 *   window not inside the image ("Invalid focus window"), nothing sent;
 * - %OPTICS_ERROR_NOT_SUPPORTED: no focus control ("Focus control is not
 *   provided"), checked before the window;
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   image daemon failed or refused;
 * - %OPTICS_ERROR_INTERNAL: a malformed capability reply.
 *
 * D-Bus exchanges: one "SetFocusWindow" to the image daemon of the unit's channel.
 *
 * How long it may block: at most five exchanges on the process's first call for
 * the unit (the unit count, the capability record and the maximum are read
 * then), one exchange once they are cached; each waits up to 25 s for its answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_set_focus_window(guint32 optics_index, gdouble upper_left_x,
                                            gdouble upper_left_y, gdouble width,
                                            gdouble height, GError **error);
/**
 * optics_set_focus_window_async:
 * @optics_index: the unit, from 0
 * @upper_left_x: the left edge, from 0
 * @upper_left_y: the top edge, from 0
 * @width: the width, from 0; @upper_left_x + @width at most 1
 * @height: the height, from 0; @upper_left_y + @height at most 1
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.set_focus_window] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.set_focus_window_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_set_focus_window_async(guint32 optics_index, gdouble upper_left_x, gdouble upper_left_y, gdouble width, gdouble height, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_set_focus_window_finish:
 * @result: the #GAsyncResult that [func@Optics.set_focus_window_async] gave its callback
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.set_focus_window_async] and gives what
 * [func@Optics.set_focus_window] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_set_focus_window_finish(GAsyncResult *result, GError **error);
/**
 * optics_get_focus_window:
 * @optics_index: the unit, from 0
 * @upper_left_x: (out): the left edge
 * @upper_left_y: (out): the top edge
 * @width: (out): the width
 * @height: (out): the height
 * @error: return location for an error, not %NULL and empty
 *
 * Reads the focus window, as [func@Optics.set_focus_window] takes it. Needs focus
 * control; works in both focus modes.
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index");
 * - %OPTICS_ERROR_NOT_SUPPORTED: no focus control ("Focus control is not provided");
 * - %OPTICS_ERROR_UNEXPECTED_RETURN: a window not inside the image ("Invalid
 *   focus window: %f, %f, %f, %f"), none of the four written;
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   image daemon failed or refused;
 * - %OPTICS_ERROR_INTERNAL: a value that is not four doubles.
 *
 * D-Bus exchanges: one read of the property "FocusWindow" from the image
 * daemon of the unit's channel.
 *
 * How long it may block: at most five exchanges on the process's first call for
 * the unit (the unit count, the capability record and the maximum are read
 * then), one exchange once they are cached; each waits up to 25 s for its answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_get_focus_window(guint32 optics_index, gdouble *upper_left_x,
                                            gdouble *upper_left_y, gdouble *width,
                                            gdouble *height, GError **error);
/**
 * optics_get_focus_window_async:
 * @optics_index: the unit, from 0
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.get_focus_window] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.get_focus_window_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_get_focus_window_async(guint32 optics_index, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_get_focus_window_finish:
 * @result: the #GAsyncResult that [func@Optics.get_focus_window_async] gave its callback
 * @upper_left_x: (out): the left edge
 * @upper_left_y: (out): the top edge
 * @width: (out): the width
 * @height: (out): the height
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.get_focus_window_async] and gives what
 * [func@Optics.get_focus_window] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_get_focus_window_finish(GAsyncResult *result, gdouble *upper_left_x, gdouble *upper_left_y, gdouble *width, gdouble *height, GError **error);
/**
 * optics_perform_focus_search:
 * @optics_index: the unit, from 0
 * @error: return location for an error, not %NULL and empty
 *
 * Starts a focus search ("Search" in the continuous mode, "PerformSearch" in
 * the installation mode) and returns when the daemon has taken it, not when
 * it ends; [func@Optics.get_focus_moving] tells when the drive stands still. Needs
 * focus control.
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index");
 * - %OPTICS_ERROR_NOT_SUPPORTED: no focus control ("Focus control is not provided");
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   image daemon failed or refused;
 * - %OPTICS_ERROR_INTERNAL: a malformed capability reply.
 *
 * D-Bus exchanges: one call to the image daemon of the unit's channel.
 *
 * How long it may block: at most five exchanges on the process's first call for
 * the unit (the unit count, the capability record and the maximum are read
 * then), one exchange once they are cached; each waits up to 25 s for its answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_perform_focus_search(guint32 optics_index, GError **error);
/**
 * optics_perform_focus_search_async:
 * @optics_index: the unit, from 0
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.perform_focus_search] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.perform_focus_search_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_perform_focus_search_async(guint32 optics_index, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_perform_focus_search_finish:
 * @result: the #GAsyncResult that [func@Optics.perform_focus_search_async] gave its callback
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.perform_focus_search_async] and gives what
 * [func@Optics.perform_focus_search] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_perform_focus_search_finish(GAsyncResult *result, GError **error);

/* Continuous-autofocus settings: units in the continuous focus mode only */

/**
 * optics_enable_continuous_autofocus:
 * @optics_index: the unit, from 0
 * @enabled: %TRUE to switch continuous autofocus on, %FALSE off
 * @error: return location for an error, not %NULL and empty
 *
 * Switches continuous autofocus; switching on also starts a focus search.
 * Needs the continuous focus mode.
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index");
 * - %OPTICS_ERROR_NOT_SUPPORTED: no focus control ("Focus control is not
 *   provided"), or the installation mode ("Continuous autofocus is not
 *   supported");
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   image daemon failed or refused; when the search fails after the switch,
 *   autofocus stays on;
 * - %OPTICS_ERROR_INTERNAL: a malformed capability reply.
 *
 * D-Bus exchanges: "SetEnabled" of "com.vorn.ContinuousFocus" to the image
 * daemon of the unit's channel, followed, when switching on and only if it
 * succeeded, by "Search": one exchange to switch off, two to switch on.
 *
 * How long it may block: at most six exchanges on the process's first call for
 * the unit (the unit count, the capability record and the maximum are read
 * then), two exchanges once they are cached; each waits up to 25 s for its answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_enable_continuous_autofocus(guint32 optics_index,
                                                       gboolean enabled, GError **error);
/**
 * optics_enable_continuous_autofocus_async:
 * @optics_index: the unit, from 0
 * @enabled: %TRUE to switch continuous autofocus on, %FALSE off
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.enable_continuous_autofocus] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.enable_continuous_autofocus_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_enable_continuous_autofocus_async(guint32 optics_index, gboolean enabled, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_enable_continuous_autofocus_finish:
 * @result: the #GAsyncResult that [func@Optics.enable_continuous_autofocus_async] gave its callback
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.enable_continuous_autofocus_async] and gives what
 * [func@Optics.enable_continuous_autofocus] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_enable_continuous_autofocus_finish(GAsyncResult *result, GError **error);
/**
 * optics_get_continuous_autofocus_enabled_status:
 * @optics_index: the unit, from 0
 * @enabled: (out): whether continuous autofocus is on
 * @error: return location for an error, not %NULL and empty
 *
 * Reads whether continuous autofocus is on. Needs the continuous focus mode.
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index");
 * - %OPTICS_ERROR_NOT_SUPPORTED: no focus control ("Focus control is not
 *   provided"), or the installation mode ("Continuous autofocus is not
 *   supported");
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   image daemon failed or refused;
 * - %OPTICS_ERROR_INTERNAL: a value that is not a boolean.
 *
 * D-Bus exchanges: one read of the property "Enabled" of
 * "com.vorn.ContinuousFocus" from the image daemon of the unit's channel.
 *
 * How long it may block: at most five exchanges on the process's first call for
 * the unit (the unit count, the capability record and the maximum are read
 * then), one exchange once they are cached; each waits up to 25 s for its answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_get_continuous_autofocus_enabled_status(guint32 optics_index,
                                                                   gboolean *enabled,
                                                                   GError **error);
/**
 * optics_get_continuous_autofocus_enabled_status_async:
 * @optics_index: the unit, from 0
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.get_continuous_autofocus_enabled_status] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.get_continuous_autofocus_enabled_status_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_get_continuous_autofocus_enabled_status_async(guint32 optics_index, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_get_continuous_autofocus_enabled_status_finish:
 * @result: the #GAsyncResult that [func@Optics.get_continuous_autofocus_enabled_status_async] gave its callback
 * @enabled: (out): whether continuous autofocus is on
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.get_continuous_autofocus_enabled_status_async] and gives what
 * [func@Optics.get_continuous_autofocus_enabled_status] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_get_continuous_autofocus_enabled_status_finish(GAsyncResult *result, gboolean *enabled, GError **error);
/**
 * optics_enable_spotfocus:
 * @optics_index: the unit, from 0
 * @enabled: %TRUE for spot focus, %FALSE for the whole image
 * @error: return location for an error, not %NULL and empty
 *
 * Switches spot focus, by setting the focus window: on, the window
 * (0.4, 0.4, 0.2, 0.2) in the middle of the image; off, the whole image
 * (0, 0, 1, 1), whatever window was set before. [func@Optics.get_focus_window]
 * reads it back. Needs the continuous focus mode.
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index");
 * - %OPTICS_ERROR_NOT_SUPPORTED: no focus control ("Focus control is not
 *   provided"), or the installation mode ("Spotfocus is only supported for
 *   continuous focus");
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   image daemon failed or refused;
 * - %OPTICS_ERROR_INTERNAL: a malformed capability reply.
 *
 * D-Bus exchanges: one "SetFocusWindow" of "com.vorn.ContinuousFocus" to the
 * image daemon of the unit's channel.
 *
 * How long it may block: at most five exchanges on the process's first call for
 * the unit (the unit count, the capability record and the maximum are read
 * then), one exchange once they are cached; each waits up to 25 s for its answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_enable_spotfocus(guint32 optics_index, gboolean enabled,
                                            GError **error);
/**
 * optics_enable_spotfocus_async:
 * @optics_index: the unit, from 0
 * @enabled: %TRUE for spot focus, %FALSE for the whole image
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.enable_spotfocus] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.enable_spotfocus_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_enable_spotfocus_async(guint32 optics_index, gboolean enabled, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_enable_spotfocus_finish:
 * @result: the #GAsyncResult that [func@Optics.enable_spotfocus_async] gave its callback
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.enable_spotfocus_async] and gives what
 * [func@Optics.enable_spotfocus] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_enable_spotfocus_finish(GAsyncResult *result, GError **error);
/**
 * optics_set_focus_near_limit:
 * @optics_index: the unit, from 0
 * @near_limit: the near limit of the autofocus, on the focus scale, from 0 to 1
 * @error: return location for an error, not %NULL and empty
 *
 * Sets the near limit of the autofocus range. It is not compared with the far
 * limit. Needs the continuous focus mode.
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index");
 *   @near_limit below 0 or above 1 ("Invalid near limit"), nothing sent;
 * - %OPTICS_ERROR_NOT_SUPPORTED: no focus control ("Focus control is not
 *   provided"), or the installation mode (no detail), checked before @near_limit;
 * - %OPTICS_ERROR_SET_FOCUS_NEAR_LIMIT: the image daemon answered that it did
 *   not set it;
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   image daemon failed or refused;
 * - %OPTICS_ERROR_INTERNAL: a reply without a boolean.
 *
 * D-Bus exchanges: one "SetLegacyFocusNearLimit" of "com.vorn.ContinuousFocus"
 * to the image daemon of the unit's channel.
 *
 * How long it may block: at most five exchanges on the process's first call for
 * the unit (the unit count, the capability record and the maximum are read
 * then), one exchange once they are cached; each waits up to 25 s for its answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_set_focus_near_limit(guint32 optics_index, gdouble near_limit,
                                                GError **error);
/**
 * optics_set_focus_near_limit_async:
 * @optics_index: the unit, from 0
 * @near_limit: the near limit of the autofocus, on the focus scale, from 0 to 1
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.set_focus_near_limit] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.set_focus_near_limit_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_set_focus_near_limit_async(guint32 optics_index, gdouble near_limit, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_set_focus_near_limit_finish:
 * @result: the #GAsyncResult that [func@Optics.set_focus_near_limit_async] gave its callback
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.set_focus_near_limit_async] and gives what
 * [func@Optics.set_focus_near_limit] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_set_focus_near_limit_finish(GAsyncResult *result, GError **error);
/**
 * optics_set_focus_far_limit:
 * @optics_index: the unit, from 0
 * @far_limit: the far limit of the autofocus, on the focus scale, from 0 to 1
 * @error: return location for an error, not %NULL and empty
 *
 * Sets the far limit of the autofocus range. It is not compared with the near
 * limit. Needs the continuous focus mode.
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index");
 *   @far_limit below 0 or above 1 ("Invalid far limit"), nothing sent;
 * - %OPTICS_ERROR_NOT_SUPPORTED: no focus control ("Focus control is not
 *   provided"), or the installation mode (no detail), checked before @far_limit;
 * - %OPTICS_ERROR_SET_FOCUS_FAR_LIMIT: the image daemon answered that it did
 *   not set it;
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   image daemon failed or refused;
 * - %OPTICS_ERROR_INTERNAL: a reply without a boolean.
 *
 * D-Bus exchanges: one "SetLegacyFocusFarLimit" of "com.vorn.ContinuousFocus"
 * to the image daemon of the unit's channel.
 *
 * How long it may block: at most five exchanges on the process's first call for
 * the unit (the unit count, the capability record and the maximum are read
 * then), one exchange once they are cached; each waits up to 25 s for its answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_set_focus_far_limit(guint32 optics_index, gdouble far_limit,
                                               GError **error);
/**
 * optics_set_focus_far_limit_async:
 * @optics_index: the unit, from 0
 * @far_limit: the far limit of the autofocus, on the focus scale, from 0 to 1
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.set_focus_far_limit] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.set_focus_far_limit_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_set_focus_far_limit_async(guint32 optics_index, gdouble far_limit, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_set_focus_far_limit_finish:
 * @result: the #GAsyncResult that [func@Optics.set_focus_far_limit_async] gave its callback
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.set_focus_far_limit_async] and gives what
 * [func@Optics.set_focus_far_limit] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_set_focus_far_limit_finish(GAsyncResult *result, GError **error);
/**
 * optics_set_dioptre:
 * @optics_index: the unit, from 0
 * @dioptre: the dioptre, from -1000 to 1000
 * @error: return location for an error, not %NULL and empty
 *
 * Sets the autofocus dioptre. Needs the continuous focus mode.
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index");
 *   @dioptre below -1000 or above 1000 ("Invalid dioptre"), nothing sent;
 * - %OPTICS_ERROR_NOT_SUPPORTED: no focus control ("Focus control is not
 *   provided"), or the installation mode (no detail), checked before @dioptre;
 * - %OPTICS_ERROR_SET_DIOPTRE: the image daemon answered that it did not set it;
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   image daemon failed or refused;
 * - %OPTICS_ERROR_INTERNAL: a reply without a boolean.
 *
 * D-Bus exchanges: one "SetDioptre" of "com.vorn.ContinuousFocus" to the image
 * daemon of the unit's channel.
 *
 * How long it may block: at most five exchanges on the process's first call for
 * the unit (the unit count, the capability record and the maximum are read
 * then), one exchange once they are cached; each waits up to 25 s for its answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_set_dioptre(guint32 optics_index, gdouble dioptre,
                                       GError **error);
/**
 * optics_set_dioptre_async:
 * @optics_index: the unit, from 0
 * @dioptre: the dioptre, from -1000 to 1000
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.set_dioptre] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.set_dioptre_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_set_dioptre_async(guint32 optics_index, gdouble dioptre, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_set_dioptre_finish:
 * @result: the #GAsyncResult that [func@Optics.set_dioptre_async] gave its callback
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.set_dioptre_async] and gives what
 * [func@Optics.set_dioptre] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_set_dioptre_finish(GAsyncResult *result, GError **error);
/**
 * optics_dioptre_to_generic_focus:
 * @optics_index: the unit, from 0
 * @dioptre: the dioptre, from -1000 to 1000
 * @focus_out: (out): the focus position for @dioptre, from 0 to 1
 * @error: return location for an error, not %NULL and empty
 *
 * Asks the image daemon which focus position corresponds to @dioptre. Nothing
 * moves; pass the result to [func@Optics.set_focus] to go there. Needs the
 * continuous focus mode.
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index");
 *   @dioptre below -1000 or above 1000 ("Invalid dioptre"), nothing sent;
 * - %OPTICS_ERROR_NOT_SUPPORTED: no focus control ("Focus control is not
 *   provided"), or the installation mode (no detail), checked before @dioptre;
 * - %OPTICS_ERROR_UNEXPECTED_RETURN: a position outside [0, 1] ("Invalid focus: %f");
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   image daemon failed or refused;
 * - %OPTICS_ERROR_INTERNAL: a reply without a double.
 *
 * D-Bus exchanges: one "GetLegacyFocusPositionFromDioptre" of
 * "com.vorn.ContinuousFocus" to the image daemon of the unit's channel.
 *
 * How long it may block: at most five exchanges on the process's first call for
 * the unit (the unit count, the capability record and the maximum are read
 * then), one exchange once they are cached; each waits up to 25 s for its answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_dioptre_to_generic_focus(guint32 optics_index, gdouble dioptre,
                                                    gdouble *focus_out, GError **error);
/**
 * optics_dioptre_to_generic_focus_async:
 * @optics_index: the unit, from 0
 * @dioptre: the dioptre, from -1000 to 1000
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.dioptre_to_generic_focus] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.dioptre_to_generic_focus_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_dioptre_to_generic_focus_async(guint32 optics_index, gdouble dioptre, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_dioptre_to_generic_focus_finish:
 * @result: the #GAsyncResult that [func@Optics.dioptre_to_generic_focus_async] gave its callback
 * @focus_out: (out): the focus position for @dioptre, from 0 to 1
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.dioptre_to_generic_focus_async] and gives what
 * [func@Optics.dioptre_to_generic_focus] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_dioptre_to_generic_focus_finish(GAsyncResult *result, gdouble *focus_out, GError **error);
/**
 * optics_set_dome_compensation:
 * @optics_index: the unit, from 0
 * @enabled: %TRUE to switch dome compensation on, %FALSE off
 * @error: return location for an error, not %NULL and empty
 *
 * Switches the autofocus's compensation for a dome in front of the lens.
 * Needs the continuous focus mode.
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index");
 * - %OPTICS_ERROR_NOT_SUPPORTED: no focus control ("Focus control is not
 *   provided"), or the installation mode ("Continuous autofocus is not
 *   supported");
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   image daemon failed or refused;
 * - %OPTICS_ERROR_INTERNAL: a malformed capability reply.
 *
 * D-Bus exchanges: one "SetDomeCompensationEnabled" of
 * "com.vorn.ContinuousFocus" to the image daemon of the unit's channel.
 *
 * How long it may block: at most five exchanges on the process's first call for
 * the unit (the unit count, the capability record and the maximum are read
 * then), one exchange once they are cached; each waits up to 25 s for its answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_set_dome_compensation(guint32 optics_index, gboolean enabled,
                                                 GError **error);
/**
 * optics_set_dome_compensation_async:
 * @optics_index: the unit, from 0
 * @enabled: %TRUE to switch dome compensation on, %FALSE off
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.set_dome_compensation] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.set_dome_compensation_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_set_dome_compensation_async(guint32 optics_index, gboolean enabled, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_set_dome_compensation_finish:
 * @result: the #GAsyncResult that [func@Optics.set_dome_compensation_async] gave its callback
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.set_dome_compensation_async] and gives what
 * [func@Optics.set_dome_compensation] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_set_dome_compensation_finish(GAsyncResult *result, GError **error);
/**
 * optics_set_assisted_autofocus:
 * @optics_index: the unit, from 0
 * @enabled: %TRUE to switch assisted autofocus on, %FALSE off
 * @error: return location for an error, not %NULL and empty
 *
 * Switches assisted autofocus. Needs the continuous focus mode.
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index");
 * - %OPTICS_ERROR_NOT_SUPPORTED: no focus control ("Focus control is not
 *   provided"), or the installation mode ("Continuous autofocus is not
 *   supported");
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   image daemon failed or refused;
 * - %OPTICS_ERROR_INTERNAL: a malformed capability reply.
 *
 * D-Bus exchanges: one "SetAssistedAutoFocusEnabled" of
 * "com.vorn.ContinuousFocus" to the image daemon of the unit's channel.
 *
 * How long it may block: at most five exchanges on the process's first call for
 * the unit (the unit count, the capability record and the maximum are read
 * then), one exchange once they are cached; each waits up to 25 s for its answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_set_assisted_autofocus(guint32 optics_index, gboolean enabled,
                                                  GError **error);
/**
 * optics_set_assisted_autofocus_async:
 * @optics_index: the unit, from 0
 * @enabled: %TRUE to switch assisted autofocus on, %FALSE off
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.set_assisted_autofocus] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.set_assisted_autofocus_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_set_assisted_autofocus_async(guint32 optics_index, gboolean enabled, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_set_assisted_autofocus_finish:
 * @result: the #GAsyncResult that [func@Optics.set_assisted_autofocus_async] gave its callback
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.set_assisted_autofocus_async] and gives what
 * [func@Optics.set_assisted_autofocus] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_set_assisted_autofocus_finish(GAsyncResult *result, GError **error);

/* Focus drive and compensation (optics daemon) */

/**
 * optics_get_uncompensated_margin_dioptre_limits:
 * @optics_index: the unit, from 0
 * @min_margin_dioptre: (out): the lower margin, from -1000 to 1000
 * @max_margin_dioptre: (out): the upper margin, from -1000 to 1000, not below
 *   @min_margin_dioptre
 * @error: return location for an error, not %NULL and empty
 *
 * Reads the focus drive's uncompensated margin dioptre limits. Needs focus
 * control.
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index");
 * - %OPTICS_ERROR_NOT_SUPPORTED: no focus control ("Focus control is not provided");
 * - %OPTICS_ERROR_UNEXPECTED_RETURN: a minimum outside [-1000, 1000] ("Invalid
 *   min margin dioptre: %f"), or a maximum outside it or below the minimum
 *   ("Invalid max margin dioptre: %f"); neither value written;
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   optics daemon failed or refused;
 * - %OPTICS_ERROR_INTERNAL: a value that is not a double.
 *
 * D-Bus exchanges: two property reads of "com.vorn.Focus1" from the optics
 * daemon, "MinMarginDioptre" and "MaxMarginDioptre".
 *
 * How long it may block: at most six exchanges on the process's first call for
 * the unit (the unit count, the capability record and the maximum are read
 * then), two exchanges once they are cached; each waits up to 25 s for its answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_get_uncompensated_margin_dioptre_limits(
    guint32 optics_index, gdouble *min_margin_dioptre, gdouble *max_margin_dioptre,
    GError **error);
/**
 * optics_get_uncompensated_margin_dioptre_limits_async:
 * @optics_index: the unit, from 0
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.get_uncompensated_margin_dioptre_limits] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.get_uncompensated_margin_dioptre_limits_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_get_uncompensated_margin_dioptre_limits_async(guint32 optics_index, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_get_uncompensated_margin_dioptre_limits_finish:
 * @result: the #GAsyncResult that [func@Optics.get_uncompensated_margin_dioptre_limits_async] gave its callback
 * @min_margin_dioptre: (out): the lower margin, from -1000 to 1000
 * @max_margin_dioptre: (out): the upper margin, from -1000 to 1000, not below
 *   @min_margin_dioptre
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.get_uncompensated_margin_dioptre_limits_async] and gives what
 * [func@Optics.get_uncompensated_margin_dioptre_limits] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_get_uncompensated_margin_dioptre_limits_finish(GAsyncResult *result, gdouble *min_margin_dioptre, gdouble *max_margin_dioptre, GError **error);
/**
 * optics_enable_ir_compensation:
 * @optics_index: the unit, from 0
 * @enabled: %TRUE to switch IR compensation on, %FALSE off
 * @error: return location for an error, not %NULL and empty
 *
 * Switches the focus drive's infrared compensation. No capability is checked;
 * a unit that cannot do it is refused by the optics daemon.
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index");
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   optics daemon failed or refused.
 *
 * D-Bus exchanges: one "SetEnabledIrCompensation" of "com.vorn.Focus1" to the
 * optics daemon.
 *
 * How long it may block: at most two exchanges on the process's first call
 * (the unit count is read then), one exchange once it is cached; each waits up to
 * 25 s for its answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_enable_ir_compensation(guint32 optics_index, gboolean enabled,
                                                  GError **error);
/**
 * optics_enable_ir_compensation_async:
 * @optics_index: the unit, from 0
 * @enabled: %TRUE to switch IR compensation on, %FALSE off
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.enable_ir_compensation] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.enable_ir_compensation_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_enable_ir_compensation_async(guint32 optics_index, gboolean enabled, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_enable_ir_compensation_finish:
 * @result: the #GAsyncResult that [func@Optics.enable_ir_compensation_async] gave its callback
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.enable_ir_compensation_async] and gives what
 * [func@Optics.enable_ir_compensation] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_enable_ir_compensation_finish(GAsyncResult *result, GError **error);
/**
 * optics_enable_FBC:
 * @optics_index: the unit, from 0
 * @enabled: %TRUE to switch FBC on, %FALSE off
 * @error: return location for an error, not %NULL and empty
 *
 * Switches FBC, which changes the unit's maximum magnification, and then
 * reads that maximum anew into the cache that the zoom functions map onto.
 * Needs the optics daemon's "FBCSupported"; no capability is checked.
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index");
 * - %OPTICS_ERROR_NOT_SUPPORTED: the daemon does not support FBC ("FBC is not
 *   supported in opticsd"), nothing switched;
 * - %OPTICS_ERROR_UNEXPECTED_RETURN: after the switch, a maximum outside
 *   [1, 1000] ("Invalid max magnification: %f"); FBC stays switched, the
 *   cache keeps the previous maximum;
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   optics daemon failed or refused (after the switch: FBC stays switched);
 * - %OPTICS_ERROR_INTERNAL: a malformed property reply.
 *
 * D-Bus exchanges: three with the optics daemon: the read of "FBCSupported",
 * "SetFBCEnabled", and the read of "MaxMagnification" of "com.vorn.Zoom1".
 *
 * How long it may block: at most four exchanges on the process's first call
 * (the unit count is read then), three exchanges once it is cached; each waits up to
 * 25 s for its answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_enable_FBC(guint32 optics_index, gboolean enabled,
                                      GError **error);
/**
 * optics_enable_FBC_async:
 * @optics_index: the unit, from 0
 * @enabled: %TRUE to switch FBC on, %FALSE off
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.enable_FBC] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.enable_FBC_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_enable_FBC_async(guint32 optics_index, gboolean enabled, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_enable_FBC_finish:
 * @result: the #GAsyncResult that [func@Optics.enable_FBC_async] gave its callback
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.enable_FBC_async] and gives what
 * [func@Optics.enable_FBC] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_enable_FBC_finish(GAsyncResult *result, GError **error);
/**
 * optics_stop_focus:
 * @optics_index: the unit, from 0
 * @error: return location for an error, not %NULL and empty
 *
 * Stops a focus movement of the drive where it is. Needs focus control.
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index");
 * - %OPTICS_ERROR_NOT_SUPPORTED: no focus control ("Focus control is not provided");
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   optics daemon failed or refused;
 * - %OPTICS_ERROR_INTERNAL: a malformed capability reply.
 *
 * D-Bus exchanges: one "Stop" of "com.vorn.Focus1" to the optics daemon.
 *
 * How long it may block: at most five exchanges on the process's first call for
 * the unit (the unit count, the capability record and the maximum are read
 * then), one exchange once they are cached; each waits up to 25 s for its answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_stop_focus(guint32 optics_index, GError **error);
/**
 * optics_stop_focus_async:
 * @optics_index: the unit, from 0
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.stop_focus] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.stop_focus_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_stop_focus_async(guint32 optics_index, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_stop_focus_finish:
 * @result: the #GAsyncResult that [func@Optics.stop_focus_async] gave its callback
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.stop_focus_async] and gives what
 * [func@Optics.stop_focus] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_stop_focus_finish(GAsyncResult *result, GError **error);
/**
 * optics_get_focus_moving:
 * @optics_index: the unit, from 0
 * @moving: (out): whether the focus drive is moving
 * @error: return location for an error, not %NULL and empty
 *
 * Tells whether the focus drive is moving, for example during a focus search.
 * Needs focus control.
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index");
 * - %OPTICS_ERROR_NOT_SUPPORTED: no focus control ("Focus control is not provided");
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   optics daemon failed or refused;
 * - %OPTICS_ERROR_INTERNAL: a value that is not a boolean.
 *
 * D-Bus exchanges: one read of the property "isMoving" of "com.vorn.Focus1"
 * from the optics daemon.
 *
 * How long it may block: at most five exchanges on the process's first call for
 * the unit (the unit count, the capability record and the maximum are read
 * then), one exchange once they are cached; each waits up to 25 s for its answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_get_focus_moving(guint32 optics_index, gboolean *moving,
                                            GError **error);
/**
 * optics_get_focus_moving_async:
 * @optics_index: the unit, from 0
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.get_focus_moving] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.get_focus_moving_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_get_focus_moving_async(guint32 optics_index, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_get_focus_moving_finish:
 * @result: the #GAsyncResult that [func@Optics.get_focus_moving_async] gave its callback
 * @moving: (out): whether the focus drive is moving
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.get_focus_moving_async] and gives what
 * [func@Optics.get_focus_moving] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_get_focus_moving_finish(GAsyncResult *result, gboolean *moving, GError **error);

/* Day/night */

/**
 * optics_set_daynight_state:
 * @optics_index: the unit, from 0
 * @state: the state
 * @error: return location for an error, not %NULL and empty
 *
 * Sets the day/night state. No capability is checked: a unit whose day/night
 * cannot be controlled is refused by the optics daemon
 * (%OPTICS_ERROR_DBUS_CALL); [func@Optics.is_daynight_controllable] asks first.
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index",
 *   checked first); a @state outside [enum@Optics.DaynightState] ("Invalid daynight
 *   state"), nothing sent;
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   optics daemon failed or refused.
 *
 * D-Bus exchanges: one "SetDayNight" of "com.vorn.DayNight1" to the optics
 * daemon, with the state's name ("day", "night").
 *
 * How long it may block: at most two exchanges on the process's first call
 * (the unit count is read then), one exchange once it is cached; each waits up to
 * 25 s for its answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_set_daynight_state(guint32 optics_index,
                                              OpticsDaynightState state, GError **error);
/**
 * optics_set_daynight_state_async:
 * @optics_index: the unit, from 0
 * @state: the state
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.set_daynight_state] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.set_daynight_state_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_set_daynight_state_async(guint32 optics_index, OpticsDaynightState state, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_set_daynight_state_finish:
 * @result: the #GAsyncResult that [func@Optics.set_daynight_state_async] gave its callback
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.set_daynight_state_async] and gives what
 * [func@Optics.set_daynight_state] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_set_daynight_state_finish(GAsyncResult *result, GError **error);
/**
 * optics_get_daynight_state:
 * @optics_index: the unit, from 0
 * @state: (out): the state
 * @error: return location for an error, not %NULL and empty
 *
 * Reads the day/night state. No capability is checked.
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index");
 * - %OPTICS_ERROR_UNEXPECTED_RETURN: the daemon answered a name that is no
 *   state ("Invalid daynight state: %s", with the name);
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   optics daemon failed or refused;
 * - %OPTICS_ERROR_INTERNAL: a reply without a string.
 *
 * D-Bus exchanges: one "GetDayNight" of "com.vorn.DayNight1" to the optics daemon.
 *
 * How long it may block: at most two exchanges on the process's first call
 * (the unit count is read then), one exchange once it is cached; each waits up to
 * 25 s for its answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_get_daynight_state(guint32 optics_index,
                                              OpticsDaynightState *state, GError **error);
/**
 * optics_get_daynight_state_async:
 * @optics_index: the unit, from 0
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.get_daynight_state] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.get_daynight_state_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_get_daynight_state_async(guint32 optics_index, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_get_daynight_state_finish:
 * @result: the #GAsyncResult that [func@Optics.get_daynight_state_async] gave its callback
 * @state: (out): the state
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.get_daynight_state_async] and gives what
 * [func@Optics.get_daynight_state] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_get_daynight_state_finish(GAsyncResult *result, OpticsDaynightState *state, GError **error);
/**
 * optics_set_daynight_mode:
 * @optics_index: the unit, from 0
 * @mode: the mode
 * @error: return location for an error, not %NULL and empty
 *
 * Sets the day/night mode. No capability is checked: a unit whose day/night
 * cannot be controlled is refused by the optics daemon (%OPTICS_ERROR_DBUS_CALL).
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index",
 *   checked first); a @mode outside [enum@Optics.DaynightMode] ("Invalid daynight
 *   mode"), nothing sent;
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   optics daemon failed or refused.
 *
 * D-Bus exchanges: one "SetDayNightMode" of "com.vorn.DayNight1" to the optics
 * daemon, with the mode's name ("on", "off", "auto").
 *
 * How long it may block: at most two exchanges on the process's first call
 * (the unit count is read then), one exchange once it is cached; each waits up to
 * 25 s for its answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_set_daynight_mode(guint32 optics_index, OpticsDaynightMode mode,
                                             GError **error);
/**
 * optics_set_daynight_mode_async:
 * @optics_index: the unit, from 0
 * @mode: the mode
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.set_daynight_mode] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.set_daynight_mode_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_set_daynight_mode_async(guint32 optics_index, OpticsDaynightMode mode, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_set_daynight_mode_finish:
 * @result: the #GAsyncResult that [func@Optics.set_daynight_mode_async] gave its callback
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.set_daynight_mode_async] and gives what
 * [func@Optics.set_daynight_mode] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_set_daynight_mode_finish(GAsyncResult *result, GError **error);
/**
 * optics_get_daynight_mode:
 * @optics_index: the unit, from 0
 * @mode: (out): the mode
 * @error: return location for an error, not %NULL and empty
 *
 * Reads the day/night mode. No capability is checked.
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index");
 * - %OPTICS_ERROR_UNEXPECTED_RETURN: the daemon answered a name that is no
 *   mode ("Invalid daynight mode: %s", with the name);
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   optics daemon failed or refused;
 * - %OPTICS_ERROR_INTERNAL: a reply without a string.
 *
 * D-Bus exchanges: one "GetDayNightMode" of "com.vorn.DayNight1" to the
 * optics daemon.
 *
 * How long it may block: at most two exchanges on the process's first call
 * (the unit count is read then), one exchange once it is cached; each waits up to
 * 25 s for its answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_get_daynight_mode(guint32 optics_index, OpticsDaynightMode *mode,
                                             GError **error);
/**
 * optics_get_daynight_mode_async:
 * @optics_index: the unit, from 0
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.get_daynight_mode] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.get_daynight_mode_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_get_daynight_mode_async(guint32 optics_index, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_get_daynight_mode_finish:
 * @result: the #GAsyncResult that [func@Optics.get_daynight_mode_async] gave its callback
 * @mode: (out): the mode
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.get_daynight_mode_async] and gives what
 * [func@Optics.get_daynight_mode] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_get_daynight_mode_finish(GAsyncResult *result, OpticsDaynightMode *mode, GError **error);
/**
 * optics_is_daynight_controllable:
 * @optics_index: the unit, from 0
 * @error: return location for an error, not %NULL and empty
 *
 * Asks whether the unit's day/night can be controlled. Unlike every other
 * function, the result is the answer: %FALSE with @error still empty means
 * "not controllable"; %FALSE with @error set means the question failed.
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index");
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   optics daemon failed or refused;
 * - %OPTICS_ERROR_INTERNAL: a value that is not a boolean.
 *
 * D-Bus exchanges: one read of the property "ControllableDayNight" of
 * "com.vorn.DayNight1" from the optics daemon; not cached.
 *
 * How long it may block: at most two exchanges on the process's first call
 * (the unit count is read then), one exchange once it is cached; each waits up to
 * 25 s for its answer.
 *
 * Returns: %TRUE when the day/night is controllable; %FALSE when it is not,
 *   or on failure with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_is_daynight_controllable(guint32 optics_index, GError **error);
/**
 * optics_is_daynight_controllable_async:
 * @optics_index: the unit, from 0
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.is_daynight_controllable] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.is_daynight_controllable_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_is_daynight_controllable_async(guint32 optics_index, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_is_daynight_controllable_finish:
 * @result: the #GAsyncResult that [func@Optics.is_daynight_controllable_async] gave its callback
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.is_daynight_controllable_async] and gives what
 * [func@Optics.is_daynight_controllable] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: what [func@Optics.is_daynight_controllable] returns: %TRUE when the
 *   day/night is controllable; %FALSE when it is not, or on failure with
 *   @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_is_daynight_controllable_finish(GAsyncResult *result, GError **error);

/* Maintenance and status */

/**
 * optics_calibrate:
 * @optics_index: the unit, from 0
 * @error: return location for an error, not %NULL and empty
 *
 * Asks the optics daemon to calibrate the unit's optics and returns when it
 * has taken the request; [func@Optics.get_reset_status] follows the work. No
 * capability is checked.
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index");
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   optics daemon failed or refused.
 *
 * D-Bus exchanges: one "Reset" of "com.vorn.Optics2" to the optics daemon.
 *
 * How long it may block: at most two exchanges on the process's first call
 * (the unit count is read then), one exchange once it is cached; each waits up to
 * 25 s for its answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_calibrate(guint32 optics_index, GError **error);
/**
 * optics_calibrate_async:
 * @optics_index: the unit, from 0
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.calibrate] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.calibrate_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_calibrate_async(guint32 optics_index, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_calibrate_finish:
 * @result: the #GAsyncResult that [func@Optics.calibrate_async] gave its callback
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.calibrate_async] and gives what
 * [func@Optics.calibrate] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_calibrate_finish(GAsyncResult *result, GError **error);
/**
 * optics_reset_positions:
 * @optics_index: the unit, from 0
 * @selector_1: reset the first position
 * @selector_2: reset the second position
 * @selector_3: reset the third position
 * @selector_4: reset the fourth position
 * @error: return location for an error, not %NULL and empty
 *
 * Resets the selected optics positions; which position each selector names
 * is the optics daemon's. With all four %FALSE it succeeds at once, without
 * an exchange (the index is still checked). No capability is checked.
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index");
 * - %OPTICS_ERROR_RESET_POSITIONS: the optics daemon answered that it did not
 *   reset them;
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   optics daemon failed or refused;
 * - %OPTICS_ERROR_INTERNAL: a reply without a boolean.
 *
 * D-Bus exchanges: one "ResetPositions" of "com.vorn.Optics2" to the optics
 * daemon, with the four selectors in order; none when all are %FALSE.
 *
 * How long it may block: at most two exchanges on the process's first call
 * (the unit count is read then), one exchange once it is cached; each waits up to
 * 25 s for its answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_reset_positions(guint32 optics_index, gboolean selector_1,
                                           gboolean selector_2, gboolean selector_3,
                                           gboolean selector_4, GError **error);
/**
 * optics_reset_positions_async:
 * @optics_index: the unit, from 0
 * @selector_1: reset the first position
 * @selector_2: reset the second position
 * @selector_3: reset the third position
 * @selector_4: reset the fourth position
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.reset_positions] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.reset_positions_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_reset_positions_async(guint32 optics_index, gboolean selector_1, gboolean selector_2, gboolean selector_3, gboolean selector_4, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_reset_positions_finish:
 * @result: the #GAsyncResult that [func@Optics.reset_positions_async] gave its callback
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.reset_positions_async] and gives what
 * [func@Optics.reset_positions] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_reset_positions_finish(GAsyncResult *result, GError **error);
/**
 * optics_get_camerablock_status:
 * @optics_index: the unit, from 0
 * @status: (out): the camera block's driver status number, from 0 to 65536
 * @error: return location for an error, not %NULL and empty
 *
 * Reads the driver status number that the optics daemon reports for the
 * unit's camera block; its meaning is the daemon's. No capability is checked.
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index");
 * - %OPTICS_ERROR_UNEXPECTED_RETURN: a number outside [0, 65536] ("Invalid
 *   camblock status: %d");
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   optics daemon failed or refused;
 * - %OPTICS_ERROR_INTERNAL: a reply without a 32-bit integer.
 *
 * D-Bus exchanges: one "GetDriverStatus" of "com.vorn.Optics2" to the optics
 * daemon.
 *
 * How long it may block: at most two exchanges on the process's first call
 * (the unit count is read then), one exchange once it is cached; each waits up to
 * 25 s for its answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_get_camerablock_status(guint32 optics_index, gint32 *status,
                                                  GError **error);
/**
 * optics_get_camerablock_status_async:
 * @optics_index: the unit, from 0
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.get_camerablock_status] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.get_camerablock_status_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_get_camerablock_status_async(guint32 optics_index, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_get_camerablock_status_finish:
 * @result: the #GAsyncResult that [func@Optics.get_camerablock_status_async] gave its callback
 * @status: (out): the camera block's driver status number, from 0 to 65536
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.get_camerablock_status_async] and gives what
 * [func@Optics.get_camerablock_status] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_get_camerablock_status_finish(GAsyncResult *result, gint32 *status, GError **error);
/**
 * optics_get_reset_status:
 * @optics_index: the unit, from 0
 * @status: (out): the reset status
 * @error: return location for an error, not %NULL and empty
 *
 * Reads the state of the unit's position reset. No capability is checked.
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index");
 * - %OPTICS_ERROR_UNEXPECTED_RETURN: a name that is no [enum@Optics.ResetStatus]
 *   ("Invalid reset status: %s", with the name);
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   optics daemon failed or refused;
 * - %OPTICS_ERROR_INTERNAL: a value that is not a string.
 *
 * D-Bus exchanges: one read of the property "ResetStatus" of
 * "com.vorn.Optics2" from the optics daemon.
 *
 * How long it may block: at most two exchanges on the process's first call
 * (the unit count is read then), one exchange once it is cached; each waits up to
 * 25 s for its answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_get_reset_status(guint32 optics_index, OpticsResetStatus *status,
                                            GError **error);
/**
 * optics_get_reset_status_async:
 * @optics_index: the unit, from 0
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.get_reset_status] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.get_reset_status_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_get_reset_status_async(guint32 optics_index, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_get_reset_status_finish:
 * @result: the #GAsyncResult that [func@Optics.get_reset_status_async] gave its callback
 * @status: (out): the reset status
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.get_reset_status_async] and gives what
 * [func@Optics.get_reset_status] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_get_reset_status_finish(GAsyncResult *result, OpticsResetStatus *status, GError **error);

/* Field of view, in degrees */

/**
 * optics_get_fov_limits:
 * @optics_index: the unit, from 0
 * @wide_horizontal: (out): the horizontal field of view at the wide end, in
 *   degrees, from 0 to 360
 * @wide_vertical: (out): the vertical field of view at the wide end
 * @tele_horizontal: (out): the horizontal field of view at the tele end
 * @tele_vertical: (out): the vertical field of view at the tele end
 * @error: return location for an error, not %NULL and empty
 *
 * Reads the unit's field of view at both ends of the zoom, all four together.
 * No capability is checked: a unit without zoom or focus answers too.
 *
 * Errors, by code:
 *
 * - %OPTICS_ERROR_INVALID_PARAMETER: no such unit ("Invalid optics index");
 * - %OPTICS_ERROR_UNEXPECTED_RETURN: an angle outside [0, 360], the first one
 *   named ("Invalid wide horizontal fov: %f", ... "Invalid tele vertical fov:
 *   %f"); none of the four written;
 * - %OPTICS_ERROR_DBUS_CONNECTION, %OPTICS_ERROR_DBUS_CALL: the bus or the
 *   image daemon failed or refused;
 * - %OPTICS_ERROR_INTERNAL: an angle missing from the answer or not a double.
 *
 * D-Bus exchanges: one "GetMany" of "com.vorn.ExtendedProperties" to the image
 * daemon of the unit's channel, for the four angles at once; not cached.
 *
 * How long it may block: at most two exchanges on the process's first call
 * (the unit count is read then), one exchange once it is cached; each waits up to
 * 25 s for its answer.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.1
 */
OPTICS_API gboolean optics_get_fov_limits(guint32 optics_index, gdouble *wide_horizontal,
                                          gdouble *wide_vertical, gdouble *tele_horizontal,
                                          gdouble *tele_vertical, GError **error);
/**
 * optics_get_fov_limits_async:
 * @optics_index: the unit, from 0
 * @cancellable: (nullable): a #GCancellable to end the call early, or %NULL
 * @callback: (scope async) (nullable): called once the call has ended, in the
 *   thread-default main context of the thread that called this function, and
 *   never before this function has returned; %NULL when nobody wants the answer
 * @user_data: (closure): data for @callback
 *
 * Starts [func@Optics.get_fov_limits] without blocking: the same checks, exchanges,
 * caches and errors, in the same order; each exchange waits in the main
 * context instead of the thread. A refusal found before any exchange reaches
 * @callback as well. Call [func@Optics.get_fov_limits_finish] from @callback for the
 * outcome. Cancelling @cancellable ends the call at once with
 * %G_IO_ERROR_CANCELLED and sends no further exchange; one already sent may
 * still be carried out by the daemon.
 *
 * Since: 0.2
 */
OPTICS_API void optics_get_fov_limits_async(guint32 optics_index, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer user_data);
/**
 * optics_get_fov_limits_finish:
 * @result: the #GAsyncResult that [func@Optics.get_fov_limits_async] gave its callback
 * @wide_horizontal: (out): the horizontal field of view at the wide end, in
 *   degrees, from 0 to 360
 * @wide_vertical: (out): the vertical field of view at the wide end
 * @tele_horizontal: (out): the horizontal field of view at the tele end
 * @tele_vertical: (out): the vertical field of view at the tele end
 * @error: return location for an error, not %NULL and empty
 *
 * Ends a call of [func@Optics.get_fov_limits_async] and gives what
 * [func@Optics.get_fov_limits] would have: the result, the out-values (written only on
 * success) and the error, or %G_IO_ERROR_CANCELLED for a cancelled call.
 *
 * Returns: (skip): %TRUE on success, %FALSE with @error set
 *
 * Since: 0.2
 */
OPTICS_API gboolean optics_get_fov_limits_finish(GAsyncResult *result, gdouble *wide_horizontal, gdouble *wide_vertical, gdouble *tele_horizontal, gdouble *tele_vertical, GError **error);

G_END_DECLS

#endif /* OPTICS_H */
