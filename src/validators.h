// The pure value validators: functions of their arguments alone, used by the
// checks and by the bindings alike, so declared beneath both. Defined with
// the checks, in optics_utils.cpp.
#ifndef OPTICS_VALIDATORS_H
#define OPTICS_VALIDATORS_H

#include "optics.h"

G_BEGIN_DECLS

OPTICS_API gboolean optics_utils_validate_focus_window(gdouble upper_left_x, gdouble upper_left_y,
                                                       gdouble width, gdouble height);
OPTICS_API gboolean optics_utils_validate_dioptre(gdouble dioptre);
OPTICS_API gboolean optics_utils_validate_fov(gdouble angle);
OPTICS_API gboolean optics_utils_validate_autofocus_limit(gdouble limit);

G_END_DECLS

#ifdef __cplusplus
namespace optics {

// Inclusive bounds; a NaN lies in no range.
inline bool within(gdouble value, gdouble low, gdouble high) {
  return value >= low && value <= high;
}

}  // namespace optics
#endif

#endif  // OPTICS_VALIDATORS_H
