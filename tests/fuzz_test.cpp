// SPDX-License-Identifier: LGPL-2.1-or-later
// Every binding and public function against generated replies of any shape:
// no abort, no GLib warning, FALSE only with an error of ours, TRUE only with
// out-values inside their contract, out-values untouched on FALSE.
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bus_fixture.h"
#include "glib_owners.h"
#include "members.h"
#include "public_calls.h"
#include "reply_generator.h"

using namespace optics_test;
using optics_sim::Answer;
using optics_sim::Device;
using optics_sim::FocusKind;
using optics_sim::Match;

namespace {

using namespace public_calls_detail;

using Target = std::function<PublicOutcome(guint32 unit, GError **error)>;

// The targets, by name: the lower layers' functions that the public ones
// stand on, then every public function. Each call runs against whatever the
// generator scripted.
std::vector<std::pair<const char *, Target>> targets() {
  // The fuzz loop picks a target by its index here, so adding, removing or moving an entry changes
  // which calls a given seed makes.
  std::vector<std::pair<const char *, Target>> t;
  auto add = [&](const char *name, Target f) { t.emplace_back(name, std::move(f)); };

  add("dbus_get_property_opticsd", [](guint32 u, GError **e) {
    optics::Owned<GVariant> v(
        dbus_get_property_opticsd(u, "com.vorn.Zoom1", "MaxMagnification", e));
    return none(v != nullptr);
  });
  add("dbus_call_pixd", [](guint32 u, GError **e) {
    optics::Owned<GVariant> v(dbus_call_pixd(u, "Focus", "com.vorn.ContinuousFocus", "SetDioptre",
                                             g_variant_new("(d)", 1.5), e));
    return none(v != nullptr);
  });
  add("dbus_opticsd_zoom_is_zoom_controllable",
      [](guint32 u, GError **e) { return answer(dbus_opticsd_zoom_is_zoom_controllable(u, e)); });
  add("dbus_opticsd_focus_is_focus_controllable",
      [](guint32 u, GError **e) { return answer(dbus_opticsd_focus_is_focus_controllable(u, e)); });
  add("dbus_pixd_autofocus_get_focus_mode", [](guint32 u, GError **e) {
    OpticsFocusMode m = dbus_pixd_autofocus_get_focus_mode(u, e);
    PublicOutcome o = answer(m != OPTICS_FOCUS_MODE_NONE);
    // Any value but NONE counts as success above, so a number outside the enum would pass as a
    // mode without this check.
    o.in_range = m >= OPTICS_FOCUS_MODE_NONE && m <= OPTICS_FOCUS_MODE_INSTALLATION;
    return o;
  });
  add("dbus_opticsd_optics_get_capabilities", [](guint32 u, GError **e) {
    return capabilities(
        [&](OpticsCapabilities *c) { return dbus_opticsd_optics_get_capabilities(u, c, e); });
  });
  add("dbus_opticsd_zoom_update_magnification_limits", [](guint32 u, GError **e) {
    return doubles(
        [&](double *v) {
          return dbus_opticsd_zoom_update_magnification_limits(u, &v[0], &v[1], e);
        },
        magnification_limits);
  });
  add("dbus_opticsd_zoom_get_magnification", [](guint32 u, GError **e) {
    // A NaN fails both comparisons, so it is out of range just like -0.5 or 1000.5, while 0 and
    // 1000 themselves are accepted.
    return doubles([&](double *v) { return dbus_opticsd_zoom_get_magnification(u, v, e); },
                   [](double *v) { return v[0] >= 0.0 && v[0] <= 1000.0; });
  });
  add("dbus_opticsd_focus_get_FBC_supported",
      [](guint32 u, GError **e) { return answer(dbus_opticsd_focus_get_FBC_supported(u, e)); });
  // Every public function, with the arguments it accepts.
  for (const PublicCall &c : public_calls())
    add(c.name, [&c](guint32 u, GError **e) { return c.call(u, Args::Valid, e); });
  // The entries added last hold references to the elements of public_calls(), so those elements
  // have to outlive the returned list.
  return t;
}

// Unset and empty both give the fallback. Otherwise the leading decimal digits count: "12x" gives
// 12, and text that starts with no digit gives 0, which as an iteration count means no calls at
// all.
guint32 env_number(const char *name, guint32 fallback) {
  const char *v = g_getenv(name);
  return v && *v ? static_cast<guint32>(strtoul(v, nullptr, 10)) : fallback;
}

class FuzzTest : public BusTest {};

TEST_F(FuzzTest, GeneratedRepliesNeverBreakTheContract) {
  Device d = Device::with_units(2);
  d.units[1].focus = FocusKind::Installation;
  start_sim(d);
  // Warm the caches the gates rest on, so the generated replies reach the bindings.
  for (guint32 u = 0; u < 2; u++) {
    ErrorSlot err;
    OpticsCapabilities caps;
    ASSERT_TRUE(optics_get_capabilities(u, &caps, &err));
    double lo, hi;
    ASSERT_TRUE(optics_get_magnification_limits(u, &lo, &hi, &err));
  }

  const guint32 seed = env_number("OPTICS_FUZZ_SEED", g_random_int());
  const guint32 iterations = env_number("OPTICS_FUZZ_ITERATIONS", 20000);
  printf("fuzz seed %u, %u calls (OPTICS_FUZZ_SEED=%u reproduces this run)\n", seed, iterations,
         seed);
  ReplyGenerator gen(seed);
  const auto all = targets();
  // Drops the calls made while warming the caches, so the first addition to `answered` below is
  // zero.
  sim().clear_log();
  guint64 replies = 0, answered = 0, successes = 0;
  int findings = 0;
  for (guint32 i = 0; i < iterations && findings < 20; i++) {
    // The draws come in a fixed order, target, unit, then three answers, and a seed reproduces a
    // run only while that order stands.
    const auto &target = all[gen.below(static_cast<guint32>(all.size()))];
    const guint32 unit = gen.below(2);
    std::vector<Answer> answers;
    for (int k = 0; k < 3; k++) answers.push_back(gen.answer());
    // Counted before the vector is moved into the script. With the default 20000 iterations and no
    // early stop this reaches 60000.
    replies += answers.size();
    answered += sim().count(Match{});  // the calls the previous target made
    sim().clear_log();
    // A target may make fewer than three calls, and the answers it left over must not reach the
    // next target.
    sim().clear_scripts();
    sim().script(Match{}, std::move(answers));

    ErrorSlot slot;
    PublicOutcome o = target.second(unit, &slot);
    GError *error = slot.get();
    std::string where = std::string(target.first) + " unit " + std::to_string(unit) + " call " +
                        std::to_string(i) + " seed " + std::to_string(seed);
    bool bad = false;
    successes += o.ok ? 1 : 0;
    // A success must come without an error. A failure needs one, unless the outcome is marked as a
    // FALSE that is itself the answer, such as "not controllable".
    if (o.ok) {
      bad |= error != nullptr || !o.in_range;
    } else {
      bad |= !o.untouched;
      bad |= !o.answer_not_success && error == nullptr;
    }
    // Checked for both results. The two codes are the ends of the accepted range, so a new code
    // beyond either end counts as a finding until its bound here moves.
    if (error != nullptr)
      bad |= error->domain != OPTICS_ERROR || error->code < OPTICS_ERROR_DBUS_CONNECTION ||
             error->code > OPTICS_ERROR_SET_FOCUS_FAR_LIMIT;
    if (bad) {
      // ADD_FAILURE does not end the test, so the loop collects up to 20 findings before its
      // condition stops it.
      findings++;
      ADD_FAILURE() << where << ": result " << o.ok << ", untouched " << o.untouched
                    << ", in range " << o.in_range << ", error "
                    << (error ? error->message : "(none)");
    }
  }
  // The loop counts a target's calls at the start of the next round, so those of the last target
  // are still to be added.
  answered += sim().count(Match{});
  printf(
      "%llu replies generated, %llu of them answered a call, %llu calls succeeded, %d findings\n",
      static_cast<unsigned long long>(replies), static_cast<unsigned long long>(answered),
      static_cast<unsigned long long>(successes), findings);
}

TEST_F(FuzzTest, DiscoveryTakesAnyObjectManagerReply) {
  start_sim(Device::with_units(2));
  const guint32 seed = env_number("OPTICS_FUZZ_SEED", g_random_int());
  printf("fuzz seed %u\n", seed);
  ReplyGenerator gen(seed);
  const Match objects = kManagedObjects;
  for (int i = 0; i < 500; i++) {
    // Each try sees only its own generated reply; the loop repeats discovery until one of the
    // replies is accepted as a count.
    sim().clear_scripts();
    sim().script(objects, {gen.answer()});
    ErrorSlot slot;
    gint32 n = dbus_opticsd_optics_get_nbr_of_optics(&slot);
    GError *error = slot.get();
    // Zero is a valid count, so only a negative result is a failure.
    if (n >= 0) {
      EXPECT_EQ(error, nullptr);
      EXPECT_LE(n, 4);
      break;  // the count is fixed from now on
    }
    // Fatal, because the next checks read through the pointer.
    ASSERT_NE(error, nullptr) << "seed " << seed << " call " << i;
    EXPECT_EQ(error->domain, OPTICS_ERROR);
    EXPECT_TRUE(error->code == OPTICS_ERROR_DBUS_CALL || error->code == OPTICS_ERROR_INTERNAL)
        << error->message;
  }
}

}  // namespace
