// SPDX-License-Identifier: LGPL-2.1-or-later
// opticsctl's calls of the library: each one asynchronous, ended in the
// thread's main context, as many in flight at once as a command needs, and
// all of them cancelled at the run's deadline.
#ifndef OPTICSCTL_CALLS_H
#define OPTICSCTL_CALLS_H

#include <gio/gio.h>

#include <deque>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "glib_owners.h"
#include "output.h"
#include "public_functions.h"

namespace opticsctl {

// What every call of one run shares: the system bus, held from the first
// call to the end; the deadline, which cancels what is still pending when it
// passes; and the bus's address, for messages.
class Run {
 public:
  // The deadline is `seconds` from now; 0 sets none (each call then waits
  // as long as the bus lets it). Made in the thread whose main context the
  // calls end in.
  explicit Run(double seconds, std::string bus_address = "");
  ~Run();
  Run(const Run &) = delete;
  Run &operator=(const Run &) = delete;

  GCancellable *cancellable() const { return cancellable_.get(); }
  double seconds() const { return seconds_; }
  bool passed() const { return g_cancellable_is_cancelled(cancellable_.get()); }
  const std::string &bus_address() const { return bus_address_; }
  // Connects to the system bus once, before the first call, so that the
  // library's calls share one connection; bounded by the deadline. A bus
  // that cannot be had is left for the calls to report.
  void hold_bus() const;
  // A call the deadline ended gets "timed out after N s" in place of the
  // cancellation; any other error stays.
  void explain(optics::Owned<GError> &e) const;
  // The bus names that had a call without an answer when the deadline
  // passed, in order; empty before then.
  const std::vector<std::string> &silent() const { return silent_; }
  // Runs the main context for `seconds`; false, at once, when the deadline
  // passes first.
  bool pause(double seconds) const;

  // Each batch starts a call only when the one before it has ended, as the
  // blocking command did: for the benchmark's comparison.
  bool one_at_a_time = false;

 private:
  // The calls on the held connection still waiting for their answer, by
  // serial, as the connection's worker thread sees them go and come.
  struct InFlight;
  static gboolean deadline(gpointer run);

  double seconds_;
  std::string bus_address_;
  optics::Owned<GCancellable> cancellable_;
  optics::Owned<GSource> timer_;
  mutable bool bus_tried_ = false;
  mutable optics::Owned<GDBusConnection> bus_;
  mutable InFlight *in_flight_ = nullptr;  // owned by the connection's filter
  mutable guint filter_ = 0;
  std::vector<std::string> silent_;
};

// A batch of calls in flight. Each call's end runs in the thread's main
// context and may start more calls in the same batch; wait() returns when
// none is left. Without a run (as in tests of the handlers) nothing is
// cancelled and calls go all at once.
class Calls {
 public:
  using Begin = std::function<void(GCancellable *, GAsyncReadyCallback, gpointer)>;
  using End = std::function<void(GAsyncResult *)>;

  explicit Calls(const Run *run);
  ~Calls() { wait(); }
  Calls(const Calls &) = delete;
  Calls &operator=(const Calls &) = delete;

  void start(Begin begin, End end);
  void wait();
  void explain(optics::Owned<GError> &e) const {
    if (run_ != nullptr) run_->explain(e);
  }

 private:
  struct Pending;
  static void ended(GObject *, GAsyncResult *result, gpointer pending);
  void launch(Begin begin, End end);

  const Run *run_;
  GMainContext *context_;
  int in_flight_ = 0;
  std::deque<std::pair<Begin, End>> queued_;
};

// What a read found: its fields, or the error that stands in their place.
struct Slot {
  Report report;
  optics::Owned<GError> error;
  // What is left once the batch has ended, for a read of several calls that
  // puts its parts together at the end; settle() runs it.
  std::function<void(Slot &)> finish;

  void settle() {
    if (!finish) return;
    auto f = std::move(finish);
    finish = nullptr;
    f(*this);
  }
};

// One asynchronous pair of the library, optics_X_async and optics_X_finish,
// with the types of the out-values its finish gives (read from its declaration).
template <auto Async, auto Finish, typename Outs = optics::FinishOuts<Finish>>
struct Pair;
template <auto Async, auto Finish, typename... Outs>
struct Pair<Async, Finish, std::tuple<Outs...>> {
  // Starts the call with `in` (the unit first, as the pair takes them). At
  // its end `fill(report, outs...)` puts the values into the slot's report,
  // or the slot takes the error.
  template <typename Fill, typename... Ins>
  static void read(Calls &calls, Slot &slot, Fill fill, Ins... in) {
    calls.start([in...](GCancellable *cancellable, GAsyncReadyCallback callback,
                        gpointer data) { Async(in..., cancellable, callback, data); },
                [&calls, &slot, fill](GAsyncResult *result) {
                  std::tuple<Outs...> outs{};
                  optics::Owned<GError> e;
                  const bool ok = std::apply(
                      [&](Outs &...o) { return Finish(result, &o..., optics::out(e)) != FALSE; },
                      outs);
                  if (ok) {
                    std::apply([&](Outs &...o) { fill(slot.report, o...); }, outs);
                  } else {
                    calls.explain(e);
                    slot.error = std::move(e);
                  }
                });
  }

  // The call to its end, as the blocking function makes it but bounded by
  // the run's deadline: the out-values are written only on success.
  template <typename... Ins>
  static bool call(const Run *run, GError **error, Outs *...out, Ins... in) {
    Calls calls(run);
    Slot slot;
    bool done = false;
    read(
        calls, slot,
        [&](Report &, Outs... values) {
          ((*out = values), ...);
          done = true;
        },
        in...);
    calls.wait();
    if (!done) g_propagate_error(error, slot.error.release());
    return done;
  }
};

}  // namespace opticsctl

#endif  // OPTICSCTL_CALLS_H
