// SPDX-License-Identifier: LGPL-2.1-or-later
#include "calls.h"

#include <cmath>

#include "errors.h"

namespace opticsctl {

namespace {

gboolean cancel(gpointer cancellable) {
  g_cancellable_cancel(static_cast<GCancellable *>(cancellable));
  return G_SOURCE_REMOVE;
}

gboolean set_flag(gpointer flag) {
  *static_cast<bool *>(flag) = true;
  return G_SOURCE_REMOVE;
}

guint milliseconds(double seconds) {
  return static_cast<guint>(std::ceil(std::fmin(seconds, G_MAXUINT / 1000.0) * 1000));
}

}  // namespace

Run::Run(double seconds, std::string bus_address)
    : seconds_(seconds), bus_address_(std::move(bus_address)), cancellable_(g_cancellable_new()) {
  if (seconds_ <= 0) return;
  timer_.reset(g_timeout_source_new(milliseconds(seconds_)));
  g_source_set_callback(timer_.get(), cancel, cancellable_.get(), nullptr);
  g_source_attach(timer_.get(), g_main_context_get_thread_default());
}

Run::~Run() {
  if (timer_) g_source_destroy(timer_.get());
}

void Run::explain(optics::Owned<GError> &e) const {
  if (e && passed() && g_error_matches(e.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
    e = timed_out(seconds_);
}

bool Run::pause(double seconds) const {
  GMainContext *context = g_main_context_get_thread_default();
  bool over = false;
  optics::Owned<GSource> timer(g_timeout_source_new(milliseconds(seconds)));
  g_source_set_callback(timer.get(), set_flag, &over, nullptr);
  g_source_attach(timer.get(), context);
  // The deadline's timer cancels from an iteration of this same context.
  while (!over && !passed()) g_main_context_iteration(context, TRUE);
  g_source_destroy(timer.get());
  return !passed();
}

void Run::hold_bus() const {
  if (bus_tried_) return;
  bus_tried_ = true;
  optics::Owned<GAsyncResult> connected;
  g_bus_get(
      G_BUS_TYPE_SYSTEM, cancellable(),
      [](GObject *, GAsyncResult *result, gpointer into) {
        static_cast<optics::Owned<GAsyncResult> *>(into)->reset(
            G_ASYNC_RESULT(g_object_ref(result)));
      },
      &connected);
  while (!connected) g_main_context_iteration(g_main_context_get_thread_default(), TRUE);
  bus_.reset(g_bus_get_finish(connected.get(), nullptr));
  // The shared connection ends the process when the bus goes away; the run
  // would rather say so.
  if (bus_) g_dbus_connection_set_exit_on_close(bus_.get(), FALSE);
}

struct Calls::Pending {
  Calls *calls;
  End end;
};

Calls::Calls(const Run *run) : run_(run), context_(g_main_context_get_thread_default()) {
  if (run_ != nullptr) run_->hold_bus();
}

void Calls::start(Begin begin, End end) {
  if (run_ != nullptr && run_->one_at_a_time && in_flight_ > 0) {
    queued_.emplace_back(std::move(begin), std::move(end));
    return;
  }
  launch(std::move(begin), std::move(end));
}

void Calls::launch(Begin begin, End end) {
  in_flight_++;
  begin(run_ != nullptr ? run_->cancellable() : nullptr, ended, new Pending{this, std::move(end)});
}

void Calls::ended(GObject *, GAsyncResult *result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending *>(data));
  Calls *calls = pending->calls;
  pending->end(result);
  calls->in_flight_--;
  if (calls->in_flight_ == 0 && !calls->queued_.empty()) {
    auto next = std::move(calls->queued_.front());
    calls->queued_.pop_front();
    calls->launch(std::move(next.first), std::move(next.second));
  }
}

void Calls::wait() {
  while (in_flight_ > 0) g_main_context_iteration(context_, TRUE);
}

}  // namespace opticsctl
