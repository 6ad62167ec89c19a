// SPDX-License-Identifier: LGPL-2.1-or-later
// Every operation of the library is written once, as a coroutine over
// exchanges (Op<T>), and carried out by one of two drivers: the blocking
// driver completes each exchange in place, so the coroutine runs to its end
// inside the call; the task driver suspends it at each exchange and resumes
// it from the D-Bus reply, in the caller's main context. Nothing else differs.
#ifndef OPTICS_OP_H
#define OPTICS_OP_H

#include <glib.h>

#include <coroutine>
#include <exception>
#include <utility>

namespace optics {

class Exchange;
class TaskDriver;

// How the exchanges of one operation are carried out.
class Driver {
 public:
  // Carries `exchange` out: true when the coroutine `waiting` was suspended
  // and will be resumed once the exchange has its outcome, false when the
  // outcome is there already.
  virtual bool start(Exchange &exchange, std::coroutine_handle<> waiting) = 0;
  // This driver as the task driver, or nullptr for the blocking one.
  virtual TaskDriver *task_driver() { return nullptr; }

 protected:
  ~Driver() = default;
};

// Resumes whoever awaited a finished step (symmetric transfer), or nobody.
struct ResumeAwaiting {
  std::coroutine_handle<> continuation;
  bool await_ready() const noexcept { return false; }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<>) const noexcept {
    return continuation ? continuation : std::noop_coroutine();
  }
  void await_resume() const noexcept {}
};

// What every promise of the library carries: the driver of its operation,
// handed from each coroutine to those it awaits, and whom to resume at its end.
struct PromiseBase {
  Driver *driver = nullptr;
  std::coroutine_handle<> continuation;

  std::suspend_always initial_suspend() noexcept { return {}; }
  ResumeAwaiting final_suspend() noexcept { return {continuation}; }
  // The library throws nothing; an exception here is a bug.
  void unhandled_exception() noexcept { std::terminate(); }
};

// A step of an operation that gives a T: started when awaited, by a driver.
template <typename T>
class [[nodiscard]] Op {
 public:
  struct promise_type : PromiseBase {
    T value{};
    Op get_return_object() { return Op(Handle::from_promise(*this)); }
    void return_value(T v) { value = std::move(v); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Op(Op &&o) noexcept : handle_(std::exchange(o.handle_, nullptr)) {}
  Op(const Op &) = delete;
  Op &operator=(const Op &) = delete;
  ~Op() {
    if (handle_) handle_.destroy();
  }

  bool await_ready() const noexcept { return false; }
  template <typename Promise>
  std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> awaiting) noexcept {
    handle_.promise().driver = awaiting.promise().driver;
    handle_.promise().continuation = awaiting;
    return handle_;
  }
  T await_resume() { return std::move(handle_.promise().value); }

  // For the drivers: runs the operation from its start under `driver`.
  void start(Driver *driver) {
    handle_.promise().driver = driver;
    handle_.resume();
  }
  bool done() const { return handle_.done(); }
  T result() { return std::move(handle_.promise().value); }

 private:
  explicit Op(Handle h) : handle_(h) {}
  Handle handle_;
};

// The driver that makes each exchange a blocking call in the caller's
// thread (exchange.cpp); it holds nothing, so one serves every thread.
Driver &blocking_driver();

// Carries `op` out in the calling thread, each exchange a blocking call.
template <typename T>
T block(Op<T> op) {
  op.start(&blocking_driver());
  // A blocking exchange never suspends, so the operation is at its end.
  g_assert(op.done());
  return op.result();
}

}  // namespace optics

#endif  // OPTICS_OP_H
