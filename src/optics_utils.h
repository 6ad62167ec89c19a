// The checks every public function begins with: the common check and the
// capability gates. They stand on the discovery and capability bindings.
#ifndef OPTICS_UTILS_H
#define OPTICS_UTILS_H

#include "optics.h"

G_BEGIN_DECLS

OPTICS_API gboolean optics_utils_validate_common_input(guint32 optics_index, GError **error);
OPTICS_API gboolean optics_utils_is_zoom_supported(guint32 optics_index, GError **error);
OPTICS_API gboolean optics_utils_is_focus_supported(guint32 optics_index, GError **error);
OPTICS_API OpticsFocusMode optics_utils_get_supported_focus_mode(guint32 optics_index,
                                                                 GError **error);

G_END_DECLS

#endif  // OPTICS_UTILS_H
