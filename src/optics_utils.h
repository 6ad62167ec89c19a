// The checks every public function begins with: the common check and the
// capability gates. They stand on the discovery and capability bindings.
// All of it is exported: declared once, in optics/checks.h.
#ifndef OPTICS_UTILS_H
#define OPTICS_UTILS_H

#include "optics/checks.h"

#endif  // OPTICS_UTILS_H
