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
  if (g_strrstr(xml, "com.vorn.ContinuousFocus") != nullptr)
    return OPTICS_FOCUS_MODE_CONTINUOUS;
  if (g_strrstr(xml, "com.vorn.InstallationFocus") != nullptr)
    return OPTICS_FOCUS_MODE_INSTALLATION;
  return OPTICS_FOCUS_MODE_NONE;
}

// ---- Focus position, window and search ----


// ---- Continuous-autofocus settings ----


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
