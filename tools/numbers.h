// SPDX-License-Identifier: LGPL-2.1-or-later
// Doubles as people and JSON readers read them back.
#ifndef OPTICSCTL_NUMBERS_H
#define OPTICSCTL_NUMBERS_H

#include <string>

namespace opticsctl {

// A double as text: the shortest form that reads back as the same double
// (3.4, 0.1, 1e-05, -0).
std::string number_text(double v);
// The same as a JSON number: a ".0" keeps an integral value a double, and
// the sign of zero, for every reader (10.0, -0.0).
std::string json_number(double v);

}  // namespace opticsctl

#endif  // OPTICSCTL_NUMBERS_H
