// SPDX-License-Identifier: LGPL-2.1-or-later
// Work of an operation that others may share or run beside it: one fill of a
// cache for all the asynchronous callers that miss it at once, and two
// independent steps awaited together.
//
// A shared fill runs in the library's own context, as an operation of its own
// under a driver without cancellable, so that no caller's loop carries it; its
// outcome (the value, or the error as the fill set it) is handed to each
// waiter in the context it waits in. A waiter's cancellable ends only its own
// wait. Blocking callers fill in place, as a lone caller does.
#ifndef OPTICS_SHARED_FILL_H
#define OPTICS_SHARED_FILL_H

#include <gio/gio.h>

#include <atomic>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "bus.h"
#include "exchange.h"
#include "glib_owners.h"
#include "log.h"
#include "op.h"
#include "optics_error.h"

namespace optics {

// A shared fill's outcome as each waiter gets it.
template <typename T>
struct FillOutcome {
  bool ok = false;
  T value{};
  Owned<GError> error;  // when not ok
};

namespace fill_detail {

// A coroutine that runs a fill to its end under the fill's driver and then
// hands out its outcome; it owns itself.
struct Runner {
  struct promise_type : PromiseBase {
    template <typename... Args>
    explicit promise_type(Driver *d, Args &&...) {
      driver = d;
    }
    Runner get_return_object() { return {}; }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() {}
  };
};

// The driver of a fill: the task driver without cancellable, in the
// library's context.
class FillDriver final : public TaskDriver {
 public:
  FillDriver() : TaskDriver(nullptr) {}
};

template <typename T>
class Fill;

template <typename T>
struct Waiter {
  std::coroutine_handle<> waiting;
  Owned<GMainContext> context;
  Owned<GSource> cancelled;  // in `context`, while it waits
  std::shared_ptr<Fill<T>> fill;
  FillOutcome<T> outcome;
};

// The fills under way, by key. Never freed: a fill may end while the process
// exits.
template <typename T>
struct Registry {
  std::mutex lock;
  std::map<std::string, std::shared_ptr<Fill<T>>> running;
};

template <typename T>
Registry<T> &registry() {
  static auto *r = new Registry<T>;
  return *r;
}

// Lets go of a waiter's cancellation source a second later, in the library's
// context: a cancellation emitted from another thread may still be running
// through it, and GLib's source must not see its last reference go meanwhile
// (it would keep itself alive for good).
// The context the source was attached to is held until then too: the last
// unref of a destroyed source locks that context, which the caller may drop.
inline void release_later(Owned<GSource> source) {
  struct Held {
    Owned<GMainContext> context;
    Owned<GSource> source;
  };
  GMainContext *attached = g_source_get_context(source.get());
  auto *held = new Held{Owned<GMainContext>(attached ? g_main_context_ref(attached) : nullptr),
                        std::move(source)};
  Owned<GSource> later(g_timeout_source_new_seconds(1));
  g_source_set_callback(
      later.get(), [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, held,
      [](gpointer h) {
        auto *held = static_cast<Held *>(h);
        held->source.reset();  // before the context it locks
        delete held;
      });
  g_source_attach(later.get(), own_context());
}

// Resumes a waiter in its context, as the thread that dispatches it there.
template <typename T>
gboolean resume_waiter(gpointer data) {
  auto *w = static_cast<Waiter<T> *>(data);
  if (w->cancelled) {
    g_source_destroy(w->cancelled.get());
    release_later(std::move(w->cancelled));
  }
  Owned<GMainContext> context = std::move(w->context);
  g_main_context_push_thread_default(context.get());
  w->waiting.resume();  // may end the waiter's operation, and the waiter with it
  g_main_context_pop_thread_default(context.get());
  return G_SOURCE_REMOVE;
}

template <typename T>
class Fill : public std::enable_shared_from_this<Fill<T>> {
 public:
  explicit Fill(std::string key) : key_(std::move(key)) {}

  // Under the registry's lock.
  void add_locked(Waiter<T> *w) { waiters_.push_back(w); }
  // Under the registry's lock: true when `w` was still waiting. A fill that
  // nobody waits for any more is shared no more: a later call asks anew (its
  // question is its own, so a caller that watches its exchanges sees it).
  bool withdraw_locked(Waiter<T> *w) {
    for (auto it = waiters_.begin(); it != waiters_.end(); ++it)
      if (*it == w) {
        waiters_.erase(it);
        if (waiters_.empty()) {
          auto &running = registry<T>().running;
          auto known = running.find(key_);
          if (known != running.end() && known->second.get() == this) running.erase(known);
        }
        return true;
      }
    return false;
  }

  // Starts `op` (writing value and error) in the library's context.
  template <typename Make>
  void start(Make make) {
    auto self = this->shared_from_this();
    auto *start = new std::function<void()>([self, make]() mutable {
      // A plain location: the fill writes it long after this statement.
      run(&self->driver, self, make(&self->value_, &self->written_));
    });
    Owned<GSource> idle(g_idle_source_new());
    g_source_set_callback(
        idle.get(),
        [](gpointer f) -> gboolean {
          (*static_cast<std::function<void()> *>(f))();
          return G_SOURCE_REMOVE;
        },
        start, [](gpointer f) { delete static_cast<std::function<void()> *>(f); });
    g_source_attach(idle.get(), own_context());
  }

 private:
  static Runner run(Driver *, std::shared_ptr<Fill> self, Op<gboolean> op) {
    const gboolean ok = co_await op;
    self->finish(ok != FALSE);
  }

  // In the library's context: every waiter gets the outcome in its own.
  void finish(bool ok) {
    error_.reset(std::exchange(written_, nullptr));
    std::vector<Waiter<T> *> waiters;
    {
      Registry<T> &r = registry<T>();
      std::lock_guard<std::mutex> hold(r.lock);
      auto it = r.running.find(key_);
      if (it != r.running.end() && it->second.get() == this) r.running.erase(it);
      waiters.swap(waiters_);
    }
    if (logging())
      log_event("cache-fill", "%s: one fill for %zu waiting calls", key_.c_str(), waiters.size());
    for (Waiter<T> *w : waiters) {
      w->outcome.ok = ok;
      w->outcome.value = value_;
      if (!ok && error_) w->outcome.error.reset(g_error_copy(error_.get()));
      // The waiter may run and let go of its context as soon as the hop is
      // attached: our reference outlives the hop's.
      Owned<GMainContext> context(g_main_context_ref(w->context.get()));
      Owned<GSource> hop(g_idle_source_new());
      g_source_set_callback(hop.get(), resume_waiter<T>, w, nullptr);
      g_source_attach(hop.get(), context.get());
    }
  }

 public:
  FillDriver driver;

 private:
  std::string key_;
  std::vector<Waiter<T> *> waiters_;
  T value_{};
  GError *written_ = nullptr;  // where the fill sets its error, taken at its end
  Owned<GError> error_;
};

template <typename T>
gboolean waiter_cancelled(GCancellable *, gpointer data) {
  auto *w = static_cast<Waiter<T> *>(data);
  {
    std::lock_guard<std::mutex> hold(registry<T>().lock);
    // Gone already: its outcome is on its way.
    if (!w->fill->withdraw_locked(w)) return G_SOURCE_REMOVE;
  }
  g_set_error_literal(out(w->outcome.error), G_IO_ERROR, G_IO_ERROR_CANCELLED,
                      "Operation was cancelled");
  w->outcome.ok = false;
  resume_waiter<T>(w);
  return G_SOURCE_REMOVE;
}

}  // namespace fill_detail

// Awaits the fill of `key`: joins the one under way, or starts one from
// make(T *value, GError **error) -> Op<gboolean>. Under the blocking driver
// (and in a forked child, which makes no exchange) the fill is the caller's own.
template <typename T, typename Make>
class SharedFill {
 public:
  SharedFill(std::string key, Make make) : key_(std::move(key)), make_(std::move(make)) {}

  bool await_ready() const noexcept { return false; }

  template <typename Promise>
  bool await_suspend(std::coroutine_handle<Promise> waiting) {
    Driver *driver = waiting.promise().driver;
    auto *task = driver->task_driver();
    if (task == nullptr || in_forked_child()) {
      // Carried out in place under the caller's driver.
      own_ = true;
      return false;
    }
    w_.waiting = waiting;
    task_ = task;
    joined_at_ = g_get_monotonic_time();
    if (g_cancellable_set_error_if_cancelled(task->cancellable(), out(w_.outcome.error)))
      return false;
    w_.context.reset(g_main_context_ref_thread_default());
    bool first = false;
    {
      fill_detail::Registry<T> &r = fill_detail::registry<T>();
      std::lock_guard<std::mutex> hold(r.lock);
      auto &fill = r.running[key_];
      if (!fill) {
        fill = std::make_shared<fill_detail::Fill<T>>(key_);
        first = true;
      }
      w_.fill = fill;
      fill->add_locked(&w_);
      if (GCancellable *cancellable = task->cancellable()) {
        w_.cancelled.reset(g_cancellable_source_new(cancellable));
        g_source_set_callback(w_.cancelled.get(),
                              G_SOURCE_FUNC(fill_detail::waiter_cancelled<T>), &w_, nullptr);
        g_source_attach(w_.cancelled.get(), w_.context.get());
      }
    }
    started_ = first;
    if (first) w_.fill->start(make_);
    return true;
  }

  // Whether this caller's miss started the fill it awaited.
  bool started() const { return started_; }
  // A connect of this caller's own after the shared one failed is bounded
  // from when it began to wait, as if it had waited for that connect alone.
  void bound_own_connect() {
    if (task_ != nullptr) task_->bound_next_connect_from(joined_at_);
  }

  // True with the value, or false with the error set into `error`; where the
  // fill is the caller's own, it runs now (see fill()).
  bool own() const { return own_; }
  FillOutcome<T> await_resume() {
    w_.fill.reset();
    return std::move(w_.outcome);
  }
  Make &make() { return make_; }

 private:
  std::string key_;
  Make make_;
  bool own_ = false, started_ = false;
  TaskDriver *task_ = nullptr;
  gint64 joined_at_ = 0;
  fill_detail::Waiter<T> w_;
};

// The outcome of the fill of `key`: shared with the asynchronous callers that
// miss at the same time, or carried out in place.
template <typename T, typename Make>
Op<FillOutcome<T>> shared_fill(std::string key, Make make) {
  SharedFill<T, Make> joined(std::move(key), make);
  FillOutcome<T> outcome = co_await joined;
  // A connect that failed for the caller who began the fill is no verdict on
  // a later one's: its connect is bounded from its own start.
  const bool connect_failed =
      !outcome.ok && !joined.started() &&
      g_error_matches(outcome.error.get(), OPTICS_ERROR, OPTICS_ERROR_DBUS_CONNECTION);
  if (joined.own() || connect_failed) {
    if (connect_failed) joined.bound_own_connect();
    Owned<GError> failure;
    const gboolean ok = co_await make(&outcome.value, out(failure));
    outcome.ok = ok != FALSE;
    outcome.error = std::move(failure);
  }
  co_return outcome;
}

// ---- Two independent steps at once ----

namespace both_detail {

struct Child {
  struct promise_type : PromiseBase {
    template <typename O, typename R, typename J>
    promise_type(O &, R *, J *join) {
      driver = join->driver;
    }
    Child get_return_object() { return {}; }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() {}
  };
};

}  // namespace both_detail

// Awaits `a` and `b`: under the task driver both are started before either
// has its reply; under the blocking driver `a` runs to its end, then `b`,
// which is not started at all once `a` has set `a_failed` (as a caller that
// checks each step before the next).
template <typename A, typename B>
class Both {
 public:
  Both(Op<A> a, Op<B> b, GError *const *a_failed)
      : a_(std::move(a)), b_(std::move(b)), a_failed_(a_failed) {}

  bool await_ready() const noexcept { return false; }
  template <typename Promise>
  bool await_suspend(std::coroutine_handle<Promise> waiting) {
    driver = waiting.promise().driver;
    parent_ = waiting;
    run(a_, &ra_, this);
    if (driver->task_driver() == nullptr && *a_failed_ != nullptr)
      arrive();  // `b` is not asked
    else
      run(b_, &rb_, this);
    return !arrive();  // the last one to arrive resumes the parent
  }
  std::pair<A, B> await_resume() { return {std::move(ra_), std::move(rb_)}; }

  Driver *driver = nullptr;

 private:
  template <typename T>
  static both_detail::Child run(Op<T> &op, T *result, Both *join) {
    *result = co_await op;
    if (join->arrive()) join->parent_.resume();
  }
  // True for the last of the three arrivals (two steps and the start).
  bool arrive() { return pending_.fetch_sub(1, std::memory_order_acq_rel) == 1; }

  Op<A> a_;
  Op<B> b_;
  GError *const *a_failed_;
  A ra_{};
  B rb_{};
  std::coroutine_handle<> parent_;
  std::atomic<int> pending_{3};
};

}  // namespace optics

#endif  // OPTICS_SHARED_FILL_H
