// SPDX-License-Identifier: LGPL-2.1-or-later
// The checks every public function begins with: the common check and the
// capability gates. They stand on the discovery and capability bindings.
// All of it is exported: declared once, in optics/checks.h.
#ifndef OPTICS_UTILS_H
#define OPTICS_UTILS_H

#include "op.h"
#include "optics/checks.h"

namespace optics::co {

// The checks of optics/checks.h as operations, for both drivers.
Op<gboolean> utils_validate_common_input(guint32 unit, GError **error);
Op<gboolean> utils_is_zoom_supported(guint32 unit, GError **error);
Op<gboolean> utils_is_focus_supported(guint32 unit, GError **error);
// The unit's focus mode, or NONE with the error set.
Op<OpticsFocusMode> utils_get_supported_focus_mode(guint32 unit, GError **error);

}  // namespace optics::co

#endif  // OPTICS_UTILS_H
