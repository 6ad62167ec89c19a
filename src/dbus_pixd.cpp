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


}  // extern "C"
