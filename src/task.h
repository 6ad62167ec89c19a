// SPDX-License-Identifier: LGPL-2.1-or-later
// The asynchronous public functions: a GTask per call, the operation run
// under the task driver, and _finish handing out what the blocking function
// would have written. Stands on the call layer's drivers only.
#ifndef OPTICS_TASK_H
#define OPTICS_TASK_H

#include <gio/gio.h>

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "exchange.h"
#include "op.h"

namespace optics {

// One asynchronous call: its task, the out-values the operation writes and
// the error it sets. The task's data, so it lives until the task is gone.
template <typename... Outs>
class AsyncCall final : public TaskDriver {
 public:
  AsyncCall(GTask *task, GCancellable *cancellable) : TaskDriver(cancellable), task_(task) {}

  // The operation's end: the task returns its result or error, and lets go
  // of itself (the caller's callback may run inside, from a later iteration).
  void complete(gboolean result) {
    GTask *task = std::exchange(task_, nullptr);
    if (error_ != nullptr)
      g_task_return_error(task, std::exchange(error_, nullptr));
    else
      g_task_return_boolean(task, result);
    g_object_unref(task);  // may free this call with the task
  }

  std::tuple<Outs...> outs{};
  GError **error() { return &error_; }

 private:
  GTask *task_;  // our reference, until complete()
  GError *error_ = nullptr;
};

// A coroutine that runs an operation under its call's driver and completes
// the call at its end; it owns itself and ends there.
struct Detached {
  struct promise_type : PromiseBase {
    template <typename O, typename Call>
    promise_type(O &, Call *call) {
      driver = call;
    }
    Detached get_return_object() { return {}; }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() {}
  };
};

template <typename T, typename Call>
Detached run_task(Op<T> op, Call *call) {
  const T result = co_await op;
  call->complete(result);
}

// The inputs of an operation in its own types, converted from the caller's
// arguments by value: an enumeration outside its range (which the operation
// refuses) is never read back from memory as the enumeration.
template <typename... Ins>
struct Inputs {
  template <typename... Args>
  static std::tuple<Ins...> from(Args... args) {
    return std::tuple<Ins...>(static_cast<Ins>(args)...);
  }
};

// The call of `operation`, an Op<gboolean> (inputs..., Outs *..., GError **)
// whose first `inputs` parameters are its inputs: the out-types are the
// operation's own, never written again.
template <typename F, std::size_t inputs>
struct CallFor;
template <typename R, typename... P, std::size_t inputs>
struct CallFor<R (*)(P...), inputs> {
  using Parameters = std::tuple<P...>;
  static_assert(sizeof...(P) > inputs, "an operation ends with its error location");
  static_assert(std::is_same_v<std::tuple_element_t<sizeof...(P) - 1, Parameters>, GError **>,
                "an operation ends with its error location");
  template <std::size_t... I>
  static auto pick(std::index_sequence<I...>)
      -> AsyncCall<std::remove_pointer_t<std::tuple_element_t<inputs + I, Parameters>>...>;
  using type = decltype(pick(std::make_index_sequence<sizeof...(P) - inputs - 1>()));
  template <std::size_t... I>
  static auto pick_inputs(std::index_sequence<I...>)
      -> Inputs<std::tuple_element_t<I, Parameters>...>;
  using InputsType = decltype(pick_inputs(std::make_index_sequence<inputs>()));
};
template <auto operation, std::size_t inputs>
using CallOf = typename CallFor<decltype(operation), inputs>::type;
template <auto operation, std::size_t inputs>
using InputsOf = typename CallFor<decltype(operation), inputs>::InputsType;

// How many parameters `operation` takes.
template <typename F>
struct Arity;
template <typename R, typename... P>
struct Arity<R (*)(P...)> : std::integral_constant<std::size_t, sizeof...(P)> {};

// Starts `operation` (its inputs, then a pointer to each out-value, then the
// error location) for a new task tagged `tag`. A refusal found before any
// exchange completes the task at once; GTask then calls back from a later
// iteration, never inside this call.
template <auto operation, typename Tag, typename... Args>
void start_task(Tag *tag, GCancellable *cancellable, GAsyncReadyCallback callback,
                gpointer user_data, Args... args) {
  using Call = CallOf<operation, sizeof...(Args)>;
  const auto inputs = InputsOf<operation, sizeof...(Args)>::from(args...);
  GTask *task = g_task_new(nullptr, cancellable, callback, user_data);
  g_task_set_source_tag(task, reinterpret_cast<gpointer>(tag));
  auto *call = new Call(task, cancellable);
  g_task_set_task_data(task, call, [](gpointer data) { delete static_cast<Call *>(data); });
  std::apply(
      [&](auto... in) {
        std::apply(
            [&](auto &...outs) { run_task(operation(in..., &outs..., call->error()), call); },
            call->outs);
      },
      inputs);
}

// The result of a task of `tag` that runs `operation`: what the blocking
// function returns, with the out-values written only on success. The caller
// has asserted `outs` and `error`.
template <auto operation, typename Tag, typename... Outs>
gboolean finish_task(GAsyncResult *result, Tag *tag, GError **error, Outs *...outs) {
  using Call = CallOf<operation, Arity<decltype(operation)>::value - 1 - sizeof...(Outs)>;
  static_assert(std::is_same_v<Call, AsyncCall<Outs...>>,
                "_finish hands out the operation's out-values, in its order");
  g_return_val_if_fail(g_task_is_valid(result, nullptr), FALSE);
  g_return_val_if_fail(g_async_result_is_tagged(result, reinterpret_cast<gpointer>(tag)), FALSE);
  GTask *task = G_TASK(result);
  const gboolean answer = g_task_propagate_boolean(task, error);
  if (answer) {
    auto *call = static_cast<Call *>(g_task_get_task_data(task));
    std::apply([&](const auto &...values) { ((*outs = values), ...); }, call->outs);
  }
  return answer;
}

}  // namespace optics

#endif  // OPTICS_TASK_H
