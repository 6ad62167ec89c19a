// SPDX-License-Identifier: LGPL-2.1-or-later
#include "numbers.h"

#include <charconv>

namespace opticsctl {

std::string number_text(double v) {
  // Without a format or a precision, to_chars writes the shortest text that
  // reads back as `v`, independent of the locale.
  char buf[32];
  const std::to_chars_result end = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, end.ptr);
}

std::string json_number(double v) {
  std::string text = number_text(v);
  if (text.find_first_of(".en") == std::string::npos) text += ".0";
  return text;
}

}  // namespace opticsctl
