// SPDX-License-Identifier: LGPL-2.1-or-later
// The enumerations that cross the bus as text: value <-> name. Beside the
// bindings, which send and read the names; it calls no layer. All of it is
// exported: declared once, in optics/enumerations.h.
#ifndef OPTICS_ENUM_UTILS_H
#define OPTICS_ENUM_UTILS_H

#include "optics/enumerations.h"

#endif  // OPTICS_ENUM_UTILS_H
