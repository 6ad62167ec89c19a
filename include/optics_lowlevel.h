/* liboptics: the exported lower layers (error helpers, D-Bus call layer,
 * unit discovery, checks and daemon bindings). Most programs need only
 * optics.h. */
#ifndef OPTICS_LOWLEVEL_H
#define OPTICS_LOWLEVEL_H

#include <gio/gio.h>

#include "optics.h"

G_BEGIN_DECLS

/* Error domain */
OPTICS_API void set_optics_error(GError **error, guint32 code);
OPTICS_API void set_detailed_optics_error(GError **error, guint32 code,
                                          const gchar *detail);

/* D-Bus call layer. Parameters are taken over on every path; replies and
 * property values are new references owned by the caller. */
OPTICS_API GVariant *dbus_call_opticsd(guint32 optics_index,
                                       const gchar *interface,
                                       const gchar *method,
                                       GVariant *parameters, GError **error);
OPTICS_API GVariant *dbus_call_pixd(guint32 channel, const gchar *object,
                                    const gchar *interface,
                                    const gchar *method, GVariant *parameters,
                                    GError **error);
OPTICS_API GVariant *dbus_get_property_opticsd(guint32 optics_index,
                                               const gchar *interface,
                                               const gchar *property,
                                               GError **error);
OPTICS_API GVariant *dbus_get_property_pixd(guint32 channel,
                                            const gchar *object,
                                            const gchar *interface,
                                            const gchar *property,
                                            GError **error);
OPTICS_API GVariant *dbus_set_property_pixd(guint32 channel,
                                            const gchar *object,
                                            const gchar *interface,
                                            const gchar *property,
                                            GVariant *value, GError **error);

/* Unit discovery and capabilities */
OPTICS_API extern OpticsCapabilities **capabilities_list;

OPTICS_API gint32 dbus_opticsd_optics_get_nbr_of_optics(GError **error);
OPTICS_API gboolean dbus_opticsd_optics_get_capabilities(
    guint32 optics_index, OpticsCapabilities *capabilities, GError **error);
OPTICS_API gboolean dbus_opticsd_zoom_is_zoom_controllable(guint32 optics_index,
                                                           GError **error);
OPTICS_API gboolean dbus_opticsd_focus_is_focus_controllable(
    guint32 optics_index, GError **error);
OPTICS_API OpticsFocusMode dbus_pixd_autofocus_get_focus_mode(guint32 channel,
                                                              GError **error);

/* Common checks, gates and validators */
OPTICS_API gboolean optics_utils_validate_common_input(guint32 optics_index,
                                                       GError **error);
OPTICS_API gboolean optics_utils_is_zoom_supported(guint32 optics_index,
                                                   GError **error);
OPTICS_API gboolean optics_utils_is_focus_supported(guint32 optics_index,
                                                    GError **error);
OPTICS_API OpticsFocusMode optics_utils_get_supported_focus_mode(
    guint32 optics_index, GError **error);
OPTICS_API gboolean optics_utils_validate_focus_window(gdouble upper_left_x,
                                                       gdouble upper_left_y,
                                                       gdouble width,
                                                       gdouble height);
OPTICS_API gboolean optics_utils_validate_dioptre(gdouble dioptre);
OPTICS_API gboolean optics_utils_validate_fov(gdouble angle);
OPTICS_API gboolean optics_utils_validate_autofocus_limit(gdouble limit);

G_END_DECLS

#endif /* OPTICS_LOWLEVEL_H */
