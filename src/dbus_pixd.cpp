// Bindings of the image daemon.
#include "glib_ptr.h"
#include "optics_lowlevel.h"

using optics::VariantPtr;

extern "C" {

OpticsFocusMode dbus_pixd_autofocus_get_focus_mode(guint32 channel, GError **error) {
  VariantPtr reply(dbus_call_pixd(channel, "Focus", "org.freedesktop.DBus.Introspectable",
                                  "Introspect", nullptr, error));
  if (!reply) return OPTICS_FOCUS_MODE_NONE;
  VariantPtr text = optics::reply_child(reply.get(), 0, G_VARIANT_TYPE_STRING, error);
  if (!text) return OPTICS_FOCUS_MODE_NONE;
  const gchar *xml = g_variant_get_string(text.get(), nullptr);
  // Continuous is searched first: a focus object offering both runs continuous.
  if (g_strrstr(xml, "com.vorn.ContinuousFocus") != nullptr) return OPTICS_FOCUS_MODE_CONTINUOUS;
  if (g_strrstr(xml, "com.vorn.InstallationFocus") != nullptr)
    return OPTICS_FOCUS_MODE_INSTALLATION;
  return OPTICS_FOCUS_MODE_NONE;
}

// ---- Focus position, window and search ----

// The interface and the members that differ between the two focus modes.
struct FocusInterface {
  const gchar *name;
  const gchar *set_focus;
  const gchar *get_focus;
  const gchar *search;
};

static const FocusInterface kContinuousFocus = {
    "com.vorn.ContinuousFocus", "SetLegacyFocusPosition", "GetLegacyFocusPosition", "Search"};
static const FocusInterface kInstallationFocus = {"com.vorn.InstallationFocus", "SetFocusPosition",
                                                  "GetFocusPosition", "PerformSearch"};

// The interface of a focus mode; code 3 for a mode that has none, before any call.
static const FocusInterface *focus_interface(OpticsFocusMode focus_mode, GError **error) {
  if (focus_mode == OPTICS_FOCUS_MODE_CONTINUOUS) return &kContinuousFocus;
  if (focus_mode == OPTICS_FOCUS_MODE_INSTALLATION) return &kInstallationFocus;
  set_optics_error(error, OPTICS_ERROR_INTERNAL);
  return nullptr;
}

// A call whose "(b)" reply confirms it; a refusal gives `refused_code`.
static gboolean pixd_confirmed_call(guint32 channel, const gchar *interface, const gchar *method,
                                    GVariant *parameters, guint32 refused_code, GError **error) {
  VariantPtr reply(dbus_call_pixd(channel, "Focus", interface, method, parameters, error));
  if (*error != nullptr) return FALSE;
  gboolean done = FALSE;
  if (!optics::reply_boolean(reply.get(), &done, error)) return FALSE;
  if (!done) {
    set_optics_error(error, refused_code);
    return FALSE;
  }
  return TRUE;
}

// A focus position in a reply, which must lie on the normalised scale.
static gboolean read_focus_reply(GVariant *reply, gdouble *focus, GError **error) {
  gdouble value = 0;
  if (!optics::reply_double(reply, &value, error)) return FALSE;
  if (!optics::within(value, 0, 1)) {
    optics::set_unexpected_return(error, "Invalid focus: %f", value);
    return FALSE;
  }
  *focus = value;
  return TRUE;
}

gboolean dbus_pixd_autofocus_set_focus(guint32 channel, OpticsFocusMode focus_mode, gdouble focus,
                                       GError **error) {
  const FocusInterface *focus_if = focus_interface(focus_mode, error);
  if (focus_if == nullptr) return FALSE;
  return pixd_confirmed_call(channel, focus_if->name, focus_if->set_focus,
                             g_variant_new("(d)", focus), OPTICS_ERROR_SET_FOCUS, error);
}

gboolean dbus_pixd_autofocus_get_focus(guint32 channel, gdouble *focus, OpticsFocusMode focus_mode,
                                       GError **error) {
  const FocusInterface *focus_if = focus_interface(focus_mode, error);
  if (focus_if == nullptr) return FALSE;
  VariantPtr reply(
      dbus_call_pixd(channel, "Focus", focus_if->name, focus_if->get_focus, nullptr, error));
  if (*error != nullptr) return FALSE;
  return read_focus_reply(reply.get(), focus, error);
}

gboolean dbus_pixd_autofocus_set_focus_window(guint32 channel, OpticsFocusMode focus_mode,
                                              gdouble upper_left_x, gdouble upper_left_y,
                                              gdouble width, gdouble height, GError **error) {
  const FocusInterface *focus_if = focus_interface(focus_mode, error);
  if (focus_if == nullptr) return FALSE;
  return optics::pixd_exchange(channel, "Focus", focus_if->name, "SetFocusWindow",
                               g_variant_new("(dddd)", upper_left_x, upper_left_y, width, height),
                               error);
}

gboolean dbus_pixd_autofocus_get_focus_window(guint32 channel, OpticsFocusMode focus_mode,
                                              gdouble *upper_left_x, gdouble *upper_left_y,
                                              gdouble *width, gdouble *height, GError **error) {
  const FocusInterface *focus_if = focus_interface(focus_mode, error);
  if (focus_if == nullptr) return FALSE;
  VariantPtr value(dbus_get_property_pixd(channel, "Focus", focus_if->name, "FocusWindow", error));
  if (*error != nullptr) return FALSE;
  if (!optics::value_has_type(value.get(), G_VARIANT_TYPE("(dddd)"), error)) return FALSE;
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

gboolean dbus_pixd_autofocus_perform_search(guint32 channel, OpticsFocusMode focus_mode,
                                            GError **error) {
  const FocusInterface *focus_if = focus_interface(focus_mode, error);
  if (focus_if == nullptr) return FALSE;
  return optics::pixd_exchange(channel, "Focus", focus_if->name, focus_if->search, nullptr, error);
}

// ---- Continuous-autofocus settings ----

static constexpr gchar kContinuous[] = "com.vorn.ContinuousFocus";

// A GVariant boolean keeps only the low byte of a gboolean: normalise first.
static GVariant *switch_parameters(gboolean enabled) {
  return g_variant_new("(b)", enabled != FALSE);
}

gboolean dbus_pixd_autofocus_enable_continuous_autofocus(guint32 channel, gboolean enabled,
                                                         GError **error) {
  return optics::pixd_exchange(channel, "Focus", kContinuous, "SetEnabled",
                               switch_parameters(enabled), error);
}

gboolean dbus_pixd_autofocus_get_continuous_autofocus_enabled_status(guint32 channel,
                                                                     gboolean *enabled,
                                                                     GError **error) {
  VariantPtr value(dbus_get_property_pixd(channel, "Focus", kContinuous, "Enabled", error));
  if (*error != nullptr) return FALSE;
  if (!optics::value_has_type(value.get(), G_VARIANT_TYPE_BOOLEAN, error)) return FALSE;
  *enabled = g_variant_get_boolean(value.get());
  return TRUE;
}

gboolean dbus_pixd_autofocus_set_focus_near_limit(guint32 channel, gdouble near_limit,
                                                  GError **error) {
  return pixd_confirmed_call(channel, kContinuous, "SetLegacyFocusNearLimit",
                             g_variant_new("(d)", near_limit), OPTICS_ERROR_SET_FOCUS_NEAR_LIMIT,
                             error);
}

gboolean dbus_pixd_autofocus_set_focus_far_limit(guint32 channel, gdouble far_limit,
                                                 GError **error) {
  return pixd_confirmed_call(channel, kContinuous, "SetLegacyFocusFarLimit",
                             g_variant_new("(d)", far_limit), OPTICS_ERROR_SET_FOCUS_FAR_LIMIT,
                             error);
}

gboolean dbus_pixd_autofocus_set_dioptre(guint32 channel, gdouble dioptre, GError **error) {
  return pixd_confirmed_call(channel, kContinuous, "SetDioptre", g_variant_new("(d)", dioptre),
                             OPTICS_ERROR_SET_DIOPTRE, error);
}

gboolean dbus_pixd_autofocus_dioptre_to_focus(guint32 channel, gdouble dioptre, gdouble *focus_out,
                                              GError **error) {
  VariantPtr reply(dbus_call_pixd(channel, "Focus", kContinuous,
                                  "GetLegacyFocusPositionFromDioptre",
                                  g_variant_new("(d)", dioptre), error));
  if (*error != nullptr) return FALSE;
  return read_focus_reply(reply.get(), focus_out, error);
}

gboolean dbus_pixd_autofocus_set_dome_compensation(guint32 channel, gboolean enabled,
                                                   GError **error) {
  return optics::pixd_exchange(channel, "Focus", kContinuous, "SetDomeCompensationEnabled",
                               switch_parameters(enabled), error);
}

gboolean dbus_pixd_autofocus_set_assisted_autofocus(guint32 channel, gboolean enabled,
                                                    GError **error) {
  return optics::pixd_exchange(channel, "Focus", kContinuous, "SetAssistedAutoFocusEnabled",
                               switch_parameters(enabled), error);
}

// ---- Field of view ----

// The four angles, always in this order, as "GetMany" asks for them.
static const gchar *const fov_property_names[] = {"WideHorizontal", "WideVertical",
                                                  "TeleHorizontal", "TeleVertical", nullptr};
static const gchar *const fov_labels[] = {
    "Invalid wide horizontal fov", "Invalid wide vertical fov", "Invalid tele horizontal fov",
    "Invalid tele vertical fov"};
static constexpr gsize kFovAngles = G_N_ELEMENTS(fov_labels);

gboolean dbus_pixd_fov_get_fov_limits(guint32 channel, gdouble *wide_horizontal,
                                      gdouble *wide_vertical, gdouble *tele_horizontal,
                                      gdouble *tele_vertical, GError **error) {
  VariantPtr reply(
      dbus_call_pixd(channel, "FieldOfView", "com.vorn.ExtendedProperties", "GetMany",
                     g_variant_new("(s^as)", "com.vorn.FieldOfView", fov_property_names), error));
  if (*error != nullptr) return FALSE;
  VariantPtr dict = optics::reply_child(reply.get(), 0, G_VARIANT_TYPE_ANY, error);
  if (!dict) return FALSE;
  // The lookup below would be a GLib critical on any other dictionary type.
  if (!g_variant_is_of_type(dict.get(), G_VARIANT_TYPE("a{sd}")) &&
      !g_variant_is_of_type(dict.get(), G_VARIANT_TYPE("a{sv}"))) {
    set_optics_error(error, OPTICS_ERROR_INTERNAL);
    return FALSE;
  }
  VariantPtr values[kFovAngles];
  for (gsize i = 0; i < kFovAngles; i++)
    values[i].reset(
        g_variant_lookup_value(dict.get(), fov_property_names[i], G_VARIANT_TYPE_DOUBLE));
  for (const VariantPtr &value : values) {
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
