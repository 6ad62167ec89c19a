// A private dbus-daemon per test process, the simulator on it, and the
// library pointed at it through DBUS_SYSTEM_BUS_ADDRESS.
#ifndef OPTICS_TESTS_BUS_FIXTURE_H
#define OPTICS_TESTS_BUS_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "optics_lowlevel.h"
#include "simulator.h"

namespace optics_test {

// A dbus-daemon of our own, started from tests/bus.conf.
class PrivateBus {
 public:
  ~PrivateBus() { stop(); }
  bool start();
  void stop();
  const std::string &address() const { return address_; }

 private:
  GSubprocess *daemon_ = nullptr;
  std::string address_;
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
  GDBusConnection *held_bus_ = nullptr;  // as an application holds it
};

// Names the wire: object paths and bus names the library addresses.
inline std::string unit_path(guint32 i) { return "/com/vorn/Optics" + std::to_string(i); }
inline std::string pixd_name(guint32 ch) { return "com.vorn.Pixd1.ch" + std::to_string(ch); }
inline std::string pixd_path(guint32 ch, const std::string &object) {
  return "/com/vorn/Pixd1/ch" + std::to_string(ch) + "/" + object;
}

// Error assertions: domain, code and the whole message.
::testing::AssertionResult IsOpticsError(GError *error, int code, const std::string &message);
::testing::AssertionResult IsOpticsErrorPrefix(GError *error, int code, const std::string &prefix);

// The error location of one call, freed at scope end.
struct ErrorSlot {
  GError *error = nullptr;
  ~ErrorSlot() { g_clear_error(&error); }
  GError **operator&() { return &error; }
  GError *get() const { return error; }
  void clear() { g_clear_error(&error); }
};

}  // namespace optics_test

#endif
