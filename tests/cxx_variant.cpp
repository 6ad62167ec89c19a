// SPDX-License-Identifier: LGPL-2.1-or-later
// optics.hpp as a program built with any compiler, standard and exception
// setting uses it, against optics-sim's built-in device: each form once, an
// error, a stop_token, and std::expected or exceptions where they exist.
#include <cstdio>
#include <optics.hpp>
#include <stop_token>

namespace {

// check() carries on after a failed check, so one run reports them all; main turns the total into
// the exit status.
int failures = 0;

void check(bool ok, const char *what) {
  std::printf("%s %s\n", ok ? "ok" : "FAILED", what);
  if (!ok) failures++;
}

// The token is a by-value parameter, so its copy lives in the coroutine frame across both
// suspensions.
optics::Task<int> awaited(std::stop_token stop) {
  const optics::Result<optics::FovLimits> fov = co_await optics::get_fov_limits_async(0, stop);
  check(fov && *fov == optics::FovLimits{60, 34, 6, 3.4}, "awaited fov");
  // A focus of 1.5 is refused, and the refusal arrives as a value, so this path needs no
  // exceptions.
  const optics::Result<void> refused = co_await optics::set_focus_async(0, 1.5, stop);
  check(!refused && refused.error() == OPTICS_ERROR_INVALID_PARAMETER, "awaited refusal");
  co_return 1;
}

}  // namespace

int main() {
  const optics::Result<double> zoom = optics::get_zoom(0);
  check(zoom && *zoom == 0, "blocking zoom");
  const optics::Result<double> none = optics::get_zoom(1);
  check(!none && none.error().message() == "Function not supported: Zoom control is not provided" &&
            none.error().error_code() == OPTICS_ERROR_NOT_SUPPORTED,
        "blocking error");

  std::stop_source stop;
  optics::Task<int> task = awaited(stop.get_token());
  bool called = false;
  const optics::Cancellable cancellable;
  // The lambda writes to main's locals by reference; the loop below keeps main waiting until it
  // has run and the task is done, in either order.
  optics::get_focus_async(0, cancellable, [&](optics::Result<double> focus) {
    check(focus && *focus == 0.5, "callback focus");
    called = true;
  });
  while (!task.done() || !called) g_main_context_iteration(nullptr, TRUE);
  check(task.result() == 1, "task result");

  // Stopped only after the first task has finished with this source, and before the next call
  // starts.
  stop.request_stop();
  // The token is passed, not captured: the closure is a temporary that dies with this statement,
  // while the coroutine may still be suspended.
  optics::Task<int> stopped = [](std::stop_token token) -> optics::Task<int> {
    const optics::Result<double> focus = co_await optics::get_focus_async(0, token);
    co_return !focus && focus.error().is_cancelled() ? 1 : 0;
  }(stop.get_token());
  while (!stopped.done()) g_main_context_iteration(nullptr, TRUE);
  check(stopped.result() == 1, "stopped before the start");

#if defined(__cpp_lib_expected) && __cpp_lib_expected >= 202202L
  const std::expected<double, optics::Error> expected = optics::get_zoom(1);
  check(!expected && expected.error() == OPTICS_ERROR_NOT_SUPPORTED, "std::expected");
#endif
#if defined(__cpp_exceptions)
  // Reuses the error from unit 1; the failing check is reached only if value() returns.
  try {
    (void)none.value();
    check(false, "value() throws");
  } catch (const optics::Exception &e) {
    check(e.error() == OPTICS_ERROR_NOT_SUPPORTED, "value() throws");
  }
#endif
  return failures == 0 ? 0 : 1;
}
