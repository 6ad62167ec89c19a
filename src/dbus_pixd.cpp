// SPDX-License-Identifier: LGPL-2.1-or-later
// Bindings of the image daemon. The focus members differ per focus mode, so
// their rows are built from the mode's interface; the rest is one table.
#include "dbus_pixd.h"

#include "dbus_utils.h"
#include "optics_assert.h"
#include "validators.h"

using optics::Access;
using optics::adopt;
using optics::Binding;
using optics::block;
using optics::Daemon;
using optics::Op;
using optics::Owned;

namespace {

constexpr gchar kIntrospectable[] = "org.freedesktop.DBus.Introspectable";
// This name and the next serve twice: as the D-Bus interface a row calls, and as the text
// pixd_autofocus_get_focus_mode() searches for in the introspection XML. A change to either alters
// both the calls and the mode detection.
constexpr gchar kContinuous[] = "com.vorn.ContinuousFocus";
constexpr gchar kInstallation[] = "com.vorn.InstallationFocus";

// One-letter names keep a row on one line. X and M are also used further down, by focus_row() and
// by the operations that build their row from a mode.
constexpr Daemon X = Daemon::Pixd;
constexpr Access M = Access::Method;
constexpr Access P = Access::Property;

// clang-format off
// One row per member or property, as in dbus_opticsd.cpp.
constexpr Binding kIntrospect            {X, "Focus",     kIntrospectable,  "Introspect",                        M, "s"};
// From here to kSetAssistedAutofocus the rows are tied to the continuous interface, so the
// operations using them take no focus mode and don't check which one the unit runs. The last
// string is the reply type and goes with the helper: rows with nullptr are passed to send(),
// method rows with "b" to send_confirmed().
constexpr Binding kSetEnabled            {X, "Focus",     kContinuous,      "SetEnabled",                        M, nullptr};
constexpr Binding kEnabled               {X, "Focus",     kContinuous,      "Enabled",                           P, "b"};
constexpr Binding kSetNearLimit          {X, "Focus",     kContinuous,      "SetLegacyFocusNearLimit",           M, "b"};
constexpr Binding kSetFarLimit           {X, "Focus",     kContinuous,      "SetLegacyFocusFarLimit",            M, "b"};
constexpr Binding kSetDioptre            {X, "Focus",     kContinuous,      "SetDioptre",                        M, "b"};
// Ends in the same three values as focus_row(), so a position converted from a dioptre is read on
// the same terms as one from pixd_autofocus_get_focus().
constexpr Binding kFocusFromDioptre      {X, "Focus",     kContinuous,      "GetLegacyFocusPositionFromDioptre", M, "d", 0, 1, "Invalid focus"};
constexpr Binding kSetDomeCompensation   {X, "Focus",     kContinuous,      "SetDomeCompensationEnabled",        M, nullptr};
constexpr Binding kSetAssistedAutofocus  {X, "Focus",     kContinuous,      "SetAssistedAutoFocusEnabled",       M, nullptr};
// "*" is the GVariant type that matches anything. The reply may be a{sd} or a{sv}, which one fixed
// type can't express, so pixd_fov_get_fov_limits() checks the type itself.
constexpr Binding kGetManyFov            {X, "FieldOfView", "com.vorn.ExtendedProperties", "GetMany",          M, "*"};
// clang-format on

// The interface and the members that differ between the two focus modes.
struct FocusInterface {
  // The D-Bus interface name; the three fields below are members on it. Members spelled alike in
  // both modes, such as "SetFocusWindow", are not kept here but written where they are used.
  const gchar *name;
  const gchar *set_focus;
  const gchar *get_focus;
  const gchar *search;
};

// Both tables have static storage, so the pointer from focus_interface() stays valid while a
// coroutine is suspended.
constexpr FocusInterface kContinuousFocus = {kContinuous, "SetLegacyFocusPosition",
                                             "GetLegacyFocusPosition", "Search"};
constexpr FocusInterface kInstallationFocus = {kInstallation, "SetFocusPosition",
                                               "GetFocusPosition", "PerformSearch"};

// The interface of a focus mode; OPTICS_ERROR_INTERNAL for a mode that has none,
// before any call.
const FocusInterface *focus_interface(gint32 focus_mode, GError **error) {
  // The mode is compared as a plain number, so any other value, OPTICS_FOCUS_MODE_NONE included,
  // falls through to the error. Passing on the result of a failed or empty mode query therefore
  // ends here and not at the daemon.
  if (focus_mode == OPTICS_FOCUS_MODE_CONTINUOUS) return &kContinuousFocus;
  if (focus_mode == OPTICS_FOCUS_MODE_INSTALLATION) return &kInstallationFocus;
  set_optics_error(error, OPTICS_ERROR_INTERNAL);
  return nullptr;
}

// A row of the focus object for the mode's interface.
Binding focus_row(const FocusInterface &focus_if, const gchar *member, Access access,
                  const gchar *type) {
  // The last three values are filled in for whatever member is asked, though only the position
  // getter is read with read_double(). The focus window is a tuple and gets its own validation in
  // pixd_autofocus_get_focus_window().
  return Binding{X, "Focus", focus_if.name, member, access, type, 0, 1, "Invalid focus"};
}
// The four angles, always in this order, as "GetMany" asks for them.
const gchar *const fov_property_names[] = {"WideHorizontal", "WideVertical", "TeleHorizontal",
                                           "TeleVertical", nullptr};
// Runs parallel to fov_property_names: index i must mean the same angle in both, and the outputs
// of pixd_fov_get_fov_limits() are assigned by that index too. Index 2, for example, is
// "TeleHorizontal" and "Invalid tele horizontal fov".
const gchar *const fov_labels[] = {"Invalid wide horizontal fov", "Invalid wide vertical fov",
                                   "Invalid tele horizontal fov", "Invalid tele vertical fov"};
// Counted from the labels because fov_property_names has five entries with its terminating
// nullptr. Counting that array would add a fifth lookup with a null key.
constexpr gsize kFovAngles = G_N_ELEMENTS(fov_labels);

}  // namespace

namespace optics::co {

// Finds the mode by searching the object's introspection text, without parsing the XML.
// OPTICS_FOCUS_MODE_NONE is returned both when the query fails and when neither interface is
// named; in the second case no error is set here, so the return value alone doesn't tell them
// apart.
Op<OpticsFocusMode> pixd_autofocus_get_focus_mode(guint32 unit, GError **error) {
  Owned<GVariant> text = co_await ask(unit, kIntrospect, nullptr, error);
  if (!text) co_return OPTICS_FOCUS_MODE_NONE;
  // The string belongs to `text`, which has to stay alive until both searches are done.
  const gchar *xml = g_variant_get_string(text.get(), nullptr);
  // Continuous is searched first: a focus object offering both runs continuous.
  if (g_strrstr(xml, kContinuous) != nullptr) co_return OPTICS_FOCUS_MODE_CONTINUOUS;
  // Reached only when the continuous interface is absent, so this mode means the object names the
  // installation interface alone.
  if (g_strrstr(xml, kInstallation) != nullptr) co_return OPTICS_FOCUS_MODE_INSTALLATION;
  co_return OPTICS_FOCUS_MODE_NONE;
}

// ---- Focus position, window and search ----

Op<gboolean> pixd_autofocus_set_focus(guint32 unit, gint32 focus_mode, gdouble focus,
                                      GError **error) {
  // The mode is resolved first, so a bad one ends the operation before a message is built. The
  // operations below that take a mode start the same way.
  const FocusInterface *focus_if = focus_interface(focus_mode, error);
  if (focus_if == nullptr) co_return FALSE;
  // g_variant_new() returns a floating reference, so the parameters go through adopt() before they
  // are handed on. The error code given here is specific to this setter; the near limit, far limit
  // and dioptre setters each pass their own.
  co_return co_await send_confirmed(unit, focus_row(*focus_if, focus_if->set_focus, M, "b"),
                                    adopt(g_variant_new("(d)", focus)), OPTICS_ERROR_SET_FOCUS,
                                    error);
}

Op<gboolean> pixd_autofocus_get_focus(guint32 unit, gdouble *focus, gint32 focus_mode,
                                      GError **error) {
  const FocusInterface *focus_if = focus_interface(focus_mode, error);
  if (focus_if == nullptr) co_return FALSE;
  // No parameters are sent. The member's name depends on the mode: "GetLegacyFocusPosition" for
  // continuous, "GetFocusPosition" for installation.
  co_return co_await read_double(unit, focus_row(*focus_if, focus_if->get_focus, M, "d"), nullptr,
                                 focus, error);
}

Op<gboolean> pixd_autofocus_set_focus_window(guint32 unit, gint32 focus_mode, gdouble upper_left_x,
                                             gdouble upper_left_y, gdouble width, gdouble height,
                                             GError **error) {
  const FocusInterface *focus_if = focus_interface(focus_mode, error);
  if (focus_if == nullptr) co_return FALSE;
  // "(dddd)" is the argument tuple itself, so the member receives four separate doubles and not
  // one structure. The order is left, top, width, height, the same as the getter unpacks.
  co_return co_await send(unit, focus_row(*focus_if, "SetFocusWindow", M, nullptr),
                          adopt(g_variant_new("(dddd)", upper_left_x, upper_left_y, width, height)),
                          error);
}

Op<gboolean> pixd_autofocus_get_focus_window(guint32 unit, gint32 focus_mode, gdouble *upper_left_x,
                                             gdouble *upper_left_y, gdouble *width, gdouble *height,
                                             GError **error) {
  const FocusInterface *focus_if = focus_interface(focus_mode, error);
  if (focus_if == nullptr) co_return FALSE;
  // The window is read as a property whose value is one structure of four doubles. The type in the
  // row matters: g_variant_get() below needs exactly that format.
  Owned<GVariant> value =
      co_await ask(unit, focus_row(*focus_if, "FocusWindow", P, "(dddd)"), nullptr, error);
  if (!value) co_return FALSE;
  // Unpacked into locals so that the caller's variables keep their values if the window is
  // rejected.
  gdouble x = 0, y = 0, w = 0, h = 0;
  g_variant_get(value.get(), "(dddd)", &x, &y, &w, &h);
  // The four numbers are judged together, since they describe one window, and the message shows
  // them all for the same reason.
  if (!optics_utils_validate_focus_window(x, y, w, h)) {
    set_unexpected_return(error, "Invalid focus window: %f, %f, %f, %f", x, y, w, h);
    co_return FALSE;
  }
  *upper_left_x = x;
  *upper_left_y = y;
  *width = w;
  *height = h;
  co_return TRUE;
}

Op<gboolean> pixd_autofocus_perform_search(guint32 unit, gint32 focus_mode, GError **error) {
  const FocusInterface *focus_if = focus_interface(focus_mode, error);
  if (focus_if == nullptr) co_return FALSE;
  // Continuous mode calls "Search" on its interface, installation mode "PerformSearch" on the
  // other. No reply value is expected, so the result is only that of send().
  co_return co_await send(unit, focus_row(*focus_if, focus_if->search, M, nullptr), nullptr, error);
}

// ---- Continuous-autofocus settings ----

Op<gboolean> pixd_autofocus_enable_continuous_autofocus(guint32 unit, gboolean enabled,
                                                        GError **error) {
  // Not a coroutine: it returns the Op of send() directly and needs no frame of its own. The
  // parameters are thus built when the function is called, not when the result is awaited. The
  // other operations in this section follow the same pattern.
  return send(unit, kSetEnabled, boolean_parameters(enabled), error);
}

Op<gboolean> pixd_autofocus_get_continuous_autofocus_enabled_status(guint32 unit, gboolean *enabled,
                                                                    GError **error) {
  // Two booleans are in play: the returned one tells whether the read worked, `*enabled` holds the
  // setting.
  return read_boolean(unit, kEnabled, enabled, error);
}

Op<gboolean> pixd_autofocus_set_focus_near_limit(guint32 unit, gdouble near_limit, GError **error) {
  // Near and far limits are separate calls with separate error codes. Nothing here compares one
  // with the other.
  return send_confirmed(unit, kSetNearLimit, adopt(g_variant_new("(d)", near_limit)),
                        OPTICS_ERROR_SET_FOCUS_NEAR_LIMIT, error);
}

Op<gboolean> pixd_autofocus_set_focus_far_limit(guint32 unit, gdouble far_limit, GError **error) {
  return send_confirmed(unit, kSetFarLimit, adopt(g_variant_new("(d)", far_limit)),
                        OPTICS_ERROR_SET_FOCUS_FAR_LIMIT, error);
}

Op<gboolean> pixd_autofocus_set_dioptre(guint32 unit, gdouble dioptre, GError **error) {
  return send_confirmed(unit, kSetDioptre, adopt(g_variant_new("(d)", dioptre)),
                        OPTICS_ERROR_SET_DIOPTRE, error);
}

Op<gboolean> pixd_autofocus_dioptre_to_focus(guint32 unit, gdouble dioptre, gdouble *focus_out,
                                             GError **error) {
  // The conversion is the daemon's: the dioptre is sent as the argument and the position comes
  // back as the reply. No arithmetic is done on this side, and the focus drive setter is not
  // involved.
  return read_double(unit, kFocusFromDioptre, adopt(g_variant_new("(d)", dioptre)), focus_out,
                     error);
}

Op<gboolean> pixd_autofocus_set_dome_compensation(guint32 unit, gboolean enabled, GError **error) {
  return send(unit, kSetDomeCompensation, boolean_parameters(enabled), error);
}

Op<gboolean> pixd_autofocus_set_assisted_autofocus(guint32 unit, gboolean enabled, GError **error) {
  return send(unit, kSetAssistedAutofocus, boolean_parameters(enabled), error);
}

// ---- Field of view ----

Op<gboolean> pixd_fov_get_fov_limits(guint32 unit, gdouble *wide_horizontal, gdouble *wide_vertical,
                                     gdouble *tele_horizontal, gdouble *tele_vertical,
                                     GError **error) {
  // One exchange fetches the four angles. In the format, "s" takes the interface name and "^as" a
  // string array that must end in nullptr, which is why fov_property_names carries a terminator.
  Owned<GVariant> dict = co_await ask(
      unit, kGetManyFov, adopt(g_variant_new("(s^as)", "com.vorn.FieldOfView", fov_property_names)),
      error);
  if (!dict) co_return FALSE;
  // The lookup below would be a GLib critical on any other dictionary type.
  if (!g_variant_is_of_type(dict.get(), G_VARIANT_TYPE("a{sd}")) &&
      !g_variant_is_of_type(dict.get(), G_VARIANT_TYPE("a{sv}"))) {
    // A reply of another shape is reported as an internal error, not as an unexpected value,
    // because there is no angle to show.
    set_optics_error(error, OPTICS_ERROR_INTERNAL);
    co_return FALSE;
  }
  // The lookup unpacks the variants of an a{sv} reply, so both accepted types yield plain doubles
  // here. A missing key, or a value that is not a double, gives null. Each reference returned is
  // owned by its slot and released on every way out.
  Owned<GVariant> values[kFovAngles];
  for (gsize i = 0; i < kFovAngles; i++)
    values[i].reset(
        g_variant_lookup_value(dict.get(), fov_property_names[i], G_VARIANT_TYPE_DOUBLE));
  // Presence is checked for the whole set before any range. If "TeleVertical" is missing and
  // "WideHorizontal" is out of range, the outcome is OPTICS_ERROR_INTERNAL and the bad angle is
  // not mentioned.
  for (const Owned<GVariant> &value : values) {
    if (!value) {
      set_optics_error(error, OPTICS_ERROR_INTERNAL);
      co_return FALSE;
    }
  }
  // Gathered here first so that the caller's four variables are written only once the whole set
  // has passed.
  gdouble angles[kFovAngles];
  for (gsize i = 0; i < kFovAngles; i++) {
    angles[i] = g_variant_get_double(values[i].get());
    // Only the first angle out of range is reported.
    if (!optics_utils_validate_fov(angles[i])) {
      // The label and the value share the index: a bad angles[1] gives "Invalid wide vertical fov:
      // " followed by the number.
      set_unexpected_return(error, "%s: %f", fov_labels[i], angles[i]);
      co_return FALSE;
    }
  }
  *wide_horizontal = angles[0];
  *wide_vertical = angles[1];
  *tele_horizontal = angles[2];
  *tele_vertical = angles[3];
  co_return TRUE;
}

}  // namespace optics::co

// The exported bindings: each operation above, carried out blocking.
extern "C" {

namespace co = optics::co;

OpticsFocusMode dbus_pixd_autofocus_get_focus_mode(guint32 unit, GError **error) {
  // The check on `error` comes before the operation is created, so it precedes any exchange with
  // the daemon. The other wrappers keep this order.
  OPTICS_ASSERT_ERROR_LOCATION(error);
  // block() carries the operation through before the wrapper returns, so `error` and, in the
  // wrappers below, output pointers to the caller's locals stay valid throughout. Code awaiting
  // the co:: version must keep them alive itself until the operation has finished.
  return block(co::pixd_autofocus_get_focus_mode(unit, error));
}

gboolean dbus_pixd_autofocus_set_focus(guint32 unit, OpticsFocusMode focus_mode, gdouble focus,
                                       GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  // The enumeration becomes a plain gint32 here, and a number outside it is turned down by
  // focus_interface().
  return block(co::pixd_autofocus_set_focus(unit, focus_mode, focus, error));
}

// The output pointer comes before the mode here, unlike in the window getter, where the mode is
// first.
gboolean dbus_pixd_autofocus_get_focus(guint32 unit, gdouble *focus, OpticsFocusMode focus_mode,
                                       GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::pixd_autofocus_get_focus(unit, focus, focus_mode, error));
}

gboolean dbus_pixd_autofocus_set_focus_window(guint32 unit, OpticsFocusMode focus_mode,
                                              gdouble upper_left_x, gdouble upper_left_y,
                                              gdouble width, gdouble height, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::pixd_autofocus_set_focus_window(unit, focus_mode, upper_left_x, upper_left_y,
                                                   width, height, error));
}

gboolean dbus_pixd_autofocus_get_focus_window(guint32 unit, OpticsFocusMode focus_mode,
                                              gdouble *upper_left_x, gdouble *upper_left_y,
                                              gdouble *width, gdouble *height, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  // The outputs must be valid pointers: on success they are written without a null check. On FALSE
  // they are left as they were.
  return block(co::pixd_autofocus_get_focus_window(unit, focus_mode, upper_left_x, upper_left_y,
                                                   width, height, error));
}

gboolean dbus_pixd_autofocus_perform_search(guint32 unit, OpticsFocusMode focus_mode,
                                            GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::pixd_autofocus_perform_search(unit, focus_mode, error));
}

gboolean dbus_pixd_autofocus_enable_continuous_autofocus(guint32 unit, gboolean enabled,
                                                         GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::pixd_autofocus_enable_continuous_autofocus(unit, enabled, error));
}

gboolean dbus_pixd_autofocus_get_continuous_autofocus_enabled_status(guint32 unit,
                                                                     gboolean *enabled,
                                                                     GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::pixd_autofocus_get_continuous_autofocus_enabled_status(unit, enabled, error));
}

gboolean dbus_pixd_autofocus_set_focus_near_limit(guint32 unit, gdouble near_limit,
                                                  GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::pixd_autofocus_set_focus_near_limit(unit, near_limit, error));
}

gboolean dbus_pixd_autofocus_set_focus_far_limit(guint32 unit, gdouble far_limit, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::pixd_autofocus_set_focus_far_limit(unit, far_limit, error));
}

gboolean dbus_pixd_autofocus_set_dioptre(guint32 unit, gdouble dioptre, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::pixd_autofocus_set_dioptre(unit, dioptre, error));
}

gboolean dbus_pixd_autofocus_dioptre_to_focus(guint32 unit, gdouble dioptre, gdouble *focus_out,
                                              GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::pixd_autofocus_dioptre_to_focus(unit, dioptre, focus_out, error));
}

gboolean dbus_pixd_autofocus_set_dome_compensation(guint32 unit, gboolean enabled, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::pixd_autofocus_set_dome_compensation(unit, enabled, error));
}

gboolean dbus_pixd_autofocus_set_assisted_autofocus(guint32 unit, gboolean enabled,
                                                    GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::pixd_autofocus_set_assisted_autofocus(unit, enabled, error));
}

gboolean dbus_pixd_fov_get_fov_limits(guint32 unit, gdouble *wide_horizontal,
                                      gdouble *wide_vertical, gdouble *tele_horizontal,
                                      gdouble *tele_vertical, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  // The outputs follow the order of fov_property_names, wide before tele and horizontal before
  // vertical. They are four pointers of one type, so a swap would compile unnoticed.
  return block(co::pixd_fov_get_fov_limits(unit, wide_horizontal, wide_vertical, tele_horizontal,
                                           tele_vertical, error));
}

}  // extern "C"
