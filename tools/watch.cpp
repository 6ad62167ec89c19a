// SPDX-License-Identifier: LGPL-2.1-or-later
#include "watch.h"

#include <glib-unix.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <memory>

#include "calls.h"
#include "errors.h"
#include "handlers.h"
#include "optics.h"
#include "reads.h"

OPTICS_OWNED_RELEASE(GDateTime, g_date_time_unref)

namespace opticsctl {

namespace {

// Ctrl-C ends the watch where it is: a reading in flight is cancelled and
// not printed.
struct Interrupt {
  bool seen = false;
  GCancellable *reading = nullptr;  // the reading in flight, if any
};

gboolean on_interrupt(gpointer data) {
  auto *interrupt = static_cast<Interrupt *>(data);
  interrupt->seen = true;
  if (interrupt->reading != nullptr) g_cancellable_cancel(interrupt->reading);
  return G_SOURCE_CONTINUE;
}

gboolean set_flag(gpointer flag) {
  *static_cast<bool *>(flag) = true;
  return G_SOURCE_REMOVE;
}

// Runs the main context until `when` (monotonic microseconds) or Ctrl-C.
void pause_until(gint64 when, const Interrupt &interrupt) {
  const gint64 left = when - g_get_monotonic_time();
  if (left <= 0) return;
  GMainContext *context = g_main_context_get_thread_default();
  bool over = false;
  const double ms = std::ceil(std::fmin(left / 1000.0, G_MAXUINT));
  optics::Owned<GSource> timer(g_timeout_source_new(static_cast<guint>(ms)));
  g_source_set_callback(timer.get(), set_flag, &over, nullptr);
  g_source_attach(timer.get(), context);
  while (!over && !interrupt.seen) g_main_context_iteration(context, TRUE);
  g_source_destroy(timer.get());
}

std::string now_utc() {
  optics::Owned<GDateTime> now(g_date_time_new_now_utc());
  optics::Owned<gchar> text(g_date_time_format_iso8601(now.get()));
  return text.get();
}

// What one value came to in a reading: its fields, skipped or failed ones included.
Report value_of(const std::string &key, Slot &s) {
  Report r;
  place(r, key, s);
  return r;
}

std::string text_lines(const std::string &time, const Report &r) {
  std::string out;
  for (const Field &f : r.fields()) {
    const char *how = f.kind == Field::Kind::Skipped  ? "skipped: "
                      : f.kind == Field::Kind::Failed ? "failed: "
                                                      : "";
    out += time + " " + f.label + ": " + how + f.text + "\n";
  }
  return out;
}

// {"time", "unit", the value's members as the document of status has them}.
std::string json_line(const std::string &time, guint32 unit, const Report &r) {
  Value line = Value::object().set("time", Value::of_string(time));
  line.set("unit", Value::of_integer(unit));
  for (auto &member : r.document().members) line.set(member.first, member.second);
  return to_json(line, false) + "\n";
}

// Each line stands alone, so each value the deadline cost names who did not answer.
void name_the_silent(const Run &run, std::vector<Slot> &slots) {
  const std::string who = daemons_in_words(run.silent());
  for (Slot &s : slots)
    if (s.error && is_timed_out(s.error.get()))
      s.error.reset(g_error_new(s.error->domain, s.error->code, "%s: no answer from %s",
                                s.error->message, who.c_str()));
}

bool all_refused_index(const std::vector<Slot> &slots) {
  for (const Slot &s : slots)
    if (!g_error_matches(s.error.get(), OPTICS_ERROR, OPTICS_ERROR_INVALID_PARAMETER)) return false;
  return !slots.empty();
}

}  // namespace

bool watch(const Context &c, const std::vector<std::string> &keys, FILE *out, GError **error) {
  std::vector<const ValueRead *> reads;
  for (const std::string &key : keys) reads.push_back(find_read(key));
  // The one connection for every reading, held from the first to the last.
  if (c.run != nullptr) c.run->hold_bus();

  Interrupt interrupt;
  optics::Owned<GSource> sigint(g_unix_signal_source_new(SIGINT));
  g_source_set_callback(sigint.get(), on_interrupt, &interrupt, nullptr);
  g_source_attach(sigint.get(), g_main_context_get_thread_default());
  struct Detach {
    GSource *source;
    ~Detach() { g_source_destroy(source); }
  } detach{sigint.get()};

  std::vector<std::string> before(reads.size());
  const double step = c.interval * G_USEC_PER_SEC;
  gint64 next = g_get_monotonic_time();
  for (guint32 n = 0; !interrupt.seen && (c.count == 0 || n < c.count); n++) {
    if (n > 0) {
      // Each reading on the interval's beat; one that took longer is followed at once.
      next = static_cast<gint64>(std::fmax(next + step, g_get_monotonic_time()));
      pause_until(next, interrupt);
      if (interrupt.seen) break;
    }
    const std::string time = now_utc();
    std::vector<Slot> slots(reads.size());
    {
      // Each reading has the whole --timeout of its own.
      std::unique_ptr<Run> run;
      Context rc = c;
      if (c.run != nullptr) {
        run = std::make_unique<Run>(c.run->seconds(), c.run->bus_address());
        run->one_at_a_time = c.run->one_at_a_time;
        rc.run = run.get();
        interrupt.reading = run->cancellable();
      }
      if (n == 0 && reads.size() > 1) {
        // The capabilities first, as status reads them: every read begins
        // with them, and once the library holds them none asks for them again.
        Slot warm;
        read_all(rc, {find_read("capabilities")}, &warm);
      }
      read_all(rc, reads, slots.data());
      interrupt.reading = nullptr;
      if (run && run->passed() && !run->silent().empty()) name_the_silent(*run, slots);
    }
    if (interrupt.seen) break;
    // A unit that does not exist is the caller's mistake, not a value to watch.
    if (n == 0 && all_refused_index(slots)) {
      g_propagate_error(error, slots[0].error.release());
      return false;
    }
    std::string lines;
    for (size_t i = 0; i < reads.size(); i++) {
      const Report value = value_of(reads[i]->key, slots[i]);
      std::string now = to_json(value.document(), false);
      if (n > 0 && now == before[i]) continue;
      before[i] = std::move(now);
      lines += c.json ? json_line(time, c.unit, value) : text_lines(time, value);
    }
    fputs(lines.c_str(), out);
    fflush(out);
  }
  return true;
}

bool cmd_watch(const Context &c, const Args &args, Report &, GError **error) {
  std::vector<std::string> keys;
  for (const std::string &a : args) {
    const ValueRead *read = find_read(a);
    bool of_status = false;
    for (const ValueRead &r : status_reads()) of_status = of_status || &r == read;
    if (!of_status) {
      std::string all;
      for (const ValueRead &r : status_reads()) all += (all.empty() ? "" : ", ") + r.key;
      return usage(error, "unknown key '%s' (one of %s)", a.c_str(), all.c_str());
    }
    if (std::find(keys.begin(), keys.end(), a) == keys.end()) keys.push_back(a);
  }
  if (keys.empty())
    for (const ValueRead &r : status_reads()) keys.push_back(r.key);
  return watch(c, keys, stdout, error);
}

}  // namespace opticsctl
