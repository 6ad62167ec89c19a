// SPDX-License-Identifier: LGPL-2.1-or-later
#include "calls.h"

#include <cmath>
#include <map>
#include <mutex>
#include <set>

#include "errors.h"

namespace opticsctl {

namespace {

// Bounds a command's calls by one deadline and drives them by iterating the thread's main context.
// Run arms a timer that cancels the shared cancellable, and a filter on the bus connection records
// the method calls that still lack a reply, so that the deadline can name who was silent. Calls
// hands that cancellable to what it launches, counts what is in flight and starts queued calls as
// earlier ones end. The filter runs in GDBus's worker thread, so its record has a mutex; the rest
// belongs to the context's thread.
gboolean set_flag(gpointer flag) {
  *static_cast<bool *>(flag) = true;
  return G_SOURCE_REMOVE;
}

// Rounds up, so that a wait of 0.0004 s becomes 1 ms and not 0; 1.5 s gives 1500.
guint milliseconds(double seconds) {
  return static_cast<guint>(std::ceil(std::fmin(seconds, G_MAXUINT / 1000.0) * 1000));
}

}  // namespace

struct Run::InFlight {
  std::mutex mutex;
  std::map<guint32, std::string> calls;  // serial: destination

  static GDBusMessage *filter(GDBusConnection *, GDBusMessage *message, gboolean incoming,
                              gpointer data) {
    auto *self = static_cast<InFlight *>(data);
    const GDBusMessageType type = g_dbus_message_get_message_type(message);
    std::lock_guard<std::mutex> lock(self->mutex);
    // A call that expects no reply would never be erased, and its destination would look silent at
    // the deadline.
    if (!incoming && type == G_DBUS_MESSAGE_TYPE_METHOD_CALL &&
        !(g_dbus_message_get_flags(message) & G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED)) {
      const char *to = g_dbus_message_get_destination(message);
      self->calls[g_dbus_message_get_serial(message)] = to != nullptr ? to : "";
    } else if (incoming &&
               (type == G_DBUS_MESSAGE_TYPE_METHOD_RETURN || type == G_DBUS_MESSAGE_TYPE_ERROR)) {
      self->calls.erase(g_dbus_message_get_reply_serial(message));
    }
    // Returning the message lets it go on unchanged; a null here would drop it.
    return message;
  }
  static void free(gpointer data) { delete static_cast<InFlight *>(data); }
};

Run::Run(double seconds, std::string bus_address)
    : seconds_(seconds), bus_address_(std::move(bus_address)), cancellable_(g_cancellable_new()) {
  if (seconds_ <= 0) return;
  timer_.reset(g_timeout_source_new(milliseconds(seconds_)));
  g_source_set_callback(timer_.get(), deadline, this, nullptr);
  g_source_attach(timer_.get(), g_main_context_get_thread_default());
}

Run::~Run() {
  // Dropping the reference alone would leave the source attached to the context, to fire with a
  // dead Run.
  if (timer_) g_source_destroy(timer_.get());
  // The connection frees the record once its filter can no longer run.
  if (filter_ != 0) g_dbus_connection_remove_filter(bus_.get(), filter_);
}

gboolean Run::deadline(gpointer data) {
  auto *run = static_cast<Run *>(data);
  // Who had not answered, noted before the cancellation ends their calls.
  if (run->in_flight_ != nullptr) {
    std::lock_guard<std::mutex> lock(run->in_flight_->mutex);
    // The set sorts the names and merges repeats: two pending calls to one service give one entry.
    std::set<std::string> names;
    for (const auto &call : run->in_flight_->calls) names.insert(call.second);
    run->silent_.assign(names.begin(), names.end());
  }
  g_cancellable_cancel(run->cancellable_.get());
  return G_SOURCE_REMOVE;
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
  // When the deadline ends the loop first, this timer is still attached and points at the local
  // `over`.
  g_source_destroy(timer.get());
  return !passed();
}

void Run::hold_bus() const {
  if (bus_tried_) return;
  // Set before the attempt, so a failed connection is not tried again by each later batch.
  bus_tried_ = true;
  optics::Owned<GAsyncResult> connected;
  // Asynchronous, so that the loop below keeps the deadline's timer running and it can cancel the
  // connection attempt.
  g_bus_get(
      G_BUS_TYPE_SYSTEM, cancellable(),
      [](GObject *, GAsyncResult *result, gpointer into) {
        static_cast<optics::Owned<GAsyncResult> *>(into)->reset(
            G_ASYNC_RESULT(g_object_ref(result)));
      },
      &connected);
  while (!connected) g_main_context_iteration(g_main_context_get_thread_default(), TRUE);
  bus_.reset(g_bus_get_finish(connected.get(), nullptr));
  if (!bus_) return;
  // The shared connection ends the process when the bus goes away; the run
  // would rather say so.
  g_dbus_connection_set_exit_on_close(bus_.get(), FALSE);
  // Only a deadline asks who did not answer.
  if (seconds_ <= 0) return;
  in_flight_ = new InFlight;
  filter_ = g_dbus_connection_add_filter(bus_.get(), InFlight::filter, in_flight_, InFlight::free);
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
  // Pending carries the end through the C callback's data pointer; ended() takes it back and frees
  // it.
  in_flight_++;
  begin(run_ != nullptr ? run_->cancellable() : nullptr, ended, new Pending{this, std::move(end)});
}

void Calls::ended(GObject *, GAsyncResult *result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending *>(data));
  Calls *calls = pending->calls;
  // Runs before the count drops, so a call it starts never lets wait() see zero in between. With
  // one_at_a_time such a call finds the count at 1 and is queued, then launched below.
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
