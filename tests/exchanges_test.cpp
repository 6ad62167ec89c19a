// SPDX-License-Identifier: LGPL-2.1-or-later
// Every public function that makes more than one exchange, with each of its
// exchanges failed in turn: FALSE, the failing exchange's code, out-values
// untouched, and nothing sent after the failure.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bus_fixture.h"
#include "members.h"

using namespace optics_test;
using optics_sim::Answer;
using optics_sim::Device;
using optics_sim::Match;

namespace {

constexpr double kSentinel = -7777.25;

// One exchange of a function, in the order it is made.
struct Exchange {
  const char *what;
  Match match;
  bool property;
  const char *wrong_type;  // a reply of another type that it must refuse; nullptr: reply unread
};

const Exchange kObjects{"GetManagedObjects", kManagedObjects, false, "(s)"};
const Exchange kZoomControl{"ControllableZoom", kControllableZoom, true, "s"};
const Exchange kFocusControl{"ControllableFocus", kControllableFocus, true, "s"};
const Exchange kFocusMode{"Introspect", kIntrospect, false, "(i)"};
const Exchange kMaximum{"MaxMagnification", kMaxMagnification, true, "s"};

// Out-values start as sentinels; `untouched` tells whether they still are.
struct Outcome {
  gboolean ok;
  bool untouched;
};

struct Row {
  const char *name;
  bool warm;  // discovery and the capability record cached before the call
  std::vector<Exchange> exchanges;
  std::function<Outcome(GError **)> call;
};

const std::vector<Exchange> kCold = {kObjects, kZoomControl, kFocusControl, kFocusMode};

std::vector<Exchange> cold_then(const Exchange &e) {
  std::vector<Exchange> all = kCold;
  all.push_back(e);
  return all;
}

Outcome one_double(gboolean (*f)(guint32, gdouble *, GError **), GError **e) {
  double v = kSentinel;
  const gboolean ok = f(0, &v, e);
  return {ok, v == kSentinel};
}

const std::vector<Row> &rows() {
  static const std::vector<Row> r = {
      {"optics_get_capabilities", false, kCold,
       [](GError **e) {
         OpticsCapabilities caps;
         memset(&caps, 0x5a, sizeof caps);
         const gboolean ok = optics_get_capabilities(0, &caps, e);
         return Outcome{
             ok, caps.zoom_supported == 0x5a5a5a5a && caps.autofocus_supported == 0x5a5a5a5a};
       }},
      {"optics_get_zoom_speed", false, cold_then({"GetZoomSpeed", kGetZoomSpeed, false, "(s)"}),
       [](GError **e) { return one_double(optics_get_zoom_speed, e); }},
      {"optics_get_focus", false,
       cold_then({"GetLegacyFocusPosition", kGetLegacyFocus, false, "(s)"}),
       [](GError **e) { return one_double(optics_get_focus, e); }},
      {"optics_set_zoom",
       true,
       {kMaximum, {"SetMagnification", kSetMagnification, false, nullptr}},
       [](GError **e) {
         return Outcome{optics_set_zoom(0, 0.5, e), true};
       }},
      {"optics_get_zoom",
       true,
       {kMaximum, {"GetMagnification", kGetMagnification, false, "(s)"}},
       [](GError **e) { return one_double(optics_get_zoom, e); }},
      {"optics_get_magnification_limits",
       true,
       {kMaximum},
       [](GError **e) {
         double lo = kSentinel, hi = kSentinel;
         const gboolean ok = optics_get_magnification_limits(0, &lo, &hi, e);
         return Outcome{ok, lo == kSentinel && hi == kSentinel};
       }},
      {"optics_enable_FBC",
       true,
       {{"FBCSupported", kFbcSupported, true, "s"},
        {"SetFBCEnabled", kSetFbc, false, nullptr},
        kMaximum},
       [](GError **e) {
         return Outcome{optics_enable_FBC(0, TRUE, e), true};
       }},
      {"optics_enable_continuous_autofocus",
       true,
       {{"SetEnabled", kSetEnabled, false, nullptr}, {"Search", kSearch, false, nullptr}},
       [](GError **e) {
         return Outcome{optics_enable_continuous_autofocus(0, TRUE, e), true};
       }},
      // The minimum's type is checked only once both are read (see drive_test).
      {"optics_get_uncompensated_margin_dioptre_limits",
       true,
       {{"MinMarginDioptre", kMinMargin, true, nullptr},
        {"MaxMarginDioptre", kMaxMargin, true, "s"}},
       [](GError **e) {
         double lo = kSentinel, hi = kSentinel;
         const gboolean ok = optics_get_uncompensated_margin_dioptre_limits(0, &lo, &hi, e);
         return Outcome{ok, lo == kSentinel && hi == kSentinel};
       }},
  };
  return r;
}

enum class Fault { DBusError, WrongType };

struct Case {
  size_t row;
  size_t exchange;
  Fault fault;
};

void PrintTo(const Case &c, std::ostream *os) {
  *os << rows()[c.row].name << " exchange " << c.exchange;
}

std::vector<Case> cases() {
  std::vector<Case> all;
  for (size_t r = 0; r < rows().size(); r++)
    for (size_t x = 0; x < rows()[r].exchanges.size(); x++) {
      all.push_back({r, x, Fault::DBusError});
      if (rows()[r].exchanges[x].wrong_type != nullptr) all.push_back({r, x, Fault::WrongType});
    }
  return all;
}

std::string case_name(const ::testing::TestParamInfo<Case> &info) {
  const Case &c = info.param;
  return std::string(rows()[c.row].name) + "_" + rows()[c.row].exchanges[c.exchange].what + "_" +
         (c.fault == Fault::DBusError ? "Error" : "WrongType");
}

Answer wrong(const Exchange &e) {
  GVariant *v = g_variant_new_parsed(e.property               ? "'not this'"
                                     : e.wrong_type[1] == 'i' ? "(7,)"
                                                              : "('not this',)");
  return e.property ? Answer::value(v) : Answer::reply(v);
}

class ExchangeFailureTest : public BusTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ExchangeFailureTest, StopsAtTheFailedExchange) {
  const Case &c = GetParam();
  const Row &row = rows()[c.row];
  const Exchange &failed = row.exchanges[c.exchange];
  start_sim(Device::with_units(2));
  if (row.warm) {
    ErrorSlot err;
    OpticsCapabilities caps;
    ASSERT_TRUE(optics_get_capabilities(0, &caps, &err));
  }
  sim().clear_log();
  sim().script(
      failed.match,
      {c.fault == Fault::DBusError ? Answer::error("com.vorn.Error.Busy", "busy") : wrong(failed)});
  ErrorSlot err;
  const Outcome o = row.call(&err);
  EXPECT_FALSE(o.ok);
  EXPECT_TRUE(o.untouched);
  if (c.fault == Fault::DBusError)
    EXPECT_TRUE(IsOpticsError(
        err.get(), OPTICS_ERROR_DBUS_CALL, "Error when making dbus call: GDBus.Error:com.vorn.Error.Busy: busy"));
  else
    EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_INTERNAL, "Unspecified internal error"));
  // The exchanges before the failed one, in order, and nothing after it.
  const auto calls = sim().calls();
  ASSERT_EQ(calls.size(), c.exchange + 1);
  for (size_t i = 0; i <= c.exchange; i++)
    EXPECT_TRUE(row.exchanges[i].match.matches(calls[i]))
        << "exchange " << i << ": " << calls[i].member;
}

INSTANTIATE_TEST_SUITE_P(EachInTurn, ExchangeFailureTest, ::testing::ValuesIn(cases()), case_name);

}  // namespace
