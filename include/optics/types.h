/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* liboptics: the types every layer shares: the export macro, the error domain
 * and its codes, the enumerations and the capability record. optics.h
 * includes it; the lower layers' headers stand on it alone. */
#ifndef OPTICS_TYPES_H
#define OPTICS_TYPES_H

#include <gio/gio.h>

G_BEGIN_DECLS

#if defined(__GNUC__)
#define OPTICS_API __attribute__((visibility("default")))
#else
#define OPTICS_API
#endif

/**
 * OPTICS_ERROR_DOMAIN_NAME:
 *
 * The name of the error domain of the library, "liboptics-error-quark".
 * Errors seen through a language binding carry it as their domain (in Python,
 * `GLib.Error.domain`); [func@Optics.error_quark] gives its quark.
 *
 * Since: 0.1
 */
#define OPTICS_ERROR_DOMAIN_NAME "liboptics-error-quark"
/**
 * OPTICS_ERROR:
 *
 * The error domain of the library: the quark of %OPTICS_ERROR_DOMAIN_NAME, as
 * [func@Optics.error_quark] gives it.
 */
#define OPTICS_ERROR (optics_error_quark())

/**
 * OpticsError:
 * @OPTICS_ERROR_DBUS_CONNECTION: "Failed to obtain dbus connection": the system
 *   bus cannot be reached; the bus library's message follows
 * @OPTICS_ERROR_DBUS_CALL: "Error when making dbus call": a call failed (daemon
 *   absent, no object for the unit, a D-Bus error from the daemon, time-out);
 *   the bus library's message follows, for a daemon's error
 *   "GDBus.Error:" and the error's name
 * @OPTICS_ERROR_INTERNAL: "Unspecified internal error", no detail: a reply
 *   without the value read or with a value of another type, or a binding
 *   called with a value it cannot use
 * @OPTICS_ERROR_RESET_POSITIONS: "Failed to reset positions", no detail: the
 *   optics daemon refused [func@Optics.reset_positions]
 * @OPTICS_ERROR_SET_FOCUS: "Failed to set focus", no detail: the image daemon
 *   refused [func@Optics.set_focus]
 * @OPTICS_ERROR_SET_DIOPTRE: "Failed to set dioptre", no detail: the image
 *   daemon refused [func@Optics.set_dioptre]
 * @OPTICS_ERROR_INVALID_PARAMETER: "Invalid parameter value": an index that
 *   names no unit or an argument outside its range; the detail names which
 *   ("Invalid optics index", "Invalid zoom value", ...)
 * @OPTICS_ERROR_NOT_SUPPORTED: "Function not supported": the unit lacks the
 *   capability or focus mode ("Zoom control is not provided", "Focus control
 *   is not provided", "Continuous autofocus is not supported", ...)
 * @OPTICS_ERROR_UNEXPECTED_RETURN: "Unexpected DBus return value": a daemon
 *   answered a value outside its range; the detail quotes it, for example
 *   "Invalid focus: 1.500000"
 * @OPTICS_ERROR_SET_FOCUS_NEAR_LIMIT: "Failed to set focus near limit", no
 *   detail, the image daemon refused [func@Optics.set_focus_near_limit]
 * @OPTICS_ERROR_SET_FOCUS_FAR_LIMIT: "Failed to set focus far limit", no
 *   detail, the image daemon refused [func@Optics.set_focus_far_limit]
 *
 * The codes of the errors in the domain %OPTICS_ERROR ("liboptics-error-quark").
 * Each is listed with its base message; the message of an error is the base
 * message, or the base message, ": " and a detail.
 *
 * Since: 0.1
 */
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

/**
 * optics_error_quark:
 *
 * The error domain of the library, the quark of "liboptics-error-quark"
 * (%OPTICS_ERROR_DOMAIN_NAME). Its presence makes [error@Optics.Error] an error
 * domain for language bindings: in Python
 * `e.matches(Optics.error_quark(), Optics.Error.INVALID_PARAMETER)`, in GJS
 * `e.matches(Optics.Error, Optics.Error.INVALID_PARAMETER)`.
 *
 * Returns: the quark of the library's error domain
 *
 * Since: 0.2
 */
OPTICS_API GQuark optics_error_quark(void);

/**
 * OpticsFocusMode:
 * @OPTICS_FOCUS_MODE_NONE: the unit's focus cannot be driven
 * @OPTICS_FOCUS_MODE_CONTINUOUS: continuous focus: the image daemon's focus
 *   object offers "com.vorn.ContinuousFocus", with every autofocus setting
 * @OPTICS_FOCUS_MODE_INSTALLATION: installation focus: it offers
 *   "com.vorn.InstallationFocus" only; focus position, window and search work,
 *   the continuous-autofocus settings do not
 *
 * The focus mode of a unit, as [struct@Optics.Capabilities] tells it.
 *
 * Since: 0.1
 */
typedef enum {
  OPTICS_FOCUS_MODE_NONE = 0,
  OPTICS_FOCUS_MODE_CONTINUOUS = 1,
  OPTICS_FOCUS_MODE_INSTALLATION = 2
} OpticsFocusMode;

/**
 * OpticsDaynightState:
 * @OPTICS_DAYNIGHT_STATE_DAY: day, sent as "day"
 * @OPTICS_DAYNIGHT_STATE_NIGHT: night, sent as "night"
 *
 * The day/night state of a unit, exchanged with the optics daemon by name.
 *
 * Since: 0.1
 */
typedef enum {
  OPTICS_DAYNIGHT_STATE_DAY = 0,
  OPTICS_DAYNIGHT_STATE_NIGHT = 1
} OpticsDaynightState;

/**
 * OpticsDaynightMode:
 * @OPTICS_DAYNIGHT_MODE_ON: "on"
 * @OPTICS_DAYNIGHT_MODE_OFF: "off"
 * @OPTICS_DAYNIGHT_MODE_AUTO: "auto"
 *
 * The day/night mode of a unit, exchanged with the optics daemon by name;
 * what each mode does is the daemon's.
 *
 * Since: 0.1
 */
typedef enum {
  OPTICS_DAYNIGHT_MODE_ON = 0,
  OPTICS_DAYNIGHT_MODE_OFF = 1,
  OPTICS_DAYNIGHT_MODE_AUTO = 2
} OpticsDaynightMode;

/**
 * OpticsZoomTraceMode:
 * @OPTICS_ZOOM_TRACE_MODE_OFF: "off"
 * @OPTICS_ZOOM_TRACE_MODE_MAX: "max"
 * @OPTICS_ZOOM_TRACE_MODE_CONST: "const"
 *
 * How the focus follows the zoom, sent to the optics daemon by name; what
 * each mode does is the daemon's. It is only ever sent, never read back.
 *
 * Since: 0.1
 */
typedef enum {
  OPTICS_ZOOM_TRACE_MODE_OFF = 0,
  OPTICS_ZOOM_TRACE_MODE_MAX = 1,
  OPTICS_ZOOM_TRACE_MODE_CONST = 2
} OpticsZoomTraceMode;

/**
 * OpticsResetStatus:
 * @OPTICS_RESET_STATUS_READY: "ready": no reset running, the positions are known
 * @OPTICS_RESET_STATUS_PROGRESSING: "progressing": a reset is running
 * @OPTICS_RESET_STATUS_ERROR_ZOOM: "error:zoom": the zoom reset failed
 * @OPTICS_RESET_STATUS_ERROR_FOCUS: "error:focus": the focus reset failed
 * @OPTICS_RESET_STATUS_TEMPERATURE: "temperature": held back by the temperature
 * @OPTICS_RESET_STATUS_NOT_READY: "not_ready": the optics are not ready
 * @OPTICS_RESET_STATUS_CANCELLED: "cancelled": the reset was cancelled
 *
 * The state of a unit's position reset, as the optics daemon's property
 * "ResetStatus" names it; read with [func@Optics.get_reset_status].
 *
 * Since: 0.1
 */
typedef enum {
  OPTICS_RESET_STATUS_READY = 0,
  OPTICS_RESET_STATUS_PROGRESSING = 1,
  OPTICS_RESET_STATUS_ERROR_ZOOM = 2,
  OPTICS_RESET_STATUS_ERROR_FOCUS = 3,
  OPTICS_RESET_STATUS_TEMPERATURE = 4,
  OPTICS_RESET_STATUS_NOT_READY = 5,
  OPTICS_RESET_STATUS_CANCELLED = 6
} OpticsResetStatus;

/**
 * OpticsCapabilities:
 * @zoom_supported: the zoom can be driven (the optics daemon's
 *   "ControllableZoom"); needed by the zoom functions
 * @focus_supported: the focus can be driven: "ControllableFocus" is true and
 *   the image daemon offers a focus mode; needed by the focus functions
 * @continuous_focus_supported: the focus mode is
 *   %OPTICS_FOCUS_MODE_CONTINUOUS; needed by the autofocus settings
 * @installation_focus_supported: the focus mode is
 *   %OPTICS_FOCUS_MODE_INSTALLATION
 * @autofocus_supported: equal to @focus_supported
 *
 * What a unit can do, as [func@Optics.get_capabilities] reports it. When
 * @focus_supported is %TRUE, exactly one of the two mode fields is %TRUE.
 *
 * Since: 0.1
 */
typedef struct {
  gboolean zoom_supported;
  gboolean focus_supported;
  gboolean continuous_focus_supported;
  gboolean installation_focus_supported;
  gboolean autofocus_supported;
} OpticsCapabilities;

G_END_DECLS

#endif /* OPTICS_TYPES_H */
