// SPDX-License-Identifier: LGPL-2.1-or-later
// The pure value validators: functions of their arguments alone, used by the
// checks and by the bindings alike, so declared beneath both. Defined with
// the checks, in optics_utils.cpp, and declared once, in optics/validators.h.
#ifndef OPTICS_VALIDATORS_H
#define OPTICS_VALIDATORS_H

#include "optics/validators.h"

#ifdef __cplusplus
namespace optics {

// Inclusive bounds; a NaN lies in no range.
inline bool within(gdouble value, gdouble low, gdouble high) {
  return value >= low && value <= high;
}

}  // namespace optics
#endif

#endif  // OPTICS_VALIDATORS_H
