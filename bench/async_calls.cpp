// SPDX-License-Identifier: LGPL-2.1-or-later
// The asynchronous pairs, one row per public function, and the burst.
#include "async_calls.h"

#include <chrono>
#include <cstdio>
#include <tuple>
#include <utility>

#include "glib_owners.h"
#include "operations.h"
#include "optics.h"
#include "public_functions.h"
#include "timing.h"

namespace optics_bench {

namespace {

using Clock = std::chrono::steady_clock;

double elapsed_ns(Clock::time_point since) {
  return std::chrono::duration<double, std::nano>(Clock::now() - since).count();
}

// A function succeeded when it left the error empty: is_daynight_controllable
// answers "no" with FALSE and no error. The out-values are those its _finish
// declares.
template <typename Sync, typename Async, typename Finish, typename... Ins>
AsyncPair pair(const char *function, Sync sync, Async async, Finish finish,
               std::tuple<Ins...> arguments) {
  using Outs = typename optics::FinishOutsOf<Finish>::type;
  AsyncPair p;
  p.function = function;
  p.blocking = [=](guint32 unit, GError **error) {
    Outs outs{};
    std::apply(
        [&](auto... in) {
          std::apply([&](auto &...out) { sync(unit, in..., &out..., error); }, outs);
        },
        arguments);
    return *error == nullptr;
  };
  p.start = [=](guint32 unit, GCancellable *c, GAsyncReadyCallback callback, gpointer data) {
    std::apply([&](auto... in) { async(unit, in..., c, callback, data); }, arguments);
  };
  p.finish = [=](GAsyncResult *result, GError **error) {
    Outs outs{};
    std::apply([&](auto &...out) { finish(result, &out..., error); }, outs);
    return *error == nullptr;
  };
  return p;
}

// The arguments of each function that takes any; a function with arguments
// and no row here does not compile. Setters keep the device as it is from call
// to call: FBC off keeps the maximum magnification, the same zoom, focus and
// limits every time.
template <auto function>
const auto arguments = std::tuple{};

#define ROW(f, ...) \
  template <>       \
  const auto arguments<optics_##f> = std::make_tuple(__VA_ARGS__);

ROW(set_trace_mode, OPTICS_ZOOM_TRACE_MODE_CONST)
ROW(set_zoom_speed, 0.5)
ROW(set_zoom, 0.5)
ROW(set_focus, 0.5)
ROW(set_focus_window, 0.0, 0.0, 1.0, 1.0)
ROW(enable_continuous_autofocus, FALSE)
ROW(enable_spotfocus, FALSE)
ROW(set_focus_near_limit, 0.0)
ROW(set_focus_far_limit, 1.0)
ROW(set_dioptre, 0.0)
ROW(dioptre_to_generic_focus, 2.5)
ROW(set_dome_compensation, FALSE)
ROW(set_assisted_autofocus, FALSE)
ROW(enable_ir_compensation, FALSE)
ROW(enable_FBC, FALSE)
ROW(set_daynight_state, OPTICS_DAYNIGHT_STATE_DAY)
ROW(set_daynight_mode, OPTICS_DAYNIGHT_MODE_ON)
ROW(reset_positions, TRUE, FALSE, TRUE, FALSE)

#undef ROW

// One call in flight: its outcome, filled in by the callback.
struct Waiting {
  const AsyncPair *pair;
  GError **error;
  bool done = false, ok = false;
  size_t *pending = nullptr;  // a burst's count of calls still in flight
};

void finished(GObject *, GAsyncResult *result, gpointer data) {
  auto *w = static_cast<Waiting *>(data);
  w->ok = w->pair->finish(result, w->error);
  w->done = true;
  if (w->pending != nullptr) --*w->pending;
}

}  // namespace

// Every public function of the list.
std::vector<AsyncPair> async_pairs() {
#define PAIR(f, inputs, outputs) \
  pair("optics_" #f, optics_##f, optics_##f##_async, optics_##f##_finish, arguments<optics_##f>),
  return {OPTICS_PUBLIC_FUNCTIONS(PAIR)};
#undef PAIR
}

bool call_async(const AsyncPair &pair, guint32 unit, GError **error) {
  Waiting w{&pair, error};
  pair.start(unit, nullptr, finished, &w);
  while (!w.done) g_main_context_iteration(nullptr, TRUE);
  return w.ok;
}

namespace {

std::string describe(const LoggedCall &c) {
  return c.destination + " " + c.path + " " + c.interface + "." + c.member + " " + c.params;
}

std::vector<std::string> exchanges_of(const std::function<bool(GError **)> &call,
                                      std::string *problem) {
  control.reset();
  optics::Owned<GError> error;
  if (!call(optics::out(error)) && problem->empty()) *problem = error->message;
  std::vector<std::string> out;
  for (const LoggedCall &c : control.log()) out.push_back(describe(c));
  return out;
}

}  // namespace

void check_pair(AsyncPair &pair) {
  hold_bus(true);
  // Warm: the caches filled, and the device in the state the setter leaves.
  optics::Owned<GError> error;
  pair.blocking(0, optics::out(error));
  error.reset();
  const std::vector<std::string> blocking =
      exchanges_of([&](GError **e) { return pair.blocking(0, e); }, &pair.problem);
  const std::vector<std::string> async =
      exchanges_of([&](GError **e) { return call_async(pair, 0, e); }, &pair.problem);
  if (pair.problem.empty() && blocking != async) {
    pair.problem = "the asynchronous exchanges are not the blocking ones";
    fprintf(stderr, "%s: blocking:\n", pair.function);
    for (const std::string &c : blocking) fprintf(stderr, "  %s\n", c.c_str());
    fprintf(stderr, "asynchronous:\n");
    for (const std::string &c : async) fprintf(stderr, "  %s\n", c.c_str());
  }
  if (pair.problem.empty()) pair.exchanges = static_cast<double>(blocking.size());
}

// As run_pair: one iteration is one call each way, back to back in
// alternating order, each timed on its own; the median call of the repetition.
void run_async_pair(benchmark::State &state, const AsyncPair *pair) {
  static std::string failure;
  std::vector<double> async_ns, blocking_ns;
  hold_bus(true);
  bool async_first = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; turn++) {
      const bool async = (turn == 0) == async_first;
      optics::Owned<GError> error;
      const Clock::time_point start = Clock::now();
      const bool ok =
          async ? call_async(*pair, 0, optics::out(error)) : pair->blocking(0, optics::out(error));
      (async ? async_ns : blocking_ns).push_back(elapsed_ns(start));
      if (!ok) {
        failure = std::string(pair->function) + (async ? " (async): " : " (blocking): ") +
                  (error ? error->message : "failed");
        state.SkipWithError(failure.c_str());
        break;
      }
    }
    if (state.error_occurred()) break;
    async_first = !async_first;
  }
  state.counters["lib_ns"] = median(async_ns);
  state.counters["raw_ns"] = median(blocking_ns);
}

std::string async_bench_name(const AsyncPair &pair) {
  return std::string("async/") + pair.function;
}

namespace {

// What opticsctl status reads of one unit, past the cached capabilities.
struct BurstRead {
  guint32 unit;
  const AsyncPair *pair;
};

std::vector<BurstRead> burst_reads(const std::vector<AsyncPair> &pairs) {
  static const char *const every_unit[] = {
      "optics_get_focus",
      "optics_get_focus_window",
      "optics_get_focus_moving",
      "optics_get_uncompensated_margin_dioptre_limits",
      "optics_is_daynight_controllable",
      "optics_get_daynight_state",
      "optics_get_daynight_mode",
      "optics_get_camerablock_status",
      "optics_get_reset_status",
      "optics_get_fov_limits",
  };
  // Unit 0's zoom lens and continuous focus add these; unit 1 has neither.
  static const char *const unit_0[] = {
      "optics_get_zoom",
      "optics_get_zoom_speed",
      "optics_get_magnification_limits",
      "optics_get_continuous_autofocus_enabled_status",
  };
  auto find = [&](const char *name) {
    for (const AsyncPair &p : pairs)
      if (g_strcmp0(p.function, name) == 0) return &p;
    return static_cast<const AsyncPair *>(nullptr);
  };
  std::vector<BurstRead> reads;
  for (const char *name : unit_0) reads.push_back({0, find(name)});
  for (guint32 unit : {0u, 1u})
    for (const char *name : every_unit) reads.push_back({unit, find(name)});
  return reads;
}

double blocking_burst(const std::vector<BurstRead> &reads, size_t *failures) {
  const Clock::time_point start = Clock::now();
  for (const BurstRead &r : reads) {
    optics::Owned<GError> error;
    if (!r.pair->blocking(r.unit, optics::out(error))) ++*failures;
  }
  return elapsed_ns(start);
}

double in_flight_burst(const std::vector<BurstRead> &reads, size_t *failures) {
  // Raw locations, filled while the calls are in flight; owned once they end.
  std::vector<GError *> errors(reads.size(), nullptr);
  std::vector<Waiting> waiting;
  waiting.reserve(reads.size());
  size_t pending = reads.size();
  const Clock::time_point start = Clock::now();
  for (size_t i = 0; i < reads.size(); i++) {
    waiting.push_back(Waiting{reads[i].pair, &errors[i]});
    waiting.back().pending = &pending;
    reads[i].pair->start(reads[i].unit, nullptr, finished, &waiting.back());
  }
  while (pending > 0) g_main_context_iteration(nullptr, TRUE);
  const double ns = elapsed_ns(start);
  for (size_t i = 0; i < reads.size(); i++) {
    const optics::Owned<GError> error(errors[i]);
    if (!waiting[i].ok) ++*failures;
  }
  return ns;
}

}  // namespace

Burst measure_burst(int runs) {
  static const std::vector<AsyncPair> pairs = async_pairs();
  const std::vector<BurstRead> reads = burst_reads(pairs);
  Burst burst;
  burst.reads = static_cast<int>(reads.size());
  hold_bus(true);
  size_t failures = 0;
  // Warm, and the exchanges of one burst each way.
  blocking_burst(reads, &failures);
  control.reset();
  blocking_burst(reads, &failures);
  burst.exchanges = control.log().size();
  control.reset();
  in_flight_burst(reads, &failures);
  if (control.log().size() != burst.exchanges)
    burst.problem = "the bursts made different exchanges";
  for (int run = 0; run < runs && failures == 0; run++) {
    // Alternating order, so neither side always follows the other.
    double blocking = 0, in_flight = 0;
    if (run % 2 == 0) {
      blocking = blocking_burst(reads, &failures);
      in_flight = in_flight_burst(reads, &failures);
    } else {
      in_flight = in_flight_burst(reads, &failures);
      blocking = blocking_burst(reads, &failures);
    }
    burst.blocking_ns.push_back(blocking);
    burst.in_flight_ns.push_back(in_flight);
    burst.ratio.push_back(blocking / in_flight);
  }
  if (failures > 0) burst.problem = std::to_string(failures) + " reads failed";
  return burst;
}

}  // namespace optics_bench
