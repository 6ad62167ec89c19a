// SPDX-License-Identifier: LGPL-2.1-or-later
// The device simulator: stands in for the optics daemon and the image
// daemons on a bus connection of its own, with a device model, scripted
// answers of any shape and a log of every call it receives.
#ifndef OPTICS_SIM_SIMULATOR_H
#define OPTICS_SIM_SIMULATOR_H

#include <gio/gio.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "enum_names.h"
#include "glib_owners.h"

namespace optics_sim {

// The device model keeps the enumerations as the names on the wire.
using namespace optics_names;

using Value = optics::SharedVariant;
// Takes a GVariant into a shared owner, sinking a floating reference (for
// values being built); nullptr stays null.
inline Value hold(GVariant *v) { return Value::sink(v); }
// Takes over a normal reference, such as a reply the library hands back.
inline Value adopt(GVariant *v) { return Value::adopt(v); }

enum class FocusKind { None, Continuous, Installation, Both };

// A movement in progress, planned from where it began: its position is
// worked out from the time travelled in whole microseconds, never summed
// step by step, so it ends exactly at the target whatever the ticks.
struct Motion {
  double origin = 0, target = 0, rate = 0;
  double last = 0;  // the position it gave last; another one means a change from outside
  gint64 elapsed_us = 0, duration_us = 0;
};

// Moves `position` toward `target` at `rate` (distance per second) for
// `seconds` and gives the new position: `target` itself once the travel is
// done, and before that a point on the way, never one a rounding short of
// it. A new target, rate or position starts a new plan from where it is.
double advance(Motion &m, double position, double target, double rate, double seconds);

struct Unit {
  bool zoom_controllable = true;
  bool focus_controllable = true;
  FocusKind focus = FocusKind::Continuous;
  bool daynight_controllable = true;
  bool has_pixd = true;  // an image daemon instance serves this channel

  double max_magnification = 10.0;
  double magnification = 1.0;
  double target_magnification = 1.0;
  Motion zoom_motion;
  double zoom_speed = 0.5;
  std::string trace_mode = trace_mode_name(OPTICS_ZOOM_TRACE_MODE_OFF);

  double focus_position = 0.5;
  double target_focus = 0.5;
  Motion focus_motion;  // the drive's, toward target_focus
  std::array<double, 4> focus_window{0.0, 0.0, 1.0, 1.0};
  bool autofocus_enabled = false;
  double near_limit = 0.0;
  double far_limit = 1.0;
  double dioptre = 0.0;
  bool dome_compensation = false;
  bool assisted_autofocus = false;
  bool focus_moving = false;
  int search_ticks = 0;

  double min_margin_dioptre = -3.0;
  double max_margin_dioptre = 5.0;
  bool ir_compensation = false;
  bool fbc_supported = true;
  bool fbc_enabled = false;
  double fbc_max_magnification = 20.0;

  std::string daynight_state = daynight_state_name(OPTICS_DAYNIGHT_STATE_DAY);
  std::string daynight_mode = daynight_mode_name(OPTICS_DAYNIGHT_MODE_ON);
  double light_level = 1.0;

  std::string reset_status = reset_status_name(OPTICS_RESET_STATUS_READY);
  int reset_ticks = 0;
  int32_t driver_status = 0;

  std::array<double, 4> fov{60.0, 34.0, 6.0, 3.4};  // wide h, wide v, tele h, tele v
};

struct Device {
  std::vector<Unit> units;
  // Paths the object manager lists; empty means one per unit.
  std::vector<std::string> managed_objects;
  bool instant = true;  // changes take effect at once (tests); else motion takes time
  static Device with_units(size_t n);
  // A zoom lens with continuous focus, then fixed lenses with installation focus.
  static Device standard(size_t n = 2);
};

// One incoming call as the simulator saw it.
struct Call {
  std::string sender, destination, path, interface, member;
  std::string prop_interface, prop_name;  // for org.freedesktop.DBus.Properties calls
  Value params;                           // the body, or null
  std::string params_text;                // g_variant_print of the body, "" without one
};

// Which calls a script or a log query concerns; empty fields match anything.
struct Match {
  std::string destination, path, interface, member, prop_interface, prop_name;
  static Match method(std::string interface, std::string member);
  static Match get(std::string interface, std::string property);
  Match &at(std::string p) {
    path = std::move(p);
    return *this;
  }
  Match &to(std::string d) {
    destination = std::move(d);
    return *this;
  }
  bool matches(const Call &c) const;
};

// How the simulator answers one call.
struct Answer {
  enum class Kind { Model, Reply, Error, Silence };
  Kind kind = Kind::Model;
  Value body;  // Reply: the whole reply body (a tuple), or null for none
  std::string error_name, error_message;

  static Answer model() { return {}; }
  static Answer reply(GVariant *body);  // any shape, unchecked
  static Answer value(GVariant *v);     // a property value, sent as "(v)"
  static Answer error(std::string name, std::string message);
  static Answer silence();  // never answered while running
};

// What a member handler produces from the model.
struct Result {
  Value body;
  std::string error_name, error_message;
  static Result ok(GVariant *body = nullptr);
  static Result fail(std::string name, std::string message);
  static Result invalid_args(std::string message);
};

class Simulator;

// The object a call reaches, and the unit behind it.
enum class ObjectKind { OpticsdUnit, PixdFocus, PixdFieldOfView };

struct Context {
  Simulator &sim;
  Device &device;
  Unit &unit;
  guint32 index;
};

// A handler sees only arguments of its member's signature: the dispatcher
// answers any other body with InvalidArgs before the handler runs. A member
// without arguments may get null.
using MethodHandler = std::function<Result(Context &, GVariant *params)>;
using PropertyGetter = std::function<GVariant *(Context &)>;
// Gets a value of the property's type, checked as for methods.
using PropertySetter = std::function<Result(Context &, GVariant *value)>;

// Whether a message body (null for none) has the signature `signature`, a
// tuple type such as "(d)" or "()".
bool has_signature(GVariant *body, const std::string &signature);

// One argument of a method or one value of its reply: a name for the people
// and tools that introspect it, and its D-Bus type, one complete type.
struct Arg {
  std::string name, type;
};
using Args = std::vector<Arg>;
// The tuple type a message body of these values has, such as "(sas)" or "()".
std::string signature_of(const Args &args);

// What Introspect tells of one interface of an object.
struct InterfaceInfo {
  struct Method {
    std::string name;
    Args in, out;
  };
  struct Property {
    std::string name, type;
    bool writable;
  };
  std::string name;
  std::vector<Method> methods;       // in name order
  std::vector<Property> properties;  // in name order
};

// The members the simulator serves, by object kind and interface. Each
// family registers its own members, each with what it takes and what it
// answers; the dispatcher checks calls against it and Introspect tells it.
class Members {
 public:
  void method(ObjectKind kind, const std::string &interface, const std::string &member, Args in,
              Args out, MethodHandler handler);
  // `type` is the property's value type, such as "d" or "(dddd)"; a property
  // with a setter is writable.
  void property(ObjectKind kind, const std::string &interface, const std::string &name,
                const std::string &type, PropertyGetter getter, PropertySetter setter = nullptr);
  const MethodHandler *find_method(ObjectKind, const std::string &, const std::string &) const;
  // What a method takes, and what its reply carries, as tuple types; what a
  // property holds. Null for an unknown one.
  const std::string *find_signature(ObjectKind, const std::string &, const std::string &) const;
  const std::string *find_reply_signature(ObjectKind, const std::string &,
                                          const std::string &) const;
  const std::string *find_type(ObjectKind, const std::string &, const std::string &) const;
  const PropertyGetter *find_getter(ObjectKind, const std::string &, const std::string &) const;
  const PropertySetter *find_setter(ObjectKind, const std::string &, const std::string &) const;
  // The interfaces of a kind of object, in name order.
  std::vector<std::string> interfaces(ObjectKind) const;
  std::vector<std::string> property_names(ObjectKind, const std::string &interface) const;
  // An interface's methods and properties as registered; empty for an unknown one.
  InterfaceInfo describe(ObjectKind, const std::string &interface) const;
  // Advances the model by `seconds` of simulated time (motion, searches).
  void ticker(std::function<void(Device &, double seconds)> tick);
  void tick(Device &device, double seconds) const;

 private:
  using Key = std::tuple<ObjectKind, std::string, std::string>;
  struct Method {
    Args in, out;
    std::string signature, reply_signature;
    MethodHandler handler;
  };
  struct Getter {
    std::string type;
    PropertyGetter get;
  };
  std::map<Key, Method> methods_;
  std::map<Key, Getter> getters_;
  std::map<Key, PropertySetter> setters_;
  std::vector<std::function<void(Device &, double)>> tickers_;
};

// The standard interfaces the simulator answers itself, described as the
// registry describes its own: org.freedesktop.DBus.Properties,
// .Introspectable, .Peer and .ObjectManager. Null for another name.
const InterfaceInfo *standard_interface(const std::string &name);
// The body a standard method takes, such as "(ss)"; "" for an unknown one.
std::string standard_signature(const std::string &interface, const std::string &member);
// An Introspect reply: the interfaces, then the child nodes (names relative
// to the object's path).
std::string introspection_xml(const std::vector<InterfaceInfo> &interfaces,
                              const std::vector<std::string> &children);

// Registration of each family's members (one source file each).
void register_discovery_members(Members &m);
void register_zoom_members(Members &m);
void register_focus_members(Members &m);
void register_drive_members(Members &m);
void register_daynight_members(Members &m);
void register_maintenance_members(Members &m);
void register_fov_members(Members &m);

class Simulator {
 public:
  explicit Simulator(Device device = Device::with_units(2));
  ~Simulator();
  Simulator(const Simulator &) = delete;
  Simulator &operator=(const Simulator &) = delete;

  // Connects to the bus at `address`, owns the daemons' names and serves.
  bool start(const std::string &address, GError **error);
  // Answers every held call, releases the names and disconnects.
  void stop();

  // Whether the optics daemon's name is owned; the image daemons follow Unit::has_pixd.
  bool set_opticsd_present(bool present, GError **error = nullptr);
  bool set_pixd_present(guint32 channel, bool present, GError **error = nullptr);

  // Answers for matching calls, used in order; when they run out, the
  // model answers again. A later script for the same match replaces it.
  void script(const Match &match, std::vector<Answer> answers);
  // An answer for every matching call from now on.
  void script_always(const Match &match, Answer answer);
  void clear_scripts();
  // Answers every call held by a silence so far as the model would have, and
  // returns how many there were; later calls are held again while scripted.
  size_t answer_held();

  // Whether each call is kept for calls() and count() (the tests read them);
  // optics-sim keeps none, so its memory stays flat however long it serves.
  void keep_log(bool keep);

  std::vector<Call> calls() const;
  std::vector<Call> calls(const Match &match) const;
  size_t count(const Match &match) const;
  void clear_log();

  // Runs `f` on the model under the simulator's lock.
  template <typename F>
  auto with_device(F f) {
    std::lock_guard<std::mutex> lock(mu_);
    return f(device_);
  }

  // Called with each call as it arrives, from the simulator's thread.
  void set_call_observer(std::function<void(const Call &)> observer);

  // The simulator's own time on calls, so a benchmark can tell it from the bus's.
  struct Load {
    uint64_t calls = 0;
    uint64_t handling_ns = 0;    // in the simulator's thread, up to the reply handed to GDBus
    uint64_t turnaround_ns = 0;  // from arrival in GDBus's worker thread, the hop included
  };
  Load load() const;
  void reset_load();

  GMainContext *main_context() const { return context_.get(); }
  const Members &members() const { return members_; }

 private:
  struct Script {
    Match match;
    std::vector<Answer> answers;
    size_t next = 0;
    bool always = false;
  };
  struct Incoming;
  using Clock = std::chrono::steady_clock;

  static GDBusMessage *filter(GDBusConnection *, GDBusMessage *message, gboolean incoming,
                              gpointer self);
  static gboolean dispatch(gpointer incoming);
  void handle(GDBusMessage *message);
  Answer scripted_answer(const Call &call);
  Result model_answer(const Call &call, GDBusMessage *message);
  Result managed_objects();
  Result unit_call(ObjectKind kind, guint32 index, const Call &call, GVariant *body);
  Result properties_call(Context &ctx, ObjectKind kind, const Call &call, GVariant *body);
  // The unit an optics daemon's object path names, if the model has it.
  std::optional<guint32> unit_at(const std::string &path) const;
  // Every object path a destination serves, in order.
  std::vector<std::string> object_paths(const std::string &destination) const;
  // The interfaces Introspect tells for an object of `kind`.
  std::vector<InterfaceInfo> object_interfaces(ObjectKind kind, const Unit &unit) const;
  Result introspection(const Call &call, const std::vector<InterfaceInfo> &interfaces) const;
  void send(GDBusMessage *message, const Answer &answer);
  void send_result(GDBusMessage *message, const Result &result);
  bool own_name(const std::string &name, bool own, GError **error);
  void run();

  mutable std::mutex mu_;
  Device device_;
  Members members_;
  std::vector<Script> scripts_;
  std::vector<Call> log_;
  bool keep_log_ = true;
  std::vector<optics::Owned<GDBusMessage>> held_;
  std::function<void(const Call &)> observer_;
  std::atomic<uint64_t> load_calls_{0}, load_handling_ns_{0}, load_turnaround_ns_{0};

  optics::Owned<GDBusConnection> connection_;
  guint filter_id_ = 0;
  optics::Owned<GMainContext> context_;
  optics::Owned<GMainLoop> loop_;
  std::thread thread_;
};

// Boxes a double/bool/string into "(x)" reply bodies.
GVariant *tuple1(GVariant *child);

}  // namespace optics_sim

#endif  // OPTICS_SIM_SIMULATOR_H
