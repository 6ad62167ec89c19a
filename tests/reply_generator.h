// SPDX-License-Identifier: LGPL-2.1-or-later
// Seeded generator of D-Bus replies of every shape, for driving the library
// with whatever a daemon might send.
#ifndef OPTICS_TESTS_REPLY_GENERATOR_H
#define OPTICS_TESTS_REPLY_GENERATOR_H

#include <glib.h>

#include <string>

#include "glib_owners.h"
#include "simulator.h"

namespace optics_test {

class ReplyGenerator {
 public:
  explicit ReplyGenerator(guint32 seed) : rand_(g_rand_new_with_seed(seed)) {}

  // One answer: mostly reply bodies of random shape, sometimes a property
  // value, sometimes a D-Bus error (a lost request among them).
  optics_sim::Answer answer();
  // A reply body: a tuple of zero to four random values.
  GVariant *body(int depth = 0);
  // One random value of a random type.
  GVariant *value(int depth);
  double extreme_double();
  std::string text();
  guint32 below(guint32 n) { return g_rand_int_range(rand_.get(), 0, static_cast<gint32>(n)); }
  bool chance(double p) { return g_rand_double(rand_.get()) < p; }

 private:
  GVariant *dictionary(int depth);
  optics::Owned<GRand> rand_;
};

}  // namespace optics_test

#endif
