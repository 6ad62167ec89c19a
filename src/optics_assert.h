// SPDX-License-Identifier: LGPL-2.1-or-later
// Programming errors of a caller (a NULL out-pointer, an error location that
// is NULL or already set) abort through GLib's assertion facility, naming the
// unit, the plain function name and the expression as a C caller reads it.
// Beneath every layer, so that each may assert.
#ifndef OPTICS_ASSERT_H
#define OPTICS_ASSERT_H

#include <glib.h>

#define OPTICS_ASSERT(expr) OPTICS_ASSERT_TEXT(__func__, expr, #expr)

// The same, naming the exported function `function` whose check this is (an
// operation written once for both drivers asserts for the function it serves).
#define OPTICS_ASSERT_AS(function, expr) OPTICS_ASSERT_TEXT(function, expr, #expr)

// Stringified where the caller wrote it, so NULL reads as NULL.
#define OPTICS_ASSERT_TEXT(function, expr, text)                                  \
  do {                                                                            \
    if (G_LIKELY(expr)) {                                                         \
    } else {                                                                      \
      g_assertion_message_expr(nullptr, __FILE_NAME__, __LINE__, function, text); \
    }                                                                             \
  } while (0)

// What every exported function that takes an error location demands of it.
#define OPTICS_ASSERT_ERROR_LOCATION(error) OPTICS_ASSERT(error != NULL && *error == NULL)

#endif  // OPTICS_ASSERT_H
