// Bindings of the image daemon. The focus members differ per focus mode, so
// their rows are built from the mode's interface; the rest is one table.
#include "dbus_pixd.h"

#include "dbus_utils.h"
#include "optics_assert.h"
#include "validators.h"

using optics::Access;
using optics::Binding;
using optics::Daemon;
using optics::Owned;

namespace {

constexpr gchar kIntrospectable[] = "org.freedesktop.DBus.Introspectable";
constexpr gchar kContinuous[] = "com.vorn.ContinuousFocus";
constexpr gchar kInstallation[] = "com.vorn.InstallationFocus";

constexpr Daemon X = Daemon::Pixd;
constexpr Access M = Access::Method;
constexpr Access P = Access::Property;

// clang-format off
// One row per member or property, as in dbus_opticsd.cpp.
constexpr Binding kIntrospect            {X, "Focus",     kIntrospectable,  "Introspect",                        M, "s"};
constexpr Binding kSetEnabled            {X, "Focus",     kContinuous,      "SetEnabled",                        M, nullptr};
constexpr Binding kEnabled               {X, "Focus",     kContinuous,      "Enabled",                           P, "b"};
constexpr Binding kSetNearLimit          {X, "Focus",     kContinuous,      "SetLegacyFocusNearLimit",           M, "b"};
constexpr Binding kSetFarLimit           {X, "Focus",     kContinuous,      "SetLegacyFocusFarLimit",            M, "b"};
constexpr Binding kSetDioptre            {X, "Focus",     kContinuous,      "SetDioptre",                        M, "b"};
constexpr Binding kFocusFromDioptre      {X, "Focus",     kContinuous,      "GetLegacyFocusPositionFromDioptre", M, "d", 0, 1, "Invalid focus"};
constexpr Binding kSetDomeCompensation   {X, "Focus",     kContinuous,      "SetDomeCompensationEnabled",        M, nullptr};
constexpr Binding kSetAssistedAutofocus  {X, "Focus",     kContinuous,      "SetAssistedAutoFocusEnabled",       M, nullptr};
constexpr Binding kGetManyFov            {X, "FieldOfView", "com.vorn.ExtendedProperties", "GetMany",          M, "*"};
// clang-format on

// The interface and the members that differ between the two focus modes.
struct FocusInterface {
  const gchar *name;
  const gchar *set_focus;
  const gchar *get_focus;
  const gchar *search;
};

constexpr FocusInterface kContinuousFocus = {kContinuous, "SetLegacyFocusPosition",
                                             "GetLegacyFocusPosition", "Search"};
constexpr FocusInterface kInstallationFocus = {kInstallation, "SetFocusPosition",
                                               "GetFocusPosition", "PerformSearch"};

// The interface of a focus mode; OPTICS_ERROR_INTERNAL for a mode that has none,
// before any call.
const FocusInterface *focus_interface(OpticsFocusMode focus_mode, GError **error) {
  if (focus_mode == OPTICS_FOCUS_MODE_CONTINUOUS) return &kContinuousFocus;
  if (focus_mode == OPTICS_FOCUS_MODE_INSTALLATION) return &kInstallationFocus;
  set_optics_error(error, OPTICS_ERROR_INTERNAL);
  return nullptr;
}

// A row of the focus object for the mode's interface.
Binding focus_row(const FocusInterface &focus_if, const gchar *member, Access access,
                  const gchar *type) {
  return Binding{X, "Focus", focus_if.name, member, access, type, 0, 1, "Invalid focus"};
}

}  // namespace

extern "C" {

OpticsFocusMode dbus_pixd_autofocus_get_focus_mode(guint32 unit, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  Owned<GVariant> text = optics::ask(unit, kIntrospect, nullptr, error);
  if (!text) return OPTICS_FOCUS_MODE_NONE;
  const gchar *xml = g_variant_get_string(text.get(), nullptr);
  // Continuous is searched first: a focus object offering both runs continuous.
  if (g_strrstr(xml, kContinuous) != nullptr) return OPTICS_FOCUS_MODE_CONTINUOUS;
  if (g_strrstr(xml, kInstallation) != nullptr) return OPTICS_FOCUS_MODE_INSTALLATION;
  return OPTICS_FOCUS_MODE_NONE;
}

// ---- Focus position, window and search ----

gboolean dbus_pixd_autofocus_set_focus(guint32 unit, OpticsFocusMode focus_mode, gdouble focus,
                                       GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  const FocusInterface *focus_if = focus_interface(focus_mode, error);
  if (focus_if == nullptr) return FALSE;
  return optics::send_confirmed(unit, focus_row(*focus_if, focus_if->set_focus, M, "b"),
                                g_variant_new("(d)", focus), OPTICS_ERROR_SET_FOCUS, error);
}

gboolean dbus_pixd_autofocus_get_focus(guint32 unit, gdouble *focus, OpticsFocusMode focus_mode,
                                       GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  const FocusInterface *focus_if = focus_interface(focus_mode, error);
  if (focus_if == nullptr) return FALSE;
  return optics::read_double(unit, focus_row(*focus_if, focus_if->get_focus, M, "d"), nullptr,
                             focus, error);
}

gboolean dbus_pixd_autofocus_set_focus_window(guint32 unit, OpticsFocusMode focus_mode,
                                              gdouble upper_left_x, gdouble upper_left_y,
                                              gdouble width, gdouble height, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  const FocusInterface *focus_if = focus_interface(focus_mode, error);
  if (focus_if == nullptr) return FALSE;
  return optics::send(unit, focus_row(*focus_if, "SetFocusWindow", M, nullptr),
                      g_variant_new("(dddd)", upper_left_x, upper_left_y, width, height), error);
}

gboolean dbus_pixd_autofocus_get_focus_window(guint32 unit, OpticsFocusMode focus_mode,
                                              gdouble *upper_left_x, gdouble *upper_left_y,
                                              gdouble *width, gdouble *height, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  const FocusInterface *focus_if = focus_interface(focus_mode, error);
  if (focus_if == nullptr) return FALSE;
  Owned<GVariant> value =
      optics::ask(unit, focus_row(*focus_if, "FocusWindow", P, "(dddd)"), nullptr, error);
  if (!value) return FALSE;
  gdouble x = 0, y = 0, w = 0, h = 0;
  g_variant_get(value.get(), "(dddd)", &x, &y, &w, &h);
  if (!optics_utils_validate_focus_window(x, y, w, h)) {
    optics::set_unexpected_return(error, "Invalid focus window: %f, %f, %f, %f", x, y, w, h);
    return FALSE;
  }
  *upper_left_x = x;
  *upper_left_y = y;
  *width = w;
  *height = h;
  return TRUE;
}

gboolean dbus_pixd_autofocus_perform_search(guint32 unit, OpticsFocusMode focus_mode,
                                            GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  const FocusInterface *focus_if = focus_interface(focus_mode, error);
  if (focus_if == nullptr) return FALSE;
  return optics::send(unit, focus_row(*focus_if, focus_if->search, M, nullptr), nullptr, error);
}

// ---- Continuous-autofocus settings ----

gboolean dbus_pixd_autofocus_enable_continuous_autofocus(guint32 unit, gboolean enabled,
                                                         GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return optics::send(unit, kSetEnabled, optics::boolean_parameters(enabled), error);
}

gboolean dbus_pixd_autofocus_get_continuous_autofocus_enabled_status(guint32 unit,
                                                                     gboolean *enabled,
                                                                     GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return optics::read_boolean(unit, kEnabled, enabled, error);
}

gboolean dbus_pixd_autofocus_set_focus_near_limit(guint32 unit, gdouble near_limit,
                                                  GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return optics::send_confirmed(unit, kSetNearLimit, g_variant_new("(d)", near_limit),
                                OPTICS_ERROR_SET_FOCUS_NEAR_LIMIT, error);
}

gboolean dbus_pixd_autofocus_set_focus_far_limit(guint32 unit, gdouble far_limit, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return optics::send_confirmed(unit, kSetFarLimit, g_variant_new("(d)", far_limit),
                                OPTICS_ERROR_SET_FOCUS_FAR_LIMIT, error);
}

gboolean dbus_pixd_autofocus_set_dioptre(guint32 unit, gdouble dioptre, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return optics::send_confirmed(unit, kSetDioptre, g_variant_new("(d)", dioptre),
                                OPTICS_ERROR_SET_DIOPTRE, error);
}

gboolean dbus_pixd_autofocus_dioptre_to_focus(guint32 unit, gdouble dioptre, gdouble *focus_out,
                                              GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return optics::read_double(unit, kFocusFromDioptre, g_variant_new("(d)", dioptre), focus_out,
                             error);
}

gboolean dbus_pixd_autofocus_set_dome_compensation(guint32 unit, gboolean enabled, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return optics::send(unit, kSetDomeCompensation, optics::boolean_parameters(enabled), error);
}

gboolean dbus_pixd_autofocus_set_assisted_autofocus(guint32 unit, gboolean enabled,
                                                    GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return optics::send(unit, kSetAssistedAutofocus, optics::boolean_parameters(enabled), error);
}

// ---- Field of view ----

}  // extern "C"

namespace {

// The four angles, always in this order, as "GetMany" asks for them.
const gchar *const fov_property_names[] = {"WideHorizontal", "WideVertical", "TeleHorizontal",
                                           "TeleVertical", nullptr};
const gchar *const fov_labels[] = {"Invalid wide horizontal fov", "Invalid wide vertical fov",
                                   "Invalid tele horizontal fov", "Invalid tele vertical fov"};
constexpr gsize kFovAngles = G_N_ELEMENTS(fov_labels);

}  // namespace

extern "C" {

gboolean dbus_pixd_fov_get_fov_limits(guint32 unit, gdouble *wide_horizontal,
                                      gdouble *wide_vertical, gdouble *tele_horizontal,
                                      gdouble *tele_vertical, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  Owned<GVariant> dict =
      optics::ask(unit, kGetManyFov,
                  g_variant_new("(s^as)", "com.vorn.FieldOfView", fov_property_names), error);
  if (!dict) return FALSE;
  // The lookup below would be a GLib critical on any other dictionary type.
  if (!g_variant_is_of_type(dict.get(), G_VARIANT_TYPE("a{sd}")) &&
      !g_variant_is_of_type(dict.get(), G_VARIANT_TYPE("a{sv}"))) {
    set_optics_error(error, OPTICS_ERROR_INTERNAL);
    return FALSE;
  }
  Owned<GVariant> values[kFovAngles];
  for (gsize i = 0; i < kFovAngles; i++)
    values[i].reset(
        g_variant_lookup_value(dict.get(), fov_property_names[i], G_VARIANT_TYPE_DOUBLE));
  for (const Owned<GVariant> &value : values) {
    if (!value) {
      set_optics_error(error, OPTICS_ERROR_INTERNAL);
      return FALSE;
    }
  }
  gdouble angles[kFovAngles];
  for (gsize i = 0; i < kFovAngles; i++) {
    angles[i] = g_variant_get_double(values[i].get());
    // Only the first angle out of range is reported.
    if (!optics_utils_validate_fov(angles[i])) {
      optics::set_unexpected_return(error, "%s: %f", fov_labels[i], angles[i]);
      return FALSE;
    }
  }
  *wide_horizontal = angles[0];
  *wide_vertical = angles[1];
  *tele_horizontal = angles[2];
  *tele_vertical = angles[3];
  return TRUE;
}

}  // extern "C"
