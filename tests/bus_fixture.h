// SPDX-License-Identifier: LGPL-2.1-or-later
// A private dbus-daemon per test process, the simulator on it, and the
// library pointed at it through DBUS_SYSTEM_BUS_ADDRESS.
#ifndef OPTICS_TESTS_BUS_FIXTURE_H
#define OPTICS_TESTS_BUS_FIXTURE_H

#include <dirent.h>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "glib_owners.h"
#include "optics_lowlevel.h"
#include "private_bus.h"
#include "simulator.h"

namespace optics_test {

// A dbus-daemon of our own, started from tests/bus.conf; it goes down with
// the test process, also when a test aborts.
class PrivateBus : public optics_sim::PrivateBus {
 public:
  // Records a test failure when the bus cannot be had.
  bool start();
};

class BusTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the simulator with `device` on the private bus.
  optics_sim::Simulator &start_sim(optics_sim::Device device = optics_sim::Device::with_units(2));
  optics_sim::Simulator &sim() { return *sim_; }
  // Drops our reference to the shared connection and waits until it is
  // finalised; false if someone else still holds one.
  bool release_bus();
  // Points the library at a bus address where nothing listens.
  void use_dead_bus();

  PrivateBus bus_;
  std::unique_ptr<optics_sim::Simulator> sim_;
  optics::Owned<GDBusConnection> held_bus_;  // as an application holds it
};

// Polls `done` every millisecond, iterating `context` (when given) in
// between, until it holds or a minute has passed: a cap for a machine however
// loaded, never a time the outcome depends on. Gives what `done` gives last.
template <typename Done>
bool poll_until(Done done, GMainContext *context = nullptr) {
  const gint64 cap = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
  while (!done()) {
    if (g_get_monotonic_time() > cap) return done();
    if (context != nullptr)
      while (g_main_context_iteration(context, FALSE)) {
      }
    g_usleep(1000);
  }
  return true;
}

// Open file descriptors of this process: a connection left behind shows here.
inline size_t open_fds() {
  size_t n = 0;
  if (DIR *dir = opendir("/proc/self/fd")) {
    while (readdir(dir) != nullptr) n++;
    closedir(dir);
  }
  return n;
}

// A plain connection of the test's own to the bus at `address` (not the
// library's): null, with `error` set, when nothing answers there.
optics::Owned<GDBusConnection> connect_to(const std::string &address, GError **error = nullptr);

// A monitor of a bus: the method calls that match `rule` (a match rule), each
// as its member and its first argument when that is a string, seen in GDBus's
// worker thread. Stopped before the bus goes, so that nothing sees it vanish.
class BusMonitor {
 public:
  struct Call {
    std::string member, argument;
  };
  BusMonitor(const std::string &address, const char *rule);
  ~BusMonitor() { stop(); }
  BusMonitor(const BusMonitor &) = delete;
  BusMonitor &operator=(const BusMonitor &) = delete;
  void stop();
  // The calls seen; after a round trip with the bus, so that every call sent
  // before this one has reached the monitor.
  std::vector<Call> calls();
  // The calls seen so far, without a round trip.
  int seen() const { return g_atomic_int_get(&seen_); }
  void clear();

 private:
  static GDBusMessage *filter(GDBusConnection *, GDBusMessage *message, gboolean incoming,
                              gpointer self);
  optics::Owned<GDBusConnection> monitor_;
  guint filter_ = 0;
  gint seen_ = 0;
  std::mutex lock_;
  std::vector<Call> calls_;
};

// Names the wire: object paths and bus names the library addresses.
inline std::string unit_path(guint32 i) { return "/com/vorn/Optics" + std::to_string(i); }
inline std::string pixd_name(guint32 ch) { return "com.vorn.Pixd1.ch" + std::to_string(ch); }
inline std::string pixd_path(guint32 ch, const std::string &object) {
  return "/com/vorn/Pixd1/ch" + std::to_string(ch) + "/" + object;
}

// Error assertions: domain, code and the whole message.
::testing::AssertionResult IsOpticsError(GError *error, OpticsError code,
                                         const std::string &message);
::testing::AssertionResult IsOpticsErrorPrefix(GError *error, OpticsError code,
                                               const std::string &prefix);

// The code of a table row whose call succeeds: no OpticsError is 0.
constexpr OpticsError kAccepted = static_cast<OpticsError>(0);

// The error location of one call, freed at scope end. A location of its
// own (not an optics::out) so that a call which finds it already set is seen.
struct ErrorSlot {
  GError *error = nullptr;
  ~ErrorSlot() { clear(); }
  GError **operator&() { return &error; }
  GError *get() const { return error; }
  // An owner takes the error and releases it.
  void clear() { optics::Owned<GError>(std::exchange(error, nullptr)); }
};

}  // namespace optics_test

#endif
