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

// Exactly representable in binary, so the rows can compare with == and see whether a call stored
// something else.
constexpr double kSentinel = -7777.25;

// One exchange of a function, in the order it is made.
struct Exchange {
  const char *what;
  Match match;
  // Tells wrong() how to pack the bad answer: as a property's value or as a method's reply.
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
  // Rows whose function has no out-values report `untouched` as true, which makes that check pass
  // trivially for them.
  gboolean ok;
  bool untouched;
};

struct Row {
  // Becomes part of the generated test names, so it has to stay a plain identifier.
  const char *name;
  bool warm;  // discovery and the capability record cached before the call
  // The full list of traffic expected on success. Both tests compare the simulator's log with it
  // by position, so a changed order in the library must be repeated here.
  std::vector<Exchange> exchanges;
  std::function<Outcome(GError **)> call;
  // The same call through its asynchronous pair, where a row has one.
  std::function<Outcome(GError **)> call_async = nullptr;
};

// An asynchronous pair run to its end on a context of its own: started,
// waited for (with a generous cap, so a call that never ends fails the test),
// finished.
Outcome run_pair(const std::function<void(GAsyncReadyCallback, gpointer)> &start,
                 const std::function<Outcome(GAsyncResult *)> &finish) {
  // GIO delivers an asynchronous result to the context that was thread-default when the call
  // started. The push must therefore come before start(), or the loop below would iterate a
  // context where nothing arrives.
  optics::Owned<GMainContext> context(g_main_context_new());
  g_main_context_push_thread_default(context.get());
  optics::Owned<GAsyncResult> result;
  start(
      [](GObject *, GAsyncResult *r, gpointer data) {
        // The result is only guaranteed to live during the callback, so a reference is taken here
        // and finish() runs later, once the loop has ended.
        static_cast<optics::Owned<GAsyncResult> *>(data)->reset(G_ASYNC_RESULT(g_object_ref(r)));
      },
      &result);
  bool gave_up = false;
  // Iterating with TRUE blocks until a source is ready, so this timer is also what wakes the loop
  // when the call never completes.
  optics::Owned<GSource> cap(g_timeout_source_new_seconds(60));
  g_source_set_callback(
      cap.get(),
      [](gpointer flag) -> gboolean {
        *static_cast<bool *>(flag) = true;
        // One shot is enough: the flag ends the loop.
        return G_SOURCE_REMOVE;
      },
      &gave_up, nullptr);
  // Attached to the private context because the default main context is not iterated here; a timer
  // placed there would never fire.
  g_source_attach(cap.get(), context.get());
  while (!result && !gave_up) g_main_context_iteration(context.get(), TRUE);
  // Dropping the Owned reference would not detach the source from its context. Destroying it
  // removes the timer, whose callback data points at a local variable of this function.
  g_source_destroy(cap.get());
  // The starting value looks like a proper failure with untouched out-values, so a call that never
  // ended has to be reported through ADD_FAILURE as well.
  Outcome o{FALSE, true};
  if (result) o = finish(result.get());
  else ADD_FAILURE() << "the call did not end";
  // Pairs with the push above and has to happen on the same thread, while this context is still
  // the innermost one.
  g_main_context_pop_thread_default(context.get());
  return o;
}

// What a first call for a unit sends when nothing is cached: discovery, both control properties,
// then the focus mode. Rows with `warm` false start with these four.
const std::vector<Exchange> kCold = {kObjects, kZoomControl, kFocusControl, kFocusMode};

// Works on a copy, leaving kCold as it is. With GetZoomSpeed appended the row has five exchanges,
// and the function's own one is index 4.
std::vector<Exchange> cold_then(const Exchange &e) {
  std::vector<Exchange> all = kCold;
  all.push_back(e);
  return all;
}

// Shared by the getters with a single double as out-value. It asks for unit 0, and a stored
// result, even 0, differs from the sentinel.
Outcome one_double(gboolean (*f)(guint32, gdouble *, GError **), GError **e) {
  double v = kSentinel;
  const gboolean ok = f(0, &v, e);
  return {ok, v == kSentinel};
}

// Built once on first use and handed out by reference, so the cases can name a row and an exchange
// by index instead of copying them.
const std::vector<Row> &rows() {
  static const std::vector<Row> r = {
      {"optics_get_capabilities", false, kCold,
       [](GError **e) {
         OpticsCapabilities caps;
         // Filling with 0x5a bytes turns each 32-bit gboolean into 0x5a5a5a5a, which is neither
         // TRUE nor FALSE. Storing either value would therefore show.
         memset(&caps, 0x5a, sizeof caps);
         const gboolean ok = optics_get_capabilities(0, &caps, e);
         return Outcome{
             ok, caps.zoom_supported == 0x5a5a5a5a && caps.autofocus_supported == 0x5a5a5a5a};
       },
       [](GError **e) {
         return run_pair(
             [](GAsyncReadyCallback cb, gpointer d) {
               optics_get_capabilities_async(0, nullptr, cb, d);
             },
             [e](GAsyncResult *r) {
               // The asynchronous form delivers its out-values in the finish function, so the
               // record is prepared here and not before the start.
               OpticsCapabilities caps;
               memset(&caps, 0x5a, sizeof caps);
               const gboolean ok = optics_get_capabilities_finish(r, &caps, e);
               return Outcome{ok, caps.zoom_supported == 0x5a5a5a5a &&
                                      caps.autofocus_supported == 0x5a5a5a5a};
             });
       }},
      {"optics_get_zoom_speed", false, cold_then({"GetZoomSpeed", kGetZoomSpeed, false, "(s)"}),
       [](GError **e) { return one_double(optics_get_zoom_speed, e); }},
      {"optics_get_focus", false,
       cold_then({"GetLegacyFocusPosition", kGetLegacyFocus, false, "(s)"}),
       [](GError **e) { return one_double(optics_get_focus, e); },
       [](GError **e) {
         return run_pair(
             [](GAsyncReadyCallback cb, gpointer d) { optics_get_focus_async(0, nullptr, cb, d); },
             [e](GAsyncResult *r) {
               double v = kSentinel;
               const gboolean ok = optics_get_focus_finish(r, &v, e);
               return Outcome{ok, v == kSentinel};
             });
       }},
      {"optics_set_zoom",
       true,
       {kMaximum, {"SetMagnification", kSetMagnification, false, nullptr}},
       [](GError **e) {
         // No out-value to watch, hence the constant true. The maximum comes first because the
         // zoom position is mapped onto it before SetMagnification is sent.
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
         // Both limits are watched, since a failed read of the maximum must not leave the lower
         // one filled in alone.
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
         // The refresh of the maximum is part of the call: if only that third exchange fails, the
         // function still returns FALSE although the switch was already sent.
         return Outcome{optics_enable_FBC(0, TRUE, e), true};
       }},
      {"optics_enable_continuous_autofocus",
       true,
       {{"SetEnabled", kSetEnabled, false, nullptr}, {"Search", kSearch, false, nullptr}},
       [](GError **e) {
         // Enabling takes two exchanges, and a failed Search makes the whole call fail even though
         // SetEnabled went through.
         return Outcome{optics_enable_continuous_autofocus(0, TRUE, e), true};
       },
       [](GError **e) {
         return run_pair(
             [](GAsyncReadyCallback cb, gpointer d) {
               optics_enable_continuous_autofocus_async(0, TRUE, nullptr, cb, d);
             },
             [e](GAsyncResult *r) {
               return Outcome{optics_enable_continuous_autofocus_finish(r, e), true};
             });
       }},
      // The minimum's type is checked only once both are read (see drive_test).
      {"optics_get_uncompensated_margin_dioptre_limits",
       true,
       {{"MinMarginDioptre", kMinMargin, true, nullptr},
        {"MaxMarginDioptre", kMaxMargin, true, "s"}},
       [](GError **e) {
         // A mistyped minimum would leave two calls in the log where the test expects exchange +
         // 1, that is one. Its null wrong_type keeps that case from being generated.
         double lo = kSentinel, hi = kSentinel;
         const gboolean ok = optics_get_uncompensated_margin_dioptre_limits(0, &lo, &hi, e);
         return Outcome{ok, lo == kSentinel && hi == kSentinel};
       }},
  };
  return r;
}

enum class Fault { DBusError, WrongType };

struct Case {
  // Index into rows(); the next field indexes that row's exchanges.
  size_t row;
  size_t exchange;
  Fault fault;
};

// GoogleTest finds this by argument-dependent lookup and prints it for a failing parameter in
// place of the raw bytes.
void PrintTo(const Case &c, std::ostream *os) {
  *os << rows()[c.row].name << " exchange " << c.exchange;
}

// One case per exchange for a D-Bus error, plus one for a wrong type where the reply is read.
// optics_set_zoom gives three: two for MaxMagnification and one for SetMagnification.
std::vector<Case> cases() {
  std::vector<Case> all;
  for (size_t r = 0; r < rows().size(); r++)
    for (size_t x = 0; x < rows()[r].exchanges.size(); x++) {
      all.push_back({r, x, Fault::DBusError});
      if (rows()[r].exchanges[x].wrong_type != nullptr) all.push_back({r, x, Fault::WrongType});
    }
  return all;
}

// GoogleTest needs unique names made of letters, digits and underscores. Row, exchange and fault
// together give that, as in optics_get_capabilities_Introspect_WrongType.
std::string case_name(const ::testing::TestParamInfo<Case> &info) {
  const Case &c = info.param;
  return std::string(rows()[c.row].name) + "_" + rows()[c.row].exchanges[c.exchange].what + "_" +
         (c.fault == Fault::DBusError ? "Error" : "WrongType");
}

// For a method, wrong_type is dereferenced, so it must not be null; cases() sees to that. Its
// second character picks the reply: "(i)" gives the one-element tuple (7,), and "(s)" gives a
// tuple with a string.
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
  // Filling the cache first makes the log below begin with the row's own exchanges instead of
  // discovery.
  if (row.warm) {
    ErrorSlot err;
    OpticsCapabilities caps;
    ASSERT_TRUE(optics_get_capabilities(0, &caps, &err));
  }
  // Removes the warming calls, so that position i in the log matches exchange i of the row.
  sim().clear_log();
  // Scripted only after warming, so the fault is still unused when the call under test begins.
  // Exchanges without a script get the simulated device's normal answer.
  sim().script(
      failed.match,
      {c.fault == Fault::DBusError ? Answer::error("com.vorn.Error.Busy", "busy") : wrong(failed)});
  ErrorSlot err;
  // Only the blocking form runs here; call_async is exercised by LostRequestTest.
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
  // The index counts from zero: a failure at exchange 2 means three calls. Being an ASSERT, it
  // also keeps the loop below from reading past the log.
  ASSERT_EQ(calls.size(), c.exchange + 1);
  for (size_t i = 0; i <= c.exchange; i++)
    EXPECT_TRUE(row.exchanges[i].match.matches(calls[i]))
        << "exchange " << i << ": " << calls[i].member;
}

INSTANTIATE_TEST_SUITE_P(EachInTurn, ExchangeFailureTest, ::testing::ValuesIn(cases()), case_name);

// An image daemon's exchange that loses the request once is sent again, the
// same, and the call goes on to succeed: through the blocking function and
// through its asynchronous pair alike.
bool on_image_daemon(const Exchange &e) {
  // Decided by interface alone; the member name plays no part.
  return e.match.interface == "org.freedesktop.DBus.Introspectable" ||
         e.match.interface == "com.vorn.ContinuousFocus";
}

struct LostCase {
  size_t row;
  size_t exchange;
  bool async;
};

void PrintTo(const LostCase &c, std::ostream *os) {
  *os << rows()[c.row].name << " exchange " << c.exchange << (c.async ? " async" : "");
}

// A row without call_async is skipped for the blocking form too, so the Introspect of
// optics_get_zoom_speed gives no case here. Each exchange that qualifies gives two.
std::vector<LostCase> lost_cases() {
  std::vector<LostCase> all;
  for (size_t r = 0; r < rows().size(); r++)
    for (size_t x = 0; x < rows()[r].exchanges.size(); x++)
      if (on_image_daemon(rows()[r].exchanges[x]) && rows()[r].call_async)
        for (bool async : {false, true}) all.push_back({r, x, async});
  return all;
}

class LostRequestTest : public BusTest, public ::testing::WithParamInterface<LostCase> {};

TEST_P(LostRequestTest, RepeatsTheExchangeOnceAndGoesOn) {
  const LostCase &c = GetParam();
  const Row &row = rows()[c.row];
  const Exchange &lost = row.exchanges[c.exchange];
  start_sim(Device::with_units(2));
  // Warming uses the blocking function even for an asynchronous case, since only the cached state
  // matters afterwards.
  if (row.warm) {
    ErrorSlot err;
    OpticsCapabilities caps;
    ASSERT_TRUE(optics_get_capabilities(0, &caps, &err));
  }
  sim().clear_log();
  // A single scripted answer: the first attempt is lost and the repeat gets the device's normal
  // reply.
  sim().script(lost.match, {Answer::error("com.vorn.Error.RequestLost", "lost")});
  ErrorSlot err;
  const Outcome o = c.async ? row.call_async(&err) : row.call(&err);
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(err.get(), nullptr);
  // Every exchange in order, the lost one twice with the same parameters.
  const auto calls = sim().calls();
  // One more than the row lists, for the repeat.
  ASSERT_EQ(calls.size(), row.exchanges.size() + 1);
  // `i` walks the row and `sent` the log, which drift apart by one at the lost exchange. With five
  // exchanges and number 3 lost, calls[3] and calls[4] are both checked against it, and exchange 4
  // is then found at calls[5].
  for (size_t i = 0, sent = 0; i < row.exchanges.size(); i++, sent++) {
    EXPECT_TRUE(row.exchanges[i].match.matches(calls[sent])) << "exchange " << i;
    if (i != c.exchange) continue;
    sent++;
    EXPECT_TRUE(row.exchanges[i].match.matches(calls[sent])) << "repeat of exchange " << i;
    EXPECT_EQ(calls[sent].params_text, calls[sent - 1].params_text);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EachOnce, LostRequestTest, ::testing::ValuesIn(lost_cases()),
    [](const ::testing::TestParamInfo<LostCase> &info) {
      const LostCase &c = info.param;
      // The suffix keeps the two cases made from the same exchange apart.
      return std::string(rows()[c.row].name) + "_" + rows()[c.row].exchanges[c.exchange].what +
             (c.async ? "_Async" : "_Blocking");
    });

}  // namespace
