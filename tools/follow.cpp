// SPDX-License-Identifier: LGPL-2.1-or-later
#include "follow.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "calls.h"
#include "errors.h"
#include "names.h"
#include "optics.h"
#include "pairs.h"

namespace opticsctl {

namespace {

using namespace pairs;

constexpr double kPollSeconds = 0.1;
constexpr double kStillSeconds = 1.0;    // no change for this long: the movement has ended
constexpr double kZoomTolerance = 1e-3;  // of the zoom range: close enough, once it stands

double now() { return g_get_monotonic_time() / 1e6; }

// When the wait's own time-out falls due; never, without one.
double wait_end(const Context &c) { return c.wait_timeout > 0 ? now() + c.wait_timeout : INFINITY; }

// The pause between two polls; false when the run's deadline came in it.
bool pause_poll(const Context &c) {
  if (c.run != nullptr) return c.run->pause(kPollSeconds);
  g_usleep(static_cast<gulong>(kPollSeconds * G_USEC_PER_SEC));
  return true;
}

// A wait given up, by its own time-out or by the run's deadline.
bool gave_up(const Context &c, bool deadline, GError **error, const std::string &where) {
  const double seconds = deadline ? c.run->seconds() : c.wait_timeout;
  return fail(error, deadline ? CTL_ERROR_TIMED_OUT : CTL_ERROR_WAIT, "timed out after %s s: %s",
              number_text(seconds).c_str(), where.c_str());
}

class Progress {
 public:
  explicit Progress(bool on) : on_(on) {}
  ~Progress() { clear(); }
  Progress(const Progress &) = delete;
  Progress &operator=(const Progress &) = delete;

  // A bar for a known share done, or a spinner when `share` is negative.
  void show(double share, const std::string &label) {
    if (!on_) return;
    const int width = 30;
    std::string bar;
    if (share >= 0) {
      double done_share = std::fmin(share, 1.0);
      int done = static_cast<int>(std::lround(done_share * width));
      bar = "[" + std::string(done, '#') + std::string(width - done, '-') + "] " +
            std::to_string(static_cast<int>(std::lround(done_share * 100))) + "%";
    } else {
      bar = std::string("[") + "|/-\\"[spin_++ % 4] + "]";
    }
    fprintf(stderr, "\r\033[K%s  %s", bar.c_str(), label.c_str());
    fflush(stderr);
    drawn_ = true;
  }
  void clear() {
    if (!drawn_) return;
    fprintf(stderr, "\r\033[K");
    fflush(stderr);
    drawn_ = false;
  }

 private:
  bool on_;
  bool drawn_ = false;
  unsigned spin_ = 0;
};

}  // namespace

bool progress_wanted(bool json) {
  const char *term = g_getenv("TERM");
  return !json && isatty(STDERR_FILENO) && term != nullptr && *term != '\0' &&
         strcmp(term, "dumb") != 0;
}

bool follow_zoom(const Context &c, double start, double target, Report &r, GError **error) {
  Progress progress(c.progress);
  const double end = wait_end(c);
  double last = NAN, still_since = now();
  for (;;) {
    double z = 0;
    if (!GetZoom::call(c.run, error, &z, c.unit)) return false;
    double span = target - start;
    progress.show(span != 0 ? (z - start) / span : 1.0, "zoom " + number_text(z));
    // Arrived: at the target, or standing within a hair of it (a lens that
    // settles next to the value, or a target that reads back an ulp off).
    if (z == target || (std::fabs(z - target) <= kZoomTolerance && z == last)) {
      r.number("zoom", z);
      return true;
    }
    if (z != last) {
      last = z;
      still_since = now();
    } else if (now() - still_since >= kStillSeconds) {
      return fail(error, CTL_ERROR_WAIT, "the zoom stopped at %s before reaching %s",
                  number_text(z).c_str(), number_text(target).c_str());
    }
    const std::string where = "the zoom is at " + number_text(z);
    if (now() >= end) return gave_up(c, false, error, where);
    if (!pause_poll(c)) return gave_up(c, true, error, where);
  }
}

bool follow_focus(const Context &c, double start, double target, const char *what, Report &r,
                  GError **error) {
  Progress progress(c.progress);
  const double end = wait_end(c);
  for (;;) {
    gboolean moving = FALSE;
    double f = 0;
    if (!GetFocusMoving::call(c.run, error, &moving, c.unit)) return false;
    if (!GetFocus::call(c.run, error, &f, c.unit)) return false;
    if (!moving) {
      r.number("focus", f);
      return true;
    }
    double share = target >= 0 && target != start ? (f - start) / (target - start) : -1;
    progress.show(share, std::string(what) + ", focus " + number_text(f));
    if (now() >= end) return gave_up(c, false, error, "the focus is still moving");
    if (!pause_poll(c)) return gave_up(c, true, error, "the focus is still moving");
  }
}

bool follow_reset(const Context &c, Report &r, GError **error) {
  Progress progress(c.progress);
  const double end = wait_end(c);
  for (;;) {
    OpticsResetStatus s;
    if (!GetResetStatus::call(c.run, error, &s, c.unit)) return false;
    const std::string name = name_of(Enumeration::ResetStatus, s);
    if (s != OPTICS_RESET_STATUS_PROGRESSING) {
      r.name("reset_status", name);
      if (s == OPTICS_RESET_STATUS_READY) return true;
      return fail(error, CTL_ERROR_RESET, "the calibration ended with reset status %s",
                  name.c_str());
    }
    progress.show(-1, "calibrating, reset status " + name);
    const std::string where = "the reset status is still " + name;
    if (now() >= end) return gave_up(c, false, error, where);
    if (!pause_poll(c)) return gave_up(c, true, error, where);
  }
}

}  // namespace opticsctl
