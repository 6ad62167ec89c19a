// SPDX-License-Identifier: LGPL-2.1-or-later
#include "follow.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "errors.h"
#include "names.h"
#include "optics.h"

namespace opticsctl {

namespace {

constexpr double kPollSeconds = 0.1;
constexpr double kStillSeconds = 1.0;    // no change for this long: the movement has ended
constexpr double kZoomTolerance = 1e-3;  // of the zoom range: close enough to the target

double now() { return g_get_monotonic_time() / 1e6; }
void pause_poll() { g_usleep(static_cast<gulong>(kPollSeconds * G_USEC_PER_SEC)); }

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
  const double deadline = now() + c.timeout;
  double last = start, still_since = now();
  for (;;) {
    double z = 0;
    if (!optics_get_zoom(c.unit, &z, error)) return false;
    double span = target - start;
    progress.show(span != 0 ? (z - start) / span : 1.0, "zoom " + number_text(z));
    if (std::fabs(z - target) <= kZoomTolerance) {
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
    if (now() >= deadline)
      return fail(error, CTL_ERROR_WAIT, "timed out after %s s: the zoom is at %s",
                  number_text(c.timeout).c_str(), number_text(z).c_str());
    pause_poll();
  }
}

bool follow_focus(const Context &c, double start, double target, const char *what, Report &r,
                  GError **error) {
  Progress progress(c.progress);
  const double deadline = now() + c.timeout;
  for (;;) {
    gboolean moving = FALSE;
    double f = 0;
    if (!optics_get_focus_moving(c.unit, &moving, error)) return false;
    if (!optics_get_focus(c.unit, &f, error)) return false;
    if (!moving) {
      r.number("focus", f);
      return true;
    }
    double share = target >= 0 && target != start ? (f - start) / (target - start) : -1;
    progress.show(share, std::string(what) + ", focus " + number_text(f));
    if (now() >= deadline)
      return fail(error, CTL_ERROR_WAIT, "timed out after %s s: the focus is still moving",
                  number_text(c.timeout).c_str());
    pause_poll();
  }
}

bool follow_reset(const Context &c, Report &r, GError **error) {
  Progress progress(c.progress);
  const double deadline = now() + c.timeout;
  for (;;) {
    OpticsResetStatus s;
    if (!optics_get_reset_status(c.unit, &s, error)) return false;
    const std::string name = name_of(Enumeration::ResetStatus, s);
    if (s != OPTICS_RESET_STATUS_PROGRESSING) {
      r.name("reset_status", name);
      if (s == OPTICS_RESET_STATUS_READY) return true;
      return fail(error, CTL_ERROR_RESET, "the calibration ended with reset status %s",
                  name.c_str());
    }
    progress.show(-1, "calibrating, reset status " + name);
    if (now() >= deadline)
      return fail(error, CTL_ERROR_WAIT, "timed out after %s s: the reset status is still %s",
                  number_text(c.timeout).c_str(), name.c_str());
    pause_poll();
  }
}

}  // namespace opticsctl
