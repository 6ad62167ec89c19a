// SPDX-License-Identifier: LGPL-2.1-or-later
// liboptics for C++20: every public function with its outs as the return
// value, errors as values (usable with -fno-exceptions), asynchronous calls
// with any callable or with co_await, and owners for the GLib objects taken.
// Header only: it adds no symbol to liboptics.so.0.
//
//   optics::Result<double> zoom = optics::get_zoom(0);
//   if (zoom) use(*zoom); else report(zoom.error().message());
//
//   optics::Task<> show(optics::Cancellation cancel) {
//     auto fov = co_await optics::get_fov_limits_async(0, cancel);
//     ...
//   }
#ifndef OPTICS_HPP
#define OPTICS_HPP

#include <optics.h>

#include <concepts>
#include <coroutine>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <system_error>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <version>
#if defined(__cpp_lib_expected) && __cpp_lib_expected >= 202202L
#include <expected>
#define OPTICS_HPP_HAS_EXPECTED 1
#endif
#if defined(__cpp_exceptions)
#define OPTICS_HPP_HAS_EXCEPTIONS 1
#endif

namespace optics {

// The enumerations, as in C: same type, same values.
using FocusMode = OpticsFocusMode;
using DaynightState = OpticsDaynightState;
using DaynightMode = OpticsDaynightMode;
using ZoomTraceMode = OpticsZoomTraceMode;
using ResetStatus = OpticsResetStatus;

// The std::error_category of the domain OPTICS_ERROR: its name is
// OPTICS_ERROR_DOMAIN_NAME, its messages are the codes' base messages.
const std::error_category &error_category() noexcept;

// A failure: the GError's domain, code and message, owned as C++ values.
// The domain tells the library's errors (OPTICS_ERROR, codes OpticsError)
// from a cancelled call (G_IO_ERROR, G_IO_ERROR_CANCELLED).
class Error {
 public:
  Error() = default;
  Error(GQuark domain, int code, std::string message)
      : domain_(domain), code_(code), message_(std::move(message)) {}
  // Takes over `error` and frees it.
  static Error take(GError *error) {
    Error e(error->domain, error->code, error->message != nullptr ? error->message : "");
    g_error_free(error);
    return e;
  }

  GQuark domain() const noexcept { return domain_; }
  int code() const noexcept { return code_; }
  // The whole message: the base message, and ": " and a detail where there is one.
  const std::string &message() const noexcept { return message_; }

  bool matches(GQuark domain, int code) const noexcept {
    return domain_ == domain && code_ == code;
  }
  // In the library's domain, whatever the code.
  bool is_optics() const noexcept { return domain_ == OPTICS_ERROR; }
  // The call was cancelled: G_IO_ERROR_CANCELLED, not an OpticsError.
  bool is_cancelled() const noexcept { return matches(G_IO_ERROR, G_IO_ERROR_CANCELLED); }

  // error == OPTICS_ERROR_INVALID_PARAMETER: the library's domain and that code.
  friend bool operator==(const Error &e, OpticsError code) noexcept {
    return e.matches(OPTICS_ERROR, code);
  }
  friend bool operator==(const Error &, const Error &) = default;

  // As a std::error_code: error_category() for the library's domain,
  // std::errc::operation_canceled for a cancelled call, and otherwise the
  // code in a category named after the GError's domain.
  std::error_code error_code() const noexcept;

 private:
  GQuark domain_ = 0;
  int code_ = 0;
  std::string message_;
};

#if defined(OPTICS_HPP_HAS_EXCEPTIONS)
// What Result::value() throws, with exceptions on: the Error, and its
// std::error_code; what() is the Error's message.
class Exception : public std::system_error {
 public:
  explicit Exception(Error error)
      : std::system_error(error.error_code()), error_(std::move(error)) {}
  const Error &error() const noexcept { return error_; }
  const char *what() const noexcept override { return error_.message().c_str(); }

 private:
  Error error_;
};
#endif

namespace cxx_detail {

// A value taken from a Result that holds an error: thrown with exceptions
// on, a fatal GLib error without them (as std::expected aborts then).
[[noreturn]] inline void bad_access(const Error &error) {
#if defined(OPTICS_HPP_HAS_EXCEPTIONS)
  throw Exception(error);
#else
  g_error("optics::Result holds an error: %s", error.message().c_str());
  std::abort();
#endif
}

}  // namespace cxx_detail

// The value of a call, or its Error. Converts to std::expected<T, Error>
// where the standard library has it (C++23).
template <typename T>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool has_value() const noexcept { return v_.index() == 0; }
  // True for a value; for Result<bool> that is success, not the answer.
  explicit operator bool() const noexcept { return has_value(); }

  // The value, when has_value(); unchecked.
  T &operator*() &noexcept { return *std::get_if<0>(&v_); }
  const T &operator*() const &noexcept { return *std::get_if<0>(&v_); }
  T &&operator*() &&noexcept { return std::move(*std::get_if<0>(&v_)); }
  T *operator->() noexcept { return std::get_if<0>(&v_); }
  const T *operator->() const noexcept { return std::get_if<0>(&v_); }

  // The value, checked: throws Exception for an error (aborts without exceptions).
  T &value() & {
    if (!has_value()) cxx_detail::bad_access(error());
    return **this;
  }
  const T &value() const & {
    if (!has_value()) cxx_detail::bad_access(error());
    return **this;
  }
  T &&value() && { return std::move(value()); }
  template <typename U>
  T value_or(U &&fallback) const & {
    return has_value() ? **this : static_cast<T>(std::forward<U>(fallback));
  }

  // The error, when !has_value(); unchecked.
  const Error &error() const &noexcept { return *std::get_if<1>(&v_); }
  Error &&error() &&noexcept { return std::move(*std::get_if<1>(&v_)); }

#if defined(OPTICS_HPP_HAS_EXPECTED)
  operator std::expected<T, Error>() const & {
    if (has_value()) return **this;
    return std::unexpected(error());
  }
  operator std::expected<T, Error>() && {
    if (has_value()) return std::move(**this);
    return std::unexpected(std::move(*this).error());
  }
#endif

 private:
  std::variant<T, Error> v_;
};

// A call that gives no value: success, or its Error.
template <>
class [[nodiscard]] Result<void> {
 public:
  using value_type = void;
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}

  bool has_value() const noexcept { return !error_.has_value(); }
  explicit operator bool() const noexcept { return has_value(); }
  // Checked: throws Exception for an error (aborts without exceptions).
  void value() const {
    if (!has_value()) cxx_detail::bad_access(error());
  }
  // The error, when !has_value(); unchecked.
  const Error &error() const &noexcept { return *error_; }
  Error &&error() &&noexcept { return std::move(*error_); }

#if defined(OPTICS_HPP_HAS_EXPECTED)
  operator std::expected<void, Error>() const & {
    if (has_value()) return {};
    return std::unexpected(error());
  }
#endif

 private:
  std::optional<Error> error_;
};

// What a unit can do, as optics_get_capabilities() reports it.
struct Capabilities {
  bool zoom_supported = false;
  bool focus_supported = false;
  bool continuous_focus_supported = false;
  bool installation_focus_supported = false;
  bool autofocus_supported = false;

  // The focus mode these fields tell.
  FocusMode focus_mode() const noexcept {
    return !focus_supported             ? OPTICS_FOCUS_MODE_NONE
           : continuous_focus_supported ? OPTICS_FOCUS_MODE_CONTINUOUS
                                        : OPTICS_FOCUS_MODE_INSTALLATION;
  }
  friend bool operator==(const Capabilities &, const Capabilities &) = default;
};

// The magnification at the wide and the tele end of the zoom, a factor from 1.
struct MagnificationLimits {
  double min = 0;
  double max = 0;
  friend bool operator==(const MagnificationLimits &, const MagnificationLimits &) = default;
};

// The uncompensated margin of the focus drive, in dioptres.
struct MarginDioptreLimits {
  double min = 0;
  double max = 0;
  friend bool operator==(const MarginDioptreLimits &, const MarginDioptreLimits &) = default;
};

// The focus window, in normalised image coordinates inside [0, 1] x [0, 1].
struct FocusWindow {
  double upper_left_x = 0;
  double upper_left_y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const FocusWindow &, const FocusWindow &) = default;
};

// The field of view at both ends of the zoom, in degrees from 0 to 360.
struct FovLimits {
  double wide_horizontal = 0;
  double wide_vertical = 0;
  double tele_horizontal = 0;
  double tele_vertical = 0;
  friend bool operator==(const FovLimits &, const FovLimits &) = default;
};

// The one owner of a GCancellable: movable, never copied. A default one
// holds a new GCancellable.
class Cancellable {
 public:
  Cancellable() : c_(g_cancellable_new()) {}
  // Takes over a reference the caller owns (nullptr gives an empty owner).
  static Cancellable adopt(GCancellable *c) noexcept { return Cancellable(c); }
  // Takes a reference of its own.
  static Cancellable ref(GCancellable *c) noexcept {
    return Cancellable(c != nullptr ? static_cast<GCancellable *>(g_object_ref(c)) : nullptr);
  }
  Cancellable(Cancellable &&o) noexcept : c_(std::exchange(o.c_, nullptr)) {}
  Cancellable &operator=(Cancellable &&o) noexcept {
    if (this != &o) reset(std::exchange(o.c_, nullptr));
    return *this;
  }
  Cancellable(const Cancellable &) = delete;
  Cancellable &operator=(const Cancellable &) = delete;
  ~Cancellable() { reset(nullptr); }

  // Ends every call started with it, at once, with G_IO_ERROR_CANCELLED.
  void cancel() const noexcept {
    if (c_ != nullptr) g_cancellable_cancel(c_);
  }
  bool is_cancelled() const noexcept { return g_cancellable_is_cancelled(c_) != FALSE; }
  GCancellable *get() const noexcept { return c_; }
  // Gives up the reference to the caller.
  GCancellable *release() noexcept { return std::exchange(c_, nullptr); }

 private:
  explicit Cancellable(GCancellable *c) noexcept : c_(c) {}
  void reset(GCancellable *c) noexcept {
    if (c_ != nullptr) g_object_unref(c_);
    c_ = c;
  }
  GCancellable *c_;
};

// What may end an asynchronous call early: nothing, a GCancellable (borrowed
// for the call; the call holds a reference of its own), or a std::stop_token
// (the call gets a GCancellable of its own that a stop request cancels, from
// any thread). Either way a cancelled call ends with G_IO_ERROR_CANCELLED.
class Cancellation {
 public:
  Cancellation() noexcept = default;
  Cancellation(const Cancellable &c) noexcept : cancellable_(c.get()) {}
  Cancellation(GCancellable *c) noexcept : cancellable_(c) {}
  Cancellation(std::stop_token token) noexcept : token_(std::move(token)) {}

  GCancellable *cancellable() const noexcept { return cancellable_; }
  const std::stop_token &stop_token() const noexcept { return token_; }

 private:
  GCancellable *cancellable_ = nullptr;
  std::stop_token token_;
};

namespace cxx_detail {

// The read of a yes/no question, whose answer is the C function's result.
struct Answer {};

// How a value is read from the C out-values: Outs are their types, exactly
// as the C function's out-pointers point to them, so a function whose
// out-values differ does not compile.
template <typename V>
struct Shape;
template <>
struct Shape<void> {
  using Value = void;
  using Outs = std::tuple<>;
};
template <>
struct Shape<Answer> {
  using Value = bool;
  using Outs = std::tuple<>;
};
template <>
struct Shape<double> {
  using Value = double;
  using Outs = std::tuple<gdouble>;
  static double make(gdouble v) noexcept { return v; }
};
template <>
struct Shape<bool> {
  using Value = bool;
  using Outs = std::tuple<gboolean>;
  static bool make(gboolean v) noexcept { return v != FALSE; }
};
template <>
struct Shape<std::int32_t> {
  using Value = std::int32_t;
  using Outs = std::tuple<gint32>;
  static std::int32_t make(gint32 v) noexcept { return v; }
};
template <typename E>
requires std::is_enum_v<E>
struct Shape<E> {
  using Value = E;
  using Outs = std::tuple<E>;
  static E make(E v) noexcept { return v; }
};
template <>
struct Shape<Capabilities> {
  using Value = Capabilities;
  using Outs = std::tuple<OpticsCapabilities>;
  static Capabilities make(const OpticsCapabilities &c) noexcept {
    return {c.zoom_supported != FALSE, c.focus_supported != FALSE,
            c.continuous_focus_supported != FALSE, c.installation_focus_supported != FALSE,
            c.autofocus_supported != FALSE};
  }
};
template <>
struct Shape<MagnificationLimits> {
  using Value = MagnificationLimits;
  using Outs = std::tuple<gdouble, gdouble>;
  static MagnificationLimits make(gdouble min, gdouble max) noexcept { return {min, max}; }
};
template <>
struct Shape<MarginDioptreLimits> {
  using Value = MarginDioptreLimits;
  using Outs = std::tuple<gdouble, gdouble>;
  static MarginDioptreLimits make(gdouble min, gdouble max) noexcept { return {min, max}; }
};
template <>
struct Shape<FocusWindow> {
  using Value = FocusWindow;
  using Outs = std::tuple<gdouble, gdouble, gdouble, gdouble>;
  static FocusWindow make(gdouble x, gdouble y, gdouble w, gdouble h) noexcept {
    return {x, y, w, h};
  }
};
template <>
struct Shape<FovLimits> {
  using Value = FovLimits;
  using Outs = std::tuple<gdouble, gdouble, gdouble, gdouble>;
  static FovLimits make(gdouble wh, gdouble wv, gdouble th, gdouble tv) noexcept {
    return {wh, wv, th, tv};
  }
};

template <typename V>
using Value = typename Shape<V>::Value;

// Calls a blocking function or a _finish with its leading arguments, the
// out-values of V and an error location, and gives the Result.
template <typename V, typename Fn, typename... Ins>
Result<Value<V>> collect(Fn fn, Ins... ins) {
  GError *error = nullptr;
  if constexpr (std::is_same_v<V, Answer>) {
    const gboolean yes = fn(ins..., &error);
    if (error != nullptr) return Error::take(error);
    return yes != FALSE;
  } else {
    typename Shape<V>::Outs outs{};
    std::apply([&](auto &...out) { fn(ins..., &out..., &error); }, outs);
    if (error != nullptr) return Error::take(error);
    if constexpr (std::is_void_v<Value<V>>)
      return {};
    else
      return std::apply([](auto &...out) { return Shape<V>::make(out...); }, outs);
  }
}

template <typename V, typename Fn, typename... Ins>
Result<Value<V>> call(Fn fn, Ins... ins) {
  return collect<V>(fn, ins...);
}

// The GCancellable a call is started with; for a stop_token one of the
// call's own, cancelled by a stop request, kept until the call has ended.
class Armed {
 public:
  explicit Armed(const Cancellation &cancel) {
    if (cancel.stop_token().stop_possible()) {
      own_ = g_cancellable_new();
      stop_.emplace(cancel.stop_token(), Cancel{own_});
    } else {
      borrowed_ = cancel.cancellable();
    }
  }
  Armed(const Armed &) = delete;
  Armed &operator=(const Armed &) = delete;
  ~Armed() {
    stop_.reset();  // waits for a stop callback running in another thread
    if (own_ != nullptr) g_object_unref(own_);
  }
  GCancellable *get() const noexcept { return own_ != nullptr ? own_ : borrowed_; }
  // Ends a call whose cancellable is its own; a borrowed one belongs to others too.
  void cancel_own() const noexcept {
    if (own_ == nullptr) return;
    // The call may end inside the cancel and free this: hold it till then.
    GCancellable *c = static_cast<GCancellable *>(g_object_ref(own_));
    g_cancellable_cancel(c);
    g_object_unref(c);
  }

 private:
  struct Cancel {
    GCancellable *c;
    void operator()() const noexcept { g_cancellable_cancel(c); }
  };
  GCancellable *borrowed_ = nullptr;
  GCancellable *own_ = nullptr;
  std::optional<std::stop_callback<Cancel>> stop_;
};

// One awaitable call in flight: shared by its Operation and by the C call,
// whichever ends last frees it.
template <typename T>
struct Pending {
  explicit Pending(const Cancellation &cancel) : armed(cancel) {}
  Armed armed;
  std::optional<Result<T>> result;
  std::coroutine_handle<> waiter;
  bool in_flight = true;
  bool detached = false;  // its Operation is gone: free it, resume nothing
};

// Ends a call of a C pair: `finish` with the out-values of V.
template <typename V, auto finish>
struct Finisher {
  using Value = cxx_detail::Value<V>;
  static Result<Value> get(GAsyncResult *result) { return collect<V>(finish, result); }
};

template <typename Finish>
void pending_ready(GObject *, GAsyncResult *result, gpointer data) {
  auto *p = static_cast<Pending<typename Finish::Value> *>(data);
  p->result.emplace(Finish::get(result));
  p->in_flight = false;
  if (p->detached)
    delete p;
  else if (p->waiter)
    std::exchange(p->waiter, nullptr).resume();
}

template <typename F, typename T>
concept CallbackOf = std::invocable<F &, Result<T>>;

// A call with a callable to call back, owned by the C call until it ends.
template <typename T, typename F>
struct Waiting {
  Waiting(const Cancellation &cancel, F &&f) : armed(cancel), done(std::move(f)) {}
  Armed armed;
  F done;
};

// An exception leaving a callback must not unwind through the main loop.
template <typename F, typename T>
void call_back(F &f, Result<T> &&result) noexcept {
  std::invoke(f, std::move(result));
}

template <typename V, auto finish, typename F>
void waiting_ready(GObject *, GAsyncResult *result, gpointer data) {
  std::unique_ptr<Waiting<Value<V>, F>> w(static_cast<Waiting<Value<V>, F> *>(data));
  call_back(w->done, collect<V>(finish, result));
}

}  // namespace cxx_detail

// An asynchronous call in flight, started when it was made: co_await gives
// its Result, resumed from the callback of the C pair in the thread-default
// main context of the thread that started it. Move-only. Destroyed before
// the call ended (its coroutine destroyed), it resumes nothing; the call
// ends on its own, at once when it was started with a stop_token, and its
// result is dropped.
template <typename T>
class [[nodiscard]] Operation {
 public:
  explicit Operation(cxx_detail::Pending<T> *p) noexcept : p_(p) {}
  Operation(Operation &&o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Operation &operator=(Operation &&) = delete;
  Operation(const Operation &) = delete;
  Operation &operator=(const Operation &) = delete;
  ~Operation() {
    if (p_ == nullptr) return;
    if (p_->in_flight) {
      p_->detached = true;
      p_->waiter = nullptr;
      p_->armed.cancel_own();
    } else {
      delete p_;
    }
  }

  // The call has ended: co_await gives its Result without suspending.
  bool done() const noexcept { return !p_->in_flight; }

  struct Awaiter {
    cxx_detail::Pending<T> *p;
    bool await_ready() const noexcept { return !p->in_flight; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { p->waiter = waiter; }
    Result<T> await_resume() { return std::move(*p->result); }
  };
  // co_await gives the Result, once: it is moved out.
  Awaiter operator co_await() &noexcept { return {p_}; }
  Awaiter operator co_await() &&noexcept { return {p_}; }

 private:
  cxx_detail::Pending<T> *p_;
};

namespace cxx_detail {

// Starts a call: `start(cancellable, callback, data)`, ended by Finish.
template <typename Finish, typename Start>
Operation<typename Finish::Value> start_operation(Start start, const Cancellation &cancel) {
  auto *p = new Pending<typename Finish::Value>(cancel);
  start(p->armed.get(), pending_ready<Finish>, p);
  return Operation<typename Finish::Value>(p);
}

template <typename V, auto finish, typename Start, typename... Ins>
Operation<Value<V>> await(Start start, const Cancellation &cancel, Ins... ins) {
  return start_operation<Finisher<V, finish>>(
      [&](GCancellable *c, GAsyncReadyCallback ready, gpointer p) { start(ins..., c, ready, p); },
      cancel);
}

template <typename V, auto finish, typename Start, typename F, typename... Ins>
void then(Start start, const Cancellation &cancel, F &&f, Ins... ins) {
  using Fn = std::decay_t<F>;
  auto *w = new Waiting<Value<V>, Fn>(cancel, Fn(std::forward<F>(f)));
  start(ins..., w->armed.get(), waiting_ready<V, finish, Fn>, w);
}

template <typename F, typename T>
concept Callback = CallbackOf<std::decay_t<F>, T>;

}  // namespace cxx_detail

template <typename T = void>
class [[nodiscard]] Task;

namespace cxx_detail {

struct TaskPromiseBase {
  std::coroutine_handle<> continuation;
#if defined(OPTICS_HPP_HAS_EXCEPTIONS)
  std::exception_ptr exception;
  void unhandled_exception() noexcept { exception = std::current_exception(); }
  void rethrow() const {
    if (exception) std::rethrow_exception(exception);
  }
#else
  void unhandled_exception() noexcept { std::terminate(); }
  void rethrow() const noexcept {}
#endif
  // Runs at once, up to its first suspension, in the caller's thread.
  std::suspend_never initial_suspend() noexcept { return {}; }
  struct Final {
    bool await_ready() noexcept { return false; }
    template <typename P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
      std::coroutine_handle<> next = h.promise().continuation;
      return next ? next : std::noop_coroutine();
    }
    void await_resume() noexcept {}
  };
  Final final_suspend() noexcept { return {}; }
};

template <typename T>
struct TaskPromise : TaskPromiseBase {
  std::optional<T> value;
  Task<T> get_return_object() noexcept;
  void return_value(T v) { value.emplace(std::move(v)); }
  T take() {
    rethrow();
    return std::move(*value);
  }
};

template <>
struct TaskPromise<void> : TaskPromiseBase {
  Task<void> get_return_object() noexcept;
  void return_void() noexcept {}
  void take() const { rethrow(); }
};

}  // namespace cxx_detail

// The coroutine type: a function that co_awaits the calls returns a Task.
// It starts when called and runs in the caller's thread up to its first
// co_await of a call still in flight; each call then resumes it from the
// thread-default main context of the thread that started that call, so a
// Task runs where it was started, while that context is iterated. Another
// Task co_awaits it for its value; done() and result() serve a caller that
// is no coroutine. Move-only; destroying it destroys the coroutine, which is
// then never resumed (its calls in flight end on their own and are dropped).
template <typename T>
class [[nodiscard]] Task {
 public:
  using promise_type = cxx_detail::TaskPromise<T>;

  Task(Task &&o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
  Task &operator=(Task &&o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, nullptr);
    }
    return *this;
  }
  Task(const Task &) = delete;
  Task &operator=(const Task &) = delete;
  ~Task() {
    if (h_) h_.destroy();
  }

  // The coroutine has returned (or let an exception out).
  bool done() const noexcept { return h_ && h_.done(); }
  // What it returned, once done(); an exception it let out is thrown here.
  T result() { return h_.promise().take(); }

  struct Awaiter {
    std::coroutine_handle<promise_type> h;
    bool await_ready() const noexcept { return h.done(); }
    void await_suspend(std::coroutine_handle<> waiter) noexcept {
      h.promise().continuation = waiter;
    }
    T await_resume() { return h.promise().take(); }
  };
  // co_await gives what it returned, once done.
  Awaiter operator co_await() &noexcept { return {h_}; }
  Awaiter operator co_await() &&noexcept { return {h_}; }

 private:
  friend promise_type;
  explicit Task(std::coroutine_handle<promise_type> h) noexcept : h_(h) {}
  std::coroutine_handle<promise_type> h_;
};

namespace cxx_detail {

template <typename T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
  return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}
inline Task<void> TaskPromise<void>::get_return_object() noexcept {
  return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}

class ErrorCategory final : public std::error_category {
 public:
  const char *name() const noexcept override { return OPTICS_ERROR_DOMAIN_NAME; }
  std::string message(int code) const override {
    switch (code) {
      case OPTICS_ERROR_DBUS_CONNECTION:
        return "Failed to obtain dbus connection";
      case OPTICS_ERROR_DBUS_CALL:
        return "Error when making dbus call";
      case OPTICS_ERROR_INTERNAL:
        return "Unspecified internal error";
      case OPTICS_ERROR_RESET_POSITIONS:
        return "Failed to reset positions";
      case OPTICS_ERROR_SET_FOCUS:
        return "Failed to set focus";
      case OPTICS_ERROR_SET_DIOPTRE:
        return "Failed to set dioptre";
      case OPTICS_ERROR_INVALID_PARAMETER:
        return "Invalid parameter value";
      case OPTICS_ERROR_NOT_SUPPORTED:
        return "Function not supported";
      case OPTICS_ERROR_UNEXPECTED_RETURN:
        return "Unexpected DBus return value";
      case OPTICS_ERROR_SET_FOCUS_NEAR_LIMIT:
        return "Failed to set focus near limit";
      case OPTICS_ERROR_SET_FOCUS_FAR_LIMIT:
        return "Failed to set focus far limit";
      default:
        return "Unknown liboptics error " + std::to_string(code);
    }
  }
};

// The category of an error in a domain that is neither the library's nor a
// cancellation; the domain itself stays in the Error.
class GErrorCategory final : public std::error_category {
 public:
  const char *name() const noexcept override { return "glib-error"; }
  std::string message(int code) const override { return "GLib error " + std::to_string(code); }
};

inline const std::error_category &gerror_category() noexcept {
  static const GErrorCategory category;
  return category;
}

}  // namespace cxx_detail

inline const std::error_category &error_category() noexcept {
  static const cxx_detail::ErrorCategory category;
  return category;
}

inline std::error_code Error::error_code() const noexcept {
  if (is_optics()) return {code_, error_category()};
  if (is_cancelled()) return std::make_error_code(std::errc::operation_canceled);
  return {code_, cxx_detail::gerror_category()};
}

// The one owner of a reference to the system-bus connection: movable, never
// copied. A program that holds it for its lifetime spares every call a new
// connection (the library keeps none of its own).
class Bus {
 public:
  Bus() noexcept = default;
  // Takes over a reference the caller owns.
  explicit Bus(GDBusConnection *connection) noexcept : c_(connection) {}
  Bus(Bus &&o) noexcept : c_(std::exchange(o.c_, nullptr)) {}
  Bus &operator=(Bus &&o) noexcept {
    if (this != &o) {
      if (c_ != nullptr) g_object_unref(c_);
      c_ = std::exchange(o.c_, nullptr);
    }
    return *this;
  }
  Bus(const Bus &) = delete;
  Bus &operator=(const Bus &) = delete;
  ~Bus() {
    if (c_ != nullptr) g_object_unref(c_);
  }
  GDBusConnection *get() const noexcept { return c_; }
  explicit operator bool() const noexcept { return c_ != nullptr; }

 private:
  GDBusConnection *c_ = nullptr;
};

namespace cxx_detail {

struct BusFinisher {
  using Value = Bus;
  static Result<Bus> get(GAsyncResult *result) {
    GError *error = nullptr;
    GDBusConnection *c = g_bus_get_finish(result, &error);
    if (c == nullptr) return Error::take(error);
    return Bus(c);
  }
};

}  // namespace cxx_detail

// The system bus (g_bus_get_sync), blocking: the bus library's error on failure.
inline Result<Bus> system_bus() {
  GError *error = nullptr;
  GDBusConnection *c = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
  if (c == nullptr) return Error::take(error);
  return Bus(c);
}

// The system bus without blocking (g_bus_get): an awaitable of the Result.
inline Operation<Bus> system_bus_async(Cancellation cancel = {}) {
  return cxx_detail::start_operation<cxx_detail::BusFinisher>(
      [](GCancellable *c, GAsyncReadyCallback ready, gpointer p) {
        g_bus_get(G_BUS_TYPE_SYSTEM, c, ready, p);
      },
      cancel);
}

// The calls, in the order of optics.h. Each function comes three ways, with
// the checks, exchanges and errors of its C function (see its reference):
//   NAME(ins...)                       blocking, gives Result<V>;
//   NAME_async(ins..., cancel)         an Operation<V> to co_await;
//   NAME_async(ins..., cancel, done)   calls done(Result<V>) once, in the
//                                      main context the C pair calls back in.

// get_capabilities: Tells what the unit can do. Every unit answers; no capability is needed.
// Blocking, as optics_get_capabilities(); the same errors.
inline Result<Capabilities> get_capabilities(guint32 optics_index) {
  return cxx_detail::call<Capabilities>(optics_get_capabilities, optics_index);
}
// Started as optics_get_capabilities_async(): an awaitable of the Result.
inline Operation<Capabilities> get_capabilities_async(guint32 optics_index,
                                                      Cancellation cancel = {}) {
  return cxx_detail::await<Capabilities, optics_get_capabilities_finish>(
      optics_get_capabilities_async, cancel, optics_index);
}
// Started as optics_get_capabilities_async(): `done` gets the Result.
template <cxx_detail::Callback<Capabilities> F>
void get_capabilities_async(guint32 optics_index, Cancellation cancel, F &&done) {
  cxx_detail::then<Capabilities, optics_get_capabilities_finish>(
      optics_get_capabilities_async, cancel, std::forward<F>(done), optics_index);
}

// set_trace_mode: Sets how the focus follows the zoom. Needs zoom control.
// Blocking, as optics_set_trace_mode(); the same errors.
inline Result<void> set_trace_mode(guint32 optics_index, OpticsZoomTraceMode mode) {
  return cxx_detail::call<void>(optics_set_trace_mode, optics_index, mode);
}
// Started as optics_set_trace_mode_async(): an awaitable of the Result.
inline Operation<void> set_trace_mode_async(guint32 optics_index, OpticsZoomTraceMode mode,
                                            Cancellation cancel = {}) {
  return cxx_detail::await<void, optics_set_trace_mode_finish>(optics_set_trace_mode_async, cancel,
                                                               optics_index, mode);
}
// Started as optics_set_trace_mode_async(): `done` gets the Result.
template <cxx_detail::Callback<void> F>
void set_trace_mode_async(guint32 optics_index, OpticsZoomTraceMode mode, Cancellation cancel,
                          F &&done) {
  cxx_detail::then<void, optics_set_trace_mode_finish>(optics_set_trace_mode_async, cancel,
                                                       std::forward<F>(done), optics_index, mode);
}

// set_zoom_speed: Sets the speed of the unit's zoom travel. Needs zoom control.
// Blocking, as optics_set_zoom_speed(); the same errors.
inline Result<void> set_zoom_speed(guint32 optics_index, double speed) {
  return cxx_detail::call<void>(optics_set_zoom_speed, optics_index, speed);
}
// Started as optics_set_zoom_speed_async(): an awaitable of the Result.
inline Operation<void> set_zoom_speed_async(guint32 optics_index, double speed,
                                            Cancellation cancel = {}) {
  return cxx_detail::await<void, optics_set_zoom_speed_finish>(optics_set_zoom_speed_async, cancel,
                                                               optics_index, speed);
}
// Started as optics_set_zoom_speed_async(): `done` gets the Result.
template <cxx_detail::Callback<void> F>
void set_zoom_speed_async(guint32 optics_index, double speed, Cancellation cancel, F &&done) {
  cxx_detail::then<void, optics_set_zoom_speed_finish>(optics_set_zoom_speed_async, cancel,
                                                       std::forward<F>(done), optics_index, speed);
}

// get_zoom_speed: Reads the speed of the unit's zoom travel. Needs zoom control.
// Blocking, as optics_get_zoom_speed(); the same errors.
inline Result<double> get_zoom_speed(guint32 optics_index) {
  return cxx_detail::call<double>(optics_get_zoom_speed, optics_index);
}
// Started as optics_get_zoom_speed_async(): an awaitable of the Result.
inline Operation<double> get_zoom_speed_async(guint32 optics_index, Cancellation cancel = {}) {
  return cxx_detail::await<double, optics_get_zoom_speed_finish>(optics_get_zoom_speed_async,
                                                                 cancel, optics_index);
}
// Started as optics_get_zoom_speed_async(): `done` gets the Result.
template <cxx_detail::Callback<double> F>
void get_zoom_speed_async(guint32 optics_index, Cancellation cancel, F &&done) {
  cxx_detail::then<double, optics_get_zoom_speed_finish>(optics_get_zoom_speed_async, cancel,
                                                         std::forward<F>(done), optics_index);
}

// set_zoom: Starts the zoom towards zoom: the optics daemon is sent the magnification 1 + (maximum
// − 1) × zoom, with one rounding, so that 0 and 1 give the limits exactly. The call returns when
// the daemon has taken the request; the lens may still be travelling (follow it with get_zoom()).
// Needs zoom control. Blocking, as optics_set_zoom(); the same errors.
inline Result<void> set_zoom(guint32 optics_index, double zoom) {
  return cxx_detail::call<void>(optics_set_zoom, optics_index, zoom);
}
// Started as optics_set_zoom_async(): an awaitable of the Result.
inline Operation<void> set_zoom_async(guint32 optics_index, double zoom, Cancellation cancel = {}) {
  return cxx_detail::await<void, optics_set_zoom_finish>(optics_set_zoom_async, cancel,
                                                         optics_index, zoom);
}
// Started as optics_set_zoom_async(): `done` gets the Result.
template <cxx_detail::Callback<void> F>
void set_zoom_async(guint32 optics_index, double zoom, Cancellation cancel, F &&done) {
  cxx_detail::then<void, optics_set_zoom_finish>(optics_set_zoom_async, cancel,
                                                 std::forward<F>(done), optics_index, zoom);
}

// get_zoom: Reads where the zoom is now: (magnification − 1) / (maximum − 1), not clamped. A unit
// whose maximum magnification is 1.0 has one position, zoom 0. A magnification above the cached
// maximum means the maximum changed behind this process (FBC switched by another, the daemon
// restarted): the maximum is read again, kept, and the zoom computed from it. Needs zoom control.
// Blocking, as optics_get_zoom(); the same errors.
inline Result<double> get_zoom(guint32 optics_index) {
  return cxx_detail::call<double>(optics_get_zoom, optics_index);
}
// Started as optics_get_zoom_async(): an awaitable of the Result.
inline Operation<double> get_zoom_async(guint32 optics_index, Cancellation cancel = {}) {
  return cxx_detail::await<double, optics_get_zoom_finish>(optics_get_zoom_async, cancel,
                                                           optics_index);
}
// Started as optics_get_zoom_async(): `done` gets the Result.
template <cxx_detail::Callback<double> F>
void get_zoom_async(guint32 optics_index, Cancellation cancel, F &&done) {
  cxx_detail::then<double, optics_get_zoom_finish>(optics_get_zoom_async, cancel,
                                                   std::forward<F>(done), optics_index);
}

// get_magnification_limits: Reads the unit's magnification range, over which the zoom is
// normalised. Needs zoom control. Blocking, as optics_get_magnification_limits(); the same errors.
inline Result<MagnificationLimits> get_magnification_limits(guint32 optics_index) {
  return cxx_detail::call<MagnificationLimits>(optics_get_magnification_limits, optics_index);
}
// Started as optics_get_magnification_limits_async(): an awaitable of the Result.
inline Operation<MagnificationLimits> get_magnification_limits_async(guint32 optics_index,
                                                                     Cancellation cancel = {}) {
  return cxx_detail::await<MagnificationLimits, optics_get_magnification_limits_finish>(
      optics_get_magnification_limits_async, cancel, optics_index);
}
// Started as optics_get_magnification_limits_async(): `done` gets the Result.
template <cxx_detail::Callback<MagnificationLimits> F>
void get_magnification_limits_async(guint32 optics_index, Cancellation cancel, F &&done) {
  cxx_detail::then<MagnificationLimits, optics_get_magnification_limits_finish>(
      optics_get_magnification_limits_async, cancel, std::forward<F>(done), optics_index);
}

// stop_zoom: Stops a zoom travel where it is. Needs zoom control.
// Blocking, as optics_stop_zoom(); the same errors.
inline Result<void> stop_zoom(guint32 optics_index) {
  return cxx_detail::call<void>(optics_stop_zoom, optics_index);
}
// Started as optics_stop_zoom_async(): an awaitable of the Result.
inline Operation<void> stop_zoom_async(guint32 optics_index, Cancellation cancel = {}) {
  return cxx_detail::await<void, optics_stop_zoom_finish>(optics_stop_zoom_async, cancel,
                                                          optics_index);
}
// Started as optics_stop_zoom_async(): `done` gets the Result.
template <cxx_detail::Callback<void> F>
void stop_zoom_async(guint32 optics_index, Cancellation cancel, F &&done) {
  cxx_detail::then<void, optics_stop_zoom_finish>(optics_stop_zoom_async, cancel,
                                                  std::forward<F>(done), optics_index);
}

// set_focus: Moves the focus to focus. Needs focus control; works in both focus modes
// ("SetLegacyFocusPosition" of "com.vorn.ContinuousFocus" in the continuous mode,
// "SetFocusPosition" of "com.vorn.InstallationFocus" in the installation mode). Blocking, as
// optics_set_focus(); the same errors.
inline Result<void> set_focus(guint32 optics_index, double focus) {
  return cxx_detail::call<void>(optics_set_focus, optics_index, focus);
}
// Started as optics_set_focus_async(): an awaitable of the Result.
inline Operation<void> set_focus_async(guint32 optics_index, double focus,
                                       Cancellation cancel = {}) {
  return cxx_detail::await<void, optics_set_focus_finish>(optics_set_focus_async, cancel,
                                                          optics_index, focus);
}
// Started as optics_set_focus_async(): `done` gets the Result.
template <cxx_detail::Callback<void> F>
void set_focus_async(guint32 optics_index, double focus, Cancellation cancel, F &&done) {
  cxx_detail::then<void, optics_set_focus_finish>(optics_set_focus_async, cancel,
                                                  std::forward<F>(done), optics_index, focus);
}

// get_focus: Reads the focus position. Needs focus control; works in both focus modes
// ("GetLegacyFocusPosition" or "GetFocusPosition"). Blocking, as optics_get_focus(); the same
// errors.
inline Result<double> get_focus(guint32 optics_index) {
  return cxx_detail::call<double>(optics_get_focus, optics_index);
}
// Started as optics_get_focus_async(): an awaitable of the Result.
inline Operation<double> get_focus_async(guint32 optics_index, Cancellation cancel = {}) {
  return cxx_detail::await<double, optics_get_focus_finish>(optics_get_focus_async, cancel,
                                                            optics_index);
}
// Started as optics_get_focus_async(): `done` gets the Result.
template <cxx_detail::Callback<double> F>
void get_focus_async(guint32 optics_index, Cancellation cancel, F &&done) {
  cxx_detail::then<double, optics_get_focus_finish>(optics_get_focus_async, cancel,
                                                    std::forward<F>(done), optics_index);
}

// set_focus_window: Sets the focus window, the part of the image that autofocus judges, in
// normalised image coordinates. A window of width or height 0 is valid. Needs focus control; works
// in both focus modes. Blocking, as optics_set_focus_window(); the same errors.
inline Result<void> set_focus_window(guint32 optics_index, double upper_left_x, double upper_left_y,
                                     double width, double height) {
  return cxx_detail::call<void>(optics_set_focus_window, optics_index, upper_left_x, upper_left_y,
                                width, height);
}
// Started as optics_set_focus_window_async(): an awaitable of the Result.
inline Operation<void> set_focus_window_async(guint32 optics_index, double upper_left_x,
                                              double upper_left_y, double width, double height,
                                              Cancellation cancel = {}) {
  return cxx_detail::await<void, optics_set_focus_window_finish>(optics_set_focus_window_async,
                                                                 cancel, optics_index, upper_left_x,
                                                                 upper_left_y, width, height);
}
// Started as optics_set_focus_window_async(): `done` gets the Result.
template <cxx_detail::Callback<void> F>
void set_focus_window_async(guint32 optics_index, double upper_left_x, double upper_left_y,
                            double width, double height, Cancellation cancel, F &&done) {
  cxx_detail::then<void, optics_set_focus_window_finish>(optics_set_focus_window_async, cancel,
                                                         std::forward<F>(done), optics_index,
                                                         upper_left_x, upper_left_y, width, height);
}

// get_focus_window: Reads the focus window, as set_focus_window() takes it. Needs focus control;
// works in both focus modes. Blocking, as optics_get_focus_window(); the same errors.
inline Result<FocusWindow> get_focus_window(guint32 optics_index) {
  return cxx_detail::call<FocusWindow>(optics_get_focus_window, optics_index);
}
// Started as optics_get_focus_window_async(): an awaitable of the Result.
inline Operation<FocusWindow> get_focus_window_async(guint32 optics_index,
                                                     Cancellation cancel = {}) {
  return cxx_detail::await<FocusWindow, optics_get_focus_window_finish>(
      optics_get_focus_window_async, cancel, optics_index);
}
// Started as optics_get_focus_window_async(): `done` gets the Result.
template <cxx_detail::Callback<FocusWindow> F>
void get_focus_window_async(guint32 optics_index, Cancellation cancel, F &&done) {
  cxx_detail::then<FocusWindow, optics_get_focus_window_finish>(
      optics_get_focus_window_async, cancel, std::forward<F>(done), optics_index);
}

// perform_focus_search: Starts a focus search ("Search" in the continuous mode, "PerformSearch" in
// the installation mode) and returns when the daemon has taken it, not when it ends;
// get_focus_moving() tells when the drive stands still. Needs focus control. Blocking, as
// optics_perform_focus_search(); the same errors.
inline Result<void> perform_focus_search(guint32 optics_index) {
  return cxx_detail::call<void>(optics_perform_focus_search, optics_index);
}
// Started as optics_perform_focus_search_async(): an awaitable of the Result.
inline Operation<void> perform_focus_search_async(guint32 optics_index, Cancellation cancel = {}) {
  return cxx_detail::await<void, optics_perform_focus_search_finish>(
      optics_perform_focus_search_async, cancel, optics_index);
}
// Started as optics_perform_focus_search_async(): `done` gets the Result.
template <cxx_detail::Callback<void> F>
void perform_focus_search_async(guint32 optics_index, Cancellation cancel, F &&done) {
  cxx_detail::then<void, optics_perform_focus_search_finish>(
      optics_perform_focus_search_async, cancel, std::forward<F>(done), optics_index);
}

// enable_continuous_autofocus: Switches continuous autofocus; switching on also starts a focus
// search. Needs the continuous focus mode. Blocking, as optics_enable_continuous_autofocus(); the
// same errors.
inline Result<void> enable_continuous_autofocus(guint32 optics_index, bool enabled) {
  return cxx_detail::call<void>(optics_enable_continuous_autofocus, optics_index, enabled);
}
// Started as optics_enable_continuous_autofocus_async(): an awaitable of the Result.
inline Operation<void> enable_continuous_autofocus_async(guint32 optics_index, bool enabled,
                                                         Cancellation cancel = {}) {
  return cxx_detail::await<void, optics_enable_continuous_autofocus_finish>(
      optics_enable_continuous_autofocus_async, cancel, optics_index, enabled);
}
// Started as optics_enable_continuous_autofocus_async(): `done` gets the Result.
template <cxx_detail::Callback<void> F>
void enable_continuous_autofocus_async(guint32 optics_index, bool enabled, Cancellation cancel,
                                       F &&done) {
  cxx_detail::then<void, optics_enable_continuous_autofocus_finish>(
      optics_enable_continuous_autofocus_async, cancel, std::forward<F>(done), optics_index,
      enabled);
}

// get_continuous_autofocus_enabled_status: Reads whether continuous autofocus is on. Needs the
// continuous focus mode. Blocking, as optics_get_continuous_autofocus_enabled_status(); the same
// errors.
inline Result<bool> get_continuous_autofocus_enabled_status(guint32 optics_index) {
  return cxx_detail::call<bool>(optics_get_continuous_autofocus_enabled_status, optics_index);
}
// Started as optics_get_continuous_autofocus_enabled_status_async(): an awaitable of the Result.
inline Operation<bool> get_continuous_autofocus_enabled_status_async(guint32 optics_index,
                                                                     Cancellation cancel = {}) {
  return cxx_detail::await<bool, optics_get_continuous_autofocus_enabled_status_finish>(
      optics_get_continuous_autofocus_enabled_status_async, cancel, optics_index);
}
// Started as optics_get_continuous_autofocus_enabled_status_async(): `done` gets the Result.
template <cxx_detail::Callback<bool> F>
void get_continuous_autofocus_enabled_status_async(guint32 optics_index, Cancellation cancel,
                                                   F &&done) {
  cxx_detail::then<bool, optics_get_continuous_autofocus_enabled_status_finish>(
      optics_get_continuous_autofocus_enabled_status_async, cancel, std::forward<F>(done),
      optics_index);
}

// enable_spotfocus: Switches spot focus, by setting the focus window: on, the window (0.4, 0.4,
// 0.2, 0.2) in the middle of the image; off, the whole image (0, 0, 1, 1), whatever window was set
// before. get_focus_window() reads it back. Needs the continuous focus mode. Blocking, as
// optics_enable_spotfocus(); the same errors.
inline Result<void> enable_spotfocus(guint32 optics_index, bool enabled) {
  return cxx_detail::call<void>(optics_enable_spotfocus, optics_index, enabled);
}
// Started as optics_enable_spotfocus_async(): an awaitable of the Result.
inline Operation<void> enable_spotfocus_async(guint32 optics_index, bool enabled,
                                              Cancellation cancel = {}) {
  return cxx_detail::await<void, optics_enable_spotfocus_finish>(optics_enable_spotfocus_async,
                                                                 cancel, optics_index, enabled);
}
// Started as optics_enable_spotfocus_async(): `done` gets the Result.
template <cxx_detail::Callback<void> F>
void enable_spotfocus_async(guint32 optics_index, bool enabled, Cancellation cancel, F &&done) {
  cxx_detail::then<void, optics_enable_spotfocus_finish>(
      optics_enable_spotfocus_async, cancel, std::forward<F>(done), optics_index, enabled);
}

// set_focus_near_limit: Sets the near limit of the autofocus range. It is not compared with the far
// limit. Needs the continuous focus mode. Blocking, as optics_set_focus_near_limit(); the same
// errors.
inline Result<void> set_focus_near_limit(guint32 optics_index, double near_limit) {
  return cxx_detail::call<void>(optics_set_focus_near_limit, optics_index, near_limit);
}
// Started as optics_set_focus_near_limit_async(): an awaitable of the Result.
inline Operation<void> set_focus_near_limit_async(guint32 optics_index, double near_limit,
                                                  Cancellation cancel = {}) {
  return cxx_detail::await<void, optics_set_focus_near_limit_finish>(
      optics_set_focus_near_limit_async, cancel, optics_index, near_limit);
}
// Started as optics_set_focus_near_limit_async(): `done` gets the Result.
template <cxx_detail::Callback<void> F>
void set_focus_near_limit_async(guint32 optics_index, double near_limit, Cancellation cancel,
                                F &&done) {
  cxx_detail::then<void, optics_set_focus_near_limit_finish>(
      optics_set_focus_near_limit_async, cancel, std::forward<F>(done), optics_index, near_limit);
}

// set_focus_far_limit: Sets the far limit of the autofocus range. It is not compared with the near
// limit. Needs the continuous focus mode. Blocking, as optics_set_focus_far_limit(); the same
// errors.
inline Result<void> set_focus_far_limit(guint32 optics_index, double far_limit) {
  return cxx_detail::call<void>(optics_set_focus_far_limit, optics_index, far_limit);
}
// Started as optics_set_focus_far_limit_async(): an awaitable of the Result.
inline Operation<void> set_focus_far_limit_async(guint32 optics_index, double far_limit,
                                                 Cancellation cancel = {}) {
  return cxx_detail::await<void, optics_set_focus_far_limit_finish>(
      optics_set_focus_far_limit_async, cancel, optics_index, far_limit);
}
// Started as optics_set_focus_far_limit_async(): `done` gets the Result.
template <cxx_detail::Callback<void> F>
void set_focus_far_limit_async(guint32 optics_index, double far_limit, Cancellation cancel,
                               F &&done) {
  cxx_detail::then<void, optics_set_focus_far_limit_finish>(
      optics_set_focus_far_limit_async, cancel, std::forward<F>(done), optics_index, far_limit);
}

// set_dioptre: Sets the autofocus dioptre. Needs the continuous focus mode.
// Blocking, as optics_set_dioptre(); the same errors.
inline Result<void> set_dioptre(guint32 optics_index, double dioptre) {
  return cxx_detail::call<void>(optics_set_dioptre, optics_index, dioptre);
}
// Started as optics_set_dioptre_async(): an awaitable of the Result.
inline Operation<void> set_dioptre_async(guint32 optics_index, double dioptre,
                                         Cancellation cancel = {}) {
  return cxx_detail::await<void, optics_set_dioptre_finish>(optics_set_dioptre_async, cancel,
                                                            optics_index, dioptre);
}
// Started as optics_set_dioptre_async(): `done` gets the Result.
template <cxx_detail::Callback<void> F>
void set_dioptre_async(guint32 optics_index, double dioptre, Cancellation cancel, F &&done) {
  cxx_detail::then<void, optics_set_dioptre_finish>(optics_set_dioptre_async, cancel,
                                                    std::forward<F>(done), optics_index, dioptre);
}

// dioptre_to_generic_focus: Asks the image daemon which focus position corresponds to dioptre.
// Nothing moves; pass the result to set_focus() to go there. Needs the continuous focus mode.
// Blocking, as optics_dioptre_to_generic_focus(); the same errors.
inline Result<double> dioptre_to_generic_focus(guint32 optics_index, double dioptre) {
  return cxx_detail::call<double>(optics_dioptre_to_generic_focus, optics_index, dioptre);
}
// Started as optics_dioptre_to_generic_focus_async(): an awaitable of the Result.
inline Operation<double> dioptre_to_generic_focus_async(guint32 optics_index, double dioptre,
                                                        Cancellation cancel = {}) {
  return cxx_detail::await<double, optics_dioptre_to_generic_focus_finish>(
      optics_dioptre_to_generic_focus_async, cancel, optics_index, dioptre);
}
// Started as optics_dioptre_to_generic_focus_async(): `done` gets the Result.
template <cxx_detail::Callback<double> F>
void dioptre_to_generic_focus_async(guint32 optics_index, double dioptre, Cancellation cancel,
                                    F &&done) {
  cxx_detail::then<double, optics_dioptre_to_generic_focus_finish>(
      optics_dioptre_to_generic_focus_async, cancel, std::forward<F>(done), optics_index, dioptre);
}

// set_dome_compensation: Switches the autofocus's compensation for a dome in front of the lens.
// Needs the continuous focus mode. Blocking, as optics_set_dome_compensation(); the same errors.
inline Result<void> set_dome_compensation(guint32 optics_index, bool enabled) {
  return cxx_detail::call<void>(optics_set_dome_compensation, optics_index, enabled);
}
// Started as optics_set_dome_compensation_async(): an awaitable of the Result.
inline Operation<void> set_dome_compensation_async(guint32 optics_index, bool enabled,
                                                   Cancellation cancel = {}) {
  return cxx_detail::await<void, optics_set_dome_compensation_finish>(
      optics_set_dome_compensation_async, cancel, optics_index, enabled);
}
// Started as optics_set_dome_compensation_async(): `done` gets the Result.
template <cxx_detail::Callback<void> F>
void set_dome_compensation_async(guint32 optics_index, bool enabled, Cancellation cancel,
                                 F &&done) {
  cxx_detail::then<void, optics_set_dome_compensation_finish>(
      optics_set_dome_compensation_async, cancel, std::forward<F>(done), optics_index, enabled);
}

// set_assisted_autofocus: Switches assisted autofocus. Needs the continuous focus mode.
// Blocking, as optics_set_assisted_autofocus(); the same errors.
inline Result<void> set_assisted_autofocus(guint32 optics_index, bool enabled) {
  return cxx_detail::call<void>(optics_set_assisted_autofocus, optics_index, enabled);
}
// Started as optics_set_assisted_autofocus_async(): an awaitable of the Result.
inline Operation<void> set_assisted_autofocus_async(guint32 optics_index, bool enabled,
                                                    Cancellation cancel = {}) {
  return cxx_detail::await<void, optics_set_assisted_autofocus_finish>(
      optics_set_assisted_autofocus_async, cancel, optics_index, enabled);
}
// Started as optics_set_assisted_autofocus_async(): `done` gets the Result.
template <cxx_detail::Callback<void> F>
void set_assisted_autofocus_async(guint32 optics_index, bool enabled, Cancellation cancel,
                                  F &&done) {
  cxx_detail::then<void, optics_set_assisted_autofocus_finish>(
      optics_set_assisted_autofocus_async, cancel, std::forward<F>(done), optics_index, enabled);
}

// get_uncompensated_margin_dioptre_limits: Reads the focus drive's uncompensated margin dioptre
// limits. Needs focus control. Blocking, as optics_get_uncompensated_margin_dioptre_limits(); the
// same errors.
inline Result<MarginDioptreLimits> get_uncompensated_margin_dioptre_limits(guint32 optics_index) {
  return cxx_detail::call<MarginDioptreLimits>(optics_get_uncompensated_margin_dioptre_limits,
                                               optics_index);
}
// Started as optics_get_uncompensated_margin_dioptre_limits_async(): an awaitable of the Result.
inline Operation<MarginDioptreLimits> get_uncompensated_margin_dioptre_limits_async(
    guint32 optics_index, Cancellation cancel = {}) {
  return cxx_detail::await<MarginDioptreLimits,
                           optics_get_uncompensated_margin_dioptre_limits_finish>(
      optics_get_uncompensated_margin_dioptre_limits_async, cancel, optics_index);
}
// Started as optics_get_uncompensated_margin_dioptre_limits_async(): `done` gets the Result.
template <cxx_detail::Callback<MarginDioptreLimits> F>
void get_uncompensated_margin_dioptre_limits_async(guint32 optics_index, Cancellation cancel,
                                                   F &&done) {
  cxx_detail::then<MarginDioptreLimits, optics_get_uncompensated_margin_dioptre_limits_finish>(
      optics_get_uncompensated_margin_dioptre_limits_async, cancel, std::forward<F>(done),
      optics_index);
}

// enable_ir_compensation: Switches the focus drive's infrared compensation. No capability is
// checked; a unit that cannot do it is refused by the optics daemon. Blocking, as
// optics_enable_ir_compensation(); the same errors.
inline Result<void> enable_ir_compensation(guint32 optics_index, bool enabled) {
  return cxx_detail::call<void>(optics_enable_ir_compensation, optics_index, enabled);
}
// Started as optics_enable_ir_compensation_async(): an awaitable of the Result.
inline Operation<void> enable_ir_compensation_async(guint32 optics_index, bool enabled,
                                                    Cancellation cancel = {}) {
  return cxx_detail::await<void, optics_enable_ir_compensation_finish>(
      optics_enable_ir_compensation_async, cancel, optics_index, enabled);
}
// Started as optics_enable_ir_compensation_async(): `done` gets the Result.
template <cxx_detail::Callback<void> F>
void enable_ir_compensation_async(guint32 optics_index, bool enabled, Cancellation cancel,
                                  F &&done) {
  cxx_detail::then<void, optics_enable_ir_compensation_finish>(
      optics_enable_ir_compensation_async, cancel, std::forward<F>(done), optics_index, enabled);
}

// enable_FBC: Switches FBC, which changes the unit's maximum magnification, and then reads that
// maximum anew into the cache that the zoom functions map onto. Needs the optics daemon's
// "FBCSupported"; no capability is checked. Blocking, as optics_enable_FBC(); the same errors.
inline Result<void> enable_FBC(guint32 optics_index, bool enabled) {
  return cxx_detail::call<void>(optics_enable_FBC, optics_index, enabled);
}
// Started as optics_enable_FBC_async(): an awaitable of the Result.
inline Operation<void> enable_FBC_async(guint32 optics_index, bool enabled,
                                        Cancellation cancel = {}) {
  return cxx_detail::await<void, optics_enable_FBC_finish>(optics_enable_FBC_async, cancel,
                                                           optics_index, enabled);
}
// Started as optics_enable_FBC_async(): `done` gets the Result.
template <cxx_detail::Callback<void> F>
void enable_FBC_async(guint32 optics_index, bool enabled, Cancellation cancel, F &&done) {
  cxx_detail::then<void, optics_enable_FBC_finish>(optics_enable_FBC_async, cancel,
                                                   std::forward<F>(done), optics_index, enabled);
}

// stop_focus: Stops a focus movement of the drive where it is. Needs focus control.
// Blocking, as optics_stop_focus(); the same errors.
inline Result<void> stop_focus(guint32 optics_index) {
  return cxx_detail::call<void>(optics_stop_focus, optics_index);
}
// Started as optics_stop_focus_async(): an awaitable of the Result.
inline Operation<void> stop_focus_async(guint32 optics_index, Cancellation cancel = {}) {
  return cxx_detail::await<void, optics_stop_focus_finish>(optics_stop_focus_async, cancel,
                                                           optics_index);
}
// Started as optics_stop_focus_async(): `done` gets the Result.
template <cxx_detail::Callback<void> F>
void stop_focus_async(guint32 optics_index, Cancellation cancel, F &&done) {
  cxx_detail::then<void, optics_stop_focus_finish>(optics_stop_focus_async, cancel,
                                                   std::forward<F>(done), optics_index);
}

// get_focus_moving: Tells whether the focus drive is moving, for example during a focus search.
// Needs focus control. Blocking, as optics_get_focus_moving(); the same errors.
inline Result<bool> get_focus_moving(guint32 optics_index) {
  return cxx_detail::call<bool>(optics_get_focus_moving, optics_index);
}
// Started as optics_get_focus_moving_async(): an awaitable of the Result.
inline Operation<bool> get_focus_moving_async(guint32 optics_index, Cancellation cancel = {}) {
  return cxx_detail::await<bool, optics_get_focus_moving_finish>(optics_get_focus_moving_async,
                                                                 cancel, optics_index);
}
// Started as optics_get_focus_moving_async(): `done` gets the Result.
template <cxx_detail::Callback<bool> F>
void get_focus_moving_async(guint32 optics_index, Cancellation cancel, F &&done) {
  cxx_detail::then<bool, optics_get_focus_moving_finish>(optics_get_focus_moving_async, cancel,
                                                         std::forward<F>(done), optics_index);
}

// set_daynight_state: Sets the day/night state. No capability is checked: a unit whose day/night
// cannot be controlled is refused by the optics daemon (OPTICS_ERROR_DBUS_CALL);
// is_daynight_controllable() asks first. Blocking, as optics_set_daynight_state(); the same errors.
inline Result<void> set_daynight_state(guint32 optics_index, OpticsDaynightState state) {
  return cxx_detail::call<void>(optics_set_daynight_state, optics_index, state);
}
// Started as optics_set_daynight_state_async(): an awaitable of the Result.
inline Operation<void> set_daynight_state_async(guint32 optics_index, OpticsDaynightState state,
                                                Cancellation cancel = {}) {
  return cxx_detail::await<void, optics_set_daynight_state_finish>(optics_set_daynight_state_async,
                                                                   cancel, optics_index, state);
}
// Started as optics_set_daynight_state_async(): `done` gets the Result.
template <cxx_detail::Callback<void> F>
void set_daynight_state_async(guint32 optics_index, OpticsDaynightState state, Cancellation cancel,
                              F &&done) {
  cxx_detail::then<void, optics_set_daynight_state_finish>(
      optics_set_daynight_state_async, cancel, std::forward<F>(done), optics_index, state);
}

// get_daynight_state: Reads the day/night state. No capability is checked.
// Blocking, as optics_get_daynight_state(); the same errors.
inline Result<OpticsDaynightState> get_daynight_state(guint32 optics_index) {
  return cxx_detail::call<OpticsDaynightState>(optics_get_daynight_state, optics_index);
}
// Started as optics_get_daynight_state_async(): an awaitable of the Result.
inline Operation<OpticsDaynightState> get_daynight_state_async(guint32 optics_index,
                                                               Cancellation cancel = {}) {
  return cxx_detail::await<OpticsDaynightState, optics_get_daynight_state_finish>(
      optics_get_daynight_state_async, cancel, optics_index);
}
// Started as optics_get_daynight_state_async(): `done` gets the Result.
template <cxx_detail::Callback<OpticsDaynightState> F>
void get_daynight_state_async(guint32 optics_index, Cancellation cancel, F &&done) {
  cxx_detail::then<OpticsDaynightState, optics_get_daynight_state_finish>(
      optics_get_daynight_state_async, cancel, std::forward<F>(done), optics_index);
}

// set_daynight_mode: Sets the day/night mode. No capability is checked: a unit whose day/night
// cannot be controlled is refused by the optics daemon (OPTICS_ERROR_DBUS_CALL). Blocking, as
// optics_set_daynight_mode(); the same errors.
inline Result<void> set_daynight_mode(guint32 optics_index, OpticsDaynightMode mode) {
  return cxx_detail::call<void>(optics_set_daynight_mode, optics_index, mode);
}
// Started as optics_set_daynight_mode_async(): an awaitable of the Result.
inline Operation<void> set_daynight_mode_async(guint32 optics_index, OpticsDaynightMode mode,
                                               Cancellation cancel = {}) {
  return cxx_detail::await<void, optics_set_daynight_mode_finish>(optics_set_daynight_mode_async,
                                                                  cancel, optics_index, mode);
}
// Started as optics_set_daynight_mode_async(): `done` gets the Result.
template <cxx_detail::Callback<void> F>
void set_daynight_mode_async(guint32 optics_index, OpticsDaynightMode mode, Cancellation cancel,
                             F &&done) {
  cxx_detail::then<void, optics_set_daynight_mode_finish>(
      optics_set_daynight_mode_async, cancel, std::forward<F>(done), optics_index, mode);
}

// get_daynight_mode: Reads the day/night mode. No capability is checked.
// Blocking, as optics_get_daynight_mode(); the same errors.
inline Result<OpticsDaynightMode> get_daynight_mode(guint32 optics_index) {
  return cxx_detail::call<OpticsDaynightMode>(optics_get_daynight_mode, optics_index);
}
// Started as optics_get_daynight_mode_async(): an awaitable of the Result.
inline Operation<OpticsDaynightMode> get_daynight_mode_async(guint32 optics_index,
                                                             Cancellation cancel = {}) {
  return cxx_detail::await<OpticsDaynightMode, optics_get_daynight_mode_finish>(
      optics_get_daynight_mode_async, cancel, optics_index);
}
// Started as optics_get_daynight_mode_async(): `done` gets the Result.
template <cxx_detail::Callback<OpticsDaynightMode> F>
void get_daynight_mode_async(guint32 optics_index, Cancellation cancel, F &&done) {
  cxx_detail::then<OpticsDaynightMode, optics_get_daynight_mode_finish>(
      optics_get_daynight_mode_async, cancel, std::forward<F>(done), optics_index);
}

// is_daynight_controllable: Asks whether the unit's day/night can be controlled. Unlike every other
// function, the result is the answer: FALSE with error still empty means "not controllable"; FALSE
// with error set means the question failed. Blocking, as optics_is_daynight_controllable(); the
// same errors.
inline Result<bool> is_daynight_controllable(guint32 optics_index) {
  return cxx_detail::call<cxx_detail::Answer>(optics_is_daynight_controllable, optics_index);
}
// Started as optics_is_daynight_controllable_async(): an awaitable of the Result.
inline Operation<bool> is_daynight_controllable_async(guint32 optics_index,
                                                      Cancellation cancel = {}) {
  return cxx_detail::await<cxx_detail::Answer, optics_is_daynight_controllable_finish>(
      optics_is_daynight_controllable_async, cancel, optics_index);
}
// Started as optics_is_daynight_controllable_async(): `done` gets the Result.
template <cxx_detail::Callback<bool> F>
void is_daynight_controllable_async(guint32 optics_index, Cancellation cancel, F &&done) {
  cxx_detail::then<cxx_detail::Answer, optics_is_daynight_controllable_finish>(
      optics_is_daynight_controllable_async, cancel, std::forward<F>(done), optics_index);
}

// calibrate: Asks the optics daemon to calibrate the unit's optics and returns when it has taken
// the request; get_reset_status() follows the work. No capability is checked. Blocking, as
// optics_calibrate(); the same errors.
inline Result<void> calibrate(guint32 optics_index) {
  return cxx_detail::call<void>(optics_calibrate, optics_index);
}
// Started as optics_calibrate_async(): an awaitable of the Result.
inline Operation<void> calibrate_async(guint32 optics_index, Cancellation cancel = {}) {
  return cxx_detail::await<void, optics_calibrate_finish>(optics_calibrate_async, cancel,
                                                          optics_index);
}
// Started as optics_calibrate_async(): `done` gets the Result.
template <cxx_detail::Callback<void> F>
void calibrate_async(guint32 optics_index, Cancellation cancel, F &&done) {
  cxx_detail::then<void, optics_calibrate_finish>(optics_calibrate_async, cancel,
                                                  std::forward<F>(done), optics_index);
}

// reset_positions: Resets the selected optics positions; which position each selector names is the
// optics daemon's. With all four FALSE it succeeds at once, without an exchange (the index is still
// checked). No capability is checked. Blocking, as optics_reset_positions(); the same errors.
inline Result<void> reset_positions(guint32 optics_index, bool selector_1, bool selector_2,
                                    bool selector_3, bool selector_4) {
  return cxx_detail::call<void>(optics_reset_positions, optics_index, selector_1, selector_2,
                                selector_3, selector_4);
}
// Started as optics_reset_positions_async(): an awaitable of the Result.
inline Operation<void> reset_positions_async(guint32 optics_index, bool selector_1, bool selector_2,
                                             bool selector_3, bool selector_4,
                                             Cancellation cancel = {}) {
  return cxx_detail::await<void, optics_reset_positions_finish>(optics_reset_positions_async,
                                                                cancel, optics_index, selector_1,
                                                                selector_2, selector_3, selector_4);
}
// Started as optics_reset_positions_async(): `done` gets the Result.
template <cxx_detail::Callback<void> F>
void reset_positions_async(guint32 optics_index, bool selector_1, bool selector_2, bool selector_3,
                           bool selector_4, Cancellation cancel, F &&done) {
  cxx_detail::then<void, optics_reset_positions_finish>(
      optics_reset_positions_async, cancel, std::forward<F>(done), optics_index, selector_1,
      selector_2, selector_3, selector_4);
}

// get_camerablock_status: Reads the driver status number that the optics daemon reports for the
// unit's camera block; its meaning is the daemon's. No capability is checked. Blocking, as
// optics_get_camerablock_status(); the same errors.
inline Result<std::int32_t> get_camerablock_status(guint32 optics_index) {
  return cxx_detail::call<std::int32_t>(optics_get_camerablock_status, optics_index);
}
// Started as optics_get_camerablock_status_async(): an awaitable of the Result.
inline Operation<std::int32_t> get_camerablock_status_async(guint32 optics_index,
                                                            Cancellation cancel = {}) {
  return cxx_detail::await<std::int32_t, optics_get_camerablock_status_finish>(
      optics_get_camerablock_status_async, cancel, optics_index);
}
// Started as optics_get_camerablock_status_async(): `done` gets the Result.
template <cxx_detail::Callback<std::int32_t> F>
void get_camerablock_status_async(guint32 optics_index, Cancellation cancel, F &&done) {
  cxx_detail::then<std::int32_t, optics_get_camerablock_status_finish>(
      optics_get_camerablock_status_async, cancel, std::forward<F>(done), optics_index);
}

// get_reset_status: Reads the state of the unit's position reset. No capability is checked.
// Blocking, as optics_get_reset_status(); the same errors.
inline Result<OpticsResetStatus> get_reset_status(guint32 optics_index) {
  return cxx_detail::call<OpticsResetStatus>(optics_get_reset_status, optics_index);
}
// Started as optics_get_reset_status_async(): an awaitable of the Result.
inline Operation<OpticsResetStatus> get_reset_status_async(guint32 optics_index,
                                                           Cancellation cancel = {}) {
  return cxx_detail::await<OpticsResetStatus, optics_get_reset_status_finish>(
      optics_get_reset_status_async, cancel, optics_index);
}
// Started as optics_get_reset_status_async(): `done` gets the Result.
template <cxx_detail::Callback<OpticsResetStatus> F>
void get_reset_status_async(guint32 optics_index, Cancellation cancel, F &&done) {
  cxx_detail::then<OpticsResetStatus, optics_get_reset_status_finish>(
      optics_get_reset_status_async, cancel, std::forward<F>(done), optics_index);
}

// get_fov_limits: Reads the unit's field of view at both ends of the zoom, all four together. No
// capability is checked: a unit without zoom or focus answers too. Blocking, as
// optics_get_fov_limits(); the same errors.
inline Result<FovLimits> get_fov_limits(guint32 optics_index) {
  return cxx_detail::call<FovLimits>(optics_get_fov_limits, optics_index);
}
// Started as optics_get_fov_limits_async(): an awaitable of the Result.
inline Operation<FovLimits> get_fov_limits_async(guint32 optics_index, Cancellation cancel = {}) {
  return cxx_detail::await<FovLimits, optics_get_fov_limits_finish>(optics_get_fov_limits_async,
                                                                    cancel, optics_index);
}
// Started as optics_get_fov_limits_async(): `done` gets the Result.
template <cxx_detail::Callback<FovLimits> F>
void get_fov_limits_async(guint32 optics_index, Cancellation cancel, F &&done) {
  cxx_detail::then<FovLimits, optics_get_fov_limits_finish>(optics_get_fov_limits_async, cancel,
                                                            std::forward<F>(done), optics_index);
}

}  // namespace optics

// OPTICS_ERROR_* codes compare with a std::error_code of error_category().
namespace std {
template <>
struct is_error_code_enum<OpticsError> : true_type {};
}  // namespace std
inline std::error_code make_error_code(OpticsError code) noexcept {
  return {static_cast<int>(code), optics::error_category()};
}

#undef OPTICS_HPP_HAS_EXCEPTIONS
#undef OPTICS_HPP_HAS_EXPECTED

#endif  // OPTICS_HPP
