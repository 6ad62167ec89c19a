// SPDX-License-Identifier: LGPL-2.1-or-later
#include "simulator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace optics_sim {

namespace {

// Puts a model of optical units on a D-Bus bus and answers the method calls sent to its names.
// GDBus's worker thread passes each incoming call through filter() to the simulator's own main
// context, where handle() logs it and answers it from the newest matching script or, failing that,
// from the model. Members is the table of methods, properties and tickers the model consults; a
// timer in the same thread moves the device. The mutex mu_ guards device, log, scripts, observer
// and held calls, and is released before anything is sent. start() must succeed before calls
// arrive, and stop() ends the thread and answers what was held.
constexpr char kOpticsd[] = "com.vorn.Optics2";
// The channel number follows directly, so channel 0 owns the name com.vorn.Pixd1.ch0. own_name()
// is given this form and pixd_channel() reads it back, so both depend on the same prefix.
constexpr char kPixdPrefix[] = "com.vorn.Pixd1.ch";
constexpr char kProperties[] = "org.freedesktop.DBus.Properties";
constexpr char kIntrospectable[] = "org.freedesktop.DBus.Introspectable";
constexpr char kPeer[] = "org.freedesktop.DBus.Peer";
constexpr char kObjectManager[] = "org.freedesktop.DBus.ObjectManager";
constexpr char kManagerPath[] = "/com/vorn";
// A unit's index is appended without a separator: unit 2 is /com/vorn/Optics2. These paths lie one
// level below kManagerPath, so introspecting the manager lists the units as its child nodes.
constexpr char kUnitPathStem[] = "/com/vorn/Optics";
constexpr char kUnknownMethod[] = "org.freedesktop.DBus.Error.UnknownMethod";
constexpr char kUnknownObject[] = "org.freedesktop.DBus.Error.UnknownObject";
constexpr char kInvalidArgs[] = "org.freedesktop.DBus.Error.InvalidArgs";
// Used both as the timer's interval (50 ms) and as the time each tick hands to the tickers, so
// simulated speed matches real speed only while both come from this one value.
constexpr double kTickSeconds = 0.05;

// GDBus returns null for a header field the message does not carry; constructing a std::string
// from null is undefined, so absent fields become "".
std::string str(const char *s) { return s ? s : ""; }

// A decimal index without sign or leading zeros; false for anything else.
bool parse_index(const std::string &text, guint32 *out) {
  // Nine digits at most keeps the value below 999999999, which fits a guint32, so strtoul cannot
  // overflow the result.
  if (text.empty() || text.size() > 9) return false;
  // "0" is accepted but "01" is not, so each index has exactly one spelling and /com/vorn/Optics01
  // does not become a second path to unit 1.
  if (text.size() > 1 && text[0] == '0') return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  *out = static_cast<guint32>(std::strtoul(text.c_str(), nullptr, 10));
  return true;
}

bool starts_with(const std::string &s, const std::string &prefix) {
  // When s is shorter than the prefix, compare() takes only what s has and reports a difference,
  // so no length check is needed first.
  return s.compare(0, prefix.size(), prefix) == 0;
}

// An empty wanted field is a wildcard. A Match therefore cannot ask for a field to be absent; it
// can only leave it open.
bool field_matches(const std::string &want, const std::string &have) {
  return want.empty() || want == have;
}

// Whether a unit's focus object offers a focus interface.
bool focus_interface_offered(const Unit &unit, const std::string &interface) {
  if (interface == "com.vorn.ContinuousFocus")
    return unit.focus == FocusKind::Continuous || unit.focus == FocusKind::Both;
  if (interface == "com.vorn.InstallationFocus")
    return unit.focus == FocusKind::Installation || unit.focus == FocusKind::Both;
  // Interfaces other than the two focus ones do not depend on the unit's focus kind; whether they
  // exist is left to the member table.
  return true;
}

// The image daemon channel a destination names, whatever the model has.
std::optional<guint32> pixd_channel(const std::string &destination) {
  guint32 channel = 0;
  if (starts_with(destination, kPixdPrefix) &&
      parse_index(destination.substr(strlen(kPixdPrefix)), &channel))
    return channel;
  return std::nullopt;
}

std::string pixd_base(guint32 channel) { return "/com/vorn/Pixd1/ch" + std::to_string(channel); }

// The nodes directly below `path` on the way to the objects at `paths`.
std::vector<std::string> children_of(const std::vector<std::string> &paths,
                                     const std::string &path) {
  // The root already ends in a slash; any other path needs one added, so that /com/vorn/Optics1 is
  // not taken for the parent of /com/vorn/Optics10.
  const std::string prefix = path == "/" ? path : path + "/";
  std::vector<std::string> out;
  for (const std::string &p : paths) {
    // The length test also drops the path itself, since an object is not its own child.
    if (p.size() <= prefix.size() || !starts_with(p, prefix)) continue;
    // Takes the one path element after the prefix. With path /com, the prefix is 5 characters
    // long: /com/vorn/Optics0 has its next slash at 9 and gives the 4 characters "vorn". For
    // /com/vorn find() returns npos, and substr() then simply runs to the end, giving "vorn" too;
    // the check below lists it once.
    const std::string child = p.substr(prefix.size(), p.find('/', prefix.size()) - prefix.size());
    if (std::find(out.begin(), out.end(), child) == out.end()) out.push_back(child);
  }
  return out;
}

// The machine's id as the bus knows it, or "" when the machine has none.
std::string machine_id() {
  // The second file is read only when the first cannot be. The files end in a newline, which
  // g_strstrip() removes in place before the text is copied into the returned string.
  for (const char *file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    optics::Owned<gchar> text;
    if (g_file_get_contents(file, optics::out(text), nullptr, nullptr))
      return g_strstrip(text.get());
  }
  return "";
}

// The lookup result is dereferenced unchecked, so only names standard_interface() knows may be
// passed. The order given is the order in which the interfaces are introspected.
std::vector<InterfaceInfo> standard_interfaces(std::initializer_list<const char *> names) {
  std::vector<InterfaceInfo> out;
  for (const char *name : names) out.push_back(*standard_interface(name));
  return out;
}

}  // namespace

// Compares the exact type string, with a missing body counting as "()". Both arguments from
// callers and replies from handlers are checked this way, so a method without arguments is
// registered with "()" and not with an empty string.
bool has_signature(GVariant *body, const std::string &signature) {
  // An empty tuple travels as no body at all.
  if (body == nullptr) return signature == "()";
  return signature == g_variant_get_type_string(body);
}

// The new tuple sinks a floating child and takes its own reference on one that is already owned,
// so callers may pass either. The tuple itself is returned floating, for whoever holds it next to
// sink.
GVariant *tuple1(GVariant *child) { return g_variant_new_tuple(&child, 1); }

Device Device::with_units(size_t n) {
  Device d;
  d.units.resize(n);
  return d;
}

// Unit 0 keeps the defaults of Unit; each further unit gets a fixed zoom, a magnification of at
// most 1, installation focus only and no fbc support. With n of 0 or 1 the loop does not run.
Device Device::standard(size_t n) {
  Device d = with_units(n);
  for (size_t i = 1; i < n; i++) {
    d.units[i].zoom_controllable = false;
    d.units[i].focus = FocusKind::Installation;
    d.units[i].max_magnification = 1.0;
    d.units[i].fbc_supported = false;
  }
  return d;
}

Match Match::method(std::string interface, std::string member) {
  Match m;
  m.interface = std::move(interface);
  m.member = std::move(member);
  return m;
}

// Matches one property read rather than every Get. This works because describe() copies the
// interface and property names out of the call's body into prop_interface and prop_name; leaving
// either empty here matches any.
Match Match::get(std::string interface, std::string property) {
  Match m;
  m.interface = kProperties;
  m.member = "Get";
  m.prop_interface = std::move(interface);
  m.prop_name = std::move(property);
  return m;
}

// All the fields must agree, and empty ones agree with anything, so a default Match selects every
// call.
bool Match::matches(const Call &c) const {
  return field_matches(destination, c.destination) && field_matches(path, c.path) &&
         field_matches(interface, c.interface) && field_matches(member, c.member) &&
         field_matches(prop_interface, c.prop_interface) && field_matches(prop_name, c.prop_name);
}

Answer Answer::reply(GVariant *body) {
  Answer a;
  a.kind = Kind::Reply;
  a.body = hold(body);
  return a;
}

// Builds the (v) body of a Properties.Get reply: the value goes into a variant and that into a
// tuple. For a method that returns a plain value use reply() instead, since the variant changes
// the signature the caller sees.
Answer Answer::value(GVariant *v) { return reply(tuple1(g_variant_new_variant(v))); }

Answer Answer::error(std::string name, std::string message) {
  Answer a;
  a.kind = Kind::Error;
  a.error_name = std::move(name);
  a.error_message = std::move(message);
  return a;
}

// send() does not answer such a call but keeps its message in held_, until answer_held() lets the
// model answer it or stop() refuses it with an error.
Answer Answer::silence() {
  Answer a;
  a.kind = Kind::Silence;
  return a;
}

// Success is recognised by an empty error_name alone, so a null body is a valid result and is sent
// as a reply without arguments.
Result Result::ok(GVariant *body) {
  Result r;
  r.body = hold(body);
  return r;
}

Result Result::fail(std::string name, std::string message) {
  Result r;
  r.error_name = std::move(name);
  r.error_message = std::move(message);
  return r;
}

Result Result::invalid_args(std::string message) { return fail(kInvalidArgs, std::move(message)); }

// Joins the argument types into a tuple type: arguments of types s and u give "(su)", and none
// give "()", the form has_signature() expects for an absent body.
std::string signature_of(const Args &args) {
  std::string out = "(";
  for (const Arg &a : args) out += a.type;
  return out + ")";
}

void Members::method(ObjectKind kind, const std::string &interface, const std::string &member,
                     Args in, Args out, MethodHandler handler) {
  // A bad type or an unnamed argument stops the program at registration, instead of surfacing
  // later as a body no caller can match.
  for (const Args *args : {&in, &out})
    for (const Arg &a : *args)
      g_assert(!a.name.empty() && g_variant_type_string_is_valid(a.type.c_str()));
  // Both signatures must be computed before the next statement, which moves the argument lists
  // away. They are stored so that each call can be checked without building them again.
  std::string signature = signature_of(in), reply_signature = signature_of(out);
  methods_[Key(kind, interface, member)] =
      Method{std::move(in), std::move(out), std::move(signature), std::move(reply_signature),
             std::move(handler)};
}

// The type is stored with the getter, and a getter is stored for every property. Any setter that
// is found therefore has a type to check against, which properties_call() relies on. Without a
// setter the property is read-only.
void Members::property(ObjectKind kind, const std::string &interface, const std::string &name,
                       const std::string &type, PropertyGetter getter, PropertySetter setter) {
  g_assert(g_variant_type_string_is_valid(type.c_str()));
  getters_[Key(kind, interface, name)] = Getter{type, std::move(getter)};
  if (setter) setters_[Key(kind, interface, name)] = std::move(setter);
}

// Null means that nothing is registered under this kind, interface and name. The pointer refers
// into the map itself, so it must not outlive the entry.
template <typename M>
static const typename M::mapped_type *lookup(const M &map, ObjectKind kind, const std::string &i,
                                             const std::string &n) {
  auto it = map.find(std::make_tuple(kind, i, n));
  return it == map.end() ? nullptr : &it->second;
}

const MethodHandler *Members::find_method(ObjectKind k, const std::string &i,
                                          const std::string &n) const {
  const Method *m = lookup(methods_, k, i, n);
  return m != nullptr ? &m->handler : nullptr;
}
const std::string *Members::find_signature(ObjectKind k, const std::string &i,
                                           const std::string &n) const {
  const Method *m = lookup(methods_, k, i, n);
  return m != nullptr ? &m->signature : nullptr;
}
const std::string *Members::find_reply_signature(ObjectKind k, const std::string &i,
                                                 const std::string &n) const {
  const Method *m = lookup(methods_, k, i, n);
  return m != nullptr ? &m->reply_signature : nullptr;
}
const PropertyGetter *Members::find_getter(ObjectKind k, const std::string &i,
                                           const std::string &n) const {
  const Getter *g = lookup(getters_, k, i, n);
  return g != nullptr ? &g->get : nullptr;
}
const std::string *Members::find_type(ObjectKind k, const std::string &i,
                                      const std::string &n) const {
  const Getter *g = lookup(getters_, k, i, n);
  return g != nullptr ? &g->type : nullptr;
}
const PropertySetter *Members::find_setter(ObjectKind k, const std::string &i,
                                           const std::string &n) const {
  return lookup(setters_, k, i, n);
}

std::vector<std::string> Members::interfaces(ObjectKind kind) const {
  std::vector<std::string> out;
  auto add = [&](const auto &map) {
    for (const auto &entry : map)
      if (std::get<0>(entry.first) == kind) out.push_back(std::get<1>(entry.first));
  };
  add(methods_);
  add(getters_);
  // An interface with several members, or with both methods and properties, is collected once for
  // each. unique() removes only neighbours that are equal, so the sort has to come first.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// An interface with no registered members gives an entry with only its name, which
// object_interfaces() uses for focus interfaces that have no members. The last field of a property
// says whether a setter exists for it.
InterfaceInfo Members::describe(ObjectKind kind, const std::string &interface) const {
  InterfaceInfo info;
  info.name = interface;
  // The maps keep their keys in order: members come out in name order.
  for (const auto &[key, m] : methods_)
    if (std::get<0>(key) == kind && std::get<1>(key) == interface)
      info.methods.push_back({std::get<2>(key), m.in, m.out});
  for (const auto &[key, g] : getters_)
    if (std::get<0>(key) == kind && std::get<1>(key) == interface)
      info.properties.push_back({std::get<2>(key), g.type, setters_.count(key) > 0});
  return info;
}

std::vector<std::string> Members::property_names(ObjectKind kind,
                                                 const std::string &interface) const {
  std::vector<std::string> out;
  for (const auto &entry : getters_)
    if (std::get<0>(entry.first) == kind && std::get<1>(entry.first) == interface)
      out.push_back(std::get<2>(entry.first));
  return out;
}

// Moves a position towards its target at a constant rate, keeping the progress in m between ticks.
// From 0 to 10 at 5 per second the duration is 2000000 us; the first 0.05 s tick adds 50000 us, a
// share of 0.025, and returns 0.25, and the fortieth tick returns the target. Each position is
// computed from the origin, so rounding does not build up over the ticks.
double advance(Motion &m, double position, double target, double rate, double seconds) {
  if (position == target) {
    m = Motion();
    return target;
  }
  // A new leg starts from the current position when the target or rate has changed, when something
  // other than this function moved the position since the last step, or when no leg is under way.
  if (m.target != target || m.rate != rate || m.last != position || m.duration_us == 0) {
    // A rate of zero makes the travel time infinite, which has no integer form. The duration is
    // then set to 0, so the elapsed time reaches it at once and the position jumps to the target
    // in this same step.
    const double travel = std::abs(target - position) / rate * 1e6;
    m = Motion{position, target,
               rate,     position,
               0,        std::isfinite(travel) ? static_cast<gint64>(std::ceil(travel)) : 0};
  }
  m.elapsed_us += static_cast<gint64>(std::llround(seconds * 1e6));
  if (m.elapsed_us >= m.duration_us) {
    // Arrival returns the target itself, not a computed value, so the equality test at the top
    // holds on the next tick. Clearing the motion makes a later move start a fresh leg.
    m = Motion();
    return target;
  }
  const double share = static_cast<double>(m.elapsed_us) / static_cast<double>(m.duration_us);
  m.last = m.origin + (m.target - m.origin) * share;
  return m.last;
}

void Members::ticker(std::function<void(Device &, double)> tick) {
  tickers_.push_back(std::move(tick));
}

// Runs the tickers in the order they were registered. The simulator's timer calls this with mu_
// held, so a ticker must work on the Device it is given and not call Simulator methods that lock
// the mutex again.
void Members::tick(Device &device, double seconds) const {
  for (const auto &t : tickers_) t(device, seconds);
}

// Carries one call from GDBus's worker thread to the simulator's thread. It owns the message until
// dispatch() has run and is deleted by the destroy function given with it; the arrival time lets
// dispatch() include the wait in the queue.
struct Simulator::Incoming {
  Simulator *sim;
  optics::Owned<GDBusMessage> message;
  Simulator::Clock::time_point arrived;
};

Simulator::Simulator(Device device) : device_(std::move(device)) {
  // The names are read in the simulator's thread; they are taken here, in
  // the thread that also calls the library, so that the library registers
  // its enumerations in one thread only.
  daynight_state_names();
  daynight_mode_names();
  trace_mode_names();
  reset_status_names();
  register_discovery_members(members_);
  register_zoom_members(members_);
  register_focus_members(members_);
  register_drive_members(members_);
  register_daynight_members(members_);
  register_maintenance_members(members_);
  register_fov_members(members_);
}

Simulator::~Simulator() { stop(); }

bool Simulator::start(const std::string &address, GError **error) {
  // A context of its own lets the simulator answer while the thread that called start() is blocked
  // in a synchronous call to it.
  context_.reset(g_main_context_new());
  loop_.reset(g_main_loop_new(context_.get(), FALSE));
  // This opens a connection private to the simulator, not GDBus's shared one, so stop() can close
  // it without affecting other users of the bus in the process. The message bus flag makes GDBus
  // register with the daemon, which has to happen before names can be requested.
  connection_.reset(g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, error));
  if (connection_ == nullptr) return false;
  // The filter and the thread come before the names: a client may call as soon as a name appears,
  // and its call must already be taken and answered. If a name cannot be had, start() returns
  // false with the thread still running, until stop() or the destructor ends it.
  filter_id_ = g_dbus_connection_add_filter(connection_.get(), filter, this, nullptr);
  thread_ = std::thread([this] { run(); });
  if (!set_opticsd_present(true, error)) return false;
  size_t n = with_device([](Device &d) { return d.units.size(); });
  for (guint32 i = 0; i < n; i++) {
    bool pixd = with_device([i](Device &d) { return d.units[i].has_pixd; });
    if (pixd && !set_pixd_present(i, true, error)) return false;
  }
  return true;
}

void Simulator::run() {
  g_main_context_push_thread_default(context_.get());
  optics::Owned<GSource> timer;
  // Whether the device is instant is read once, when the thread starts. An instant device gets no
  // timer, so its tickers are not run from here.
  if (!with_device([](Device &d) { return d.instant; })) {
    timer.reset(g_timeout_source_new(static_cast<guint>(kTickSeconds * 1000)));
    g_source_set_callback(
        timer.get(),
        [](gpointer self) -> gboolean {
          auto *sim = static_cast<Simulator *>(self);
          std::lock_guard<std::mutex> lock(sim->mu_);
          // Each tick advances the model by the nominal interval, not by the time measured, so a
          // tick that comes late still counts as 0.05 s.
          sim->members_.tick(sim->device_, kTickSeconds);
          return G_SOURCE_CONTINUE;
        },
        this, nullptr);
    g_source_attach(timer.get(), context_.get());
  }
  g_main_loop_run(loop_.get());
  // The timer goes before the remaining calls are drained, so the device no longer moves while
  // they are answered.
  if (timer) g_source_destroy(timer.get());
  // Calls queued before the filter went away are still answered.
  while (g_main_context_iteration(context_.get(), FALSE)) {
  }
  g_main_context_pop_thread_default(context_.get());
}

// The order matters: take no new calls, end the thread, refuse the held calls, then flush and
// close. Each step checks whether there is anything to do, so stopping twice, or after a start()
// that failed early, does nothing further.
void Simulator::stop() {
  if (connection_ != nullptr && filter_id_ != 0) {
    g_dbus_connection_remove_filter(connection_.get(), filter_id_);
    filter_id_ = 0;
  }
  if (thread_.joinable()) {
    g_main_context_invoke(
        context_.get(),
        [](gpointer loop) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop *>(loop));
          return G_SOURCE_REMOVE;
        },
        loop_.get());
    // Calls drained at the end of run() may still be put into held_, so the list is collected only
    // after the thread has ended.
    thread_.join();
  }
  std::vector<optics::Owned<GDBusMessage>> held;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Swapping under the lock and sending without it keeps mu_ free, as send() may lock it itself.
    held.swap(held_);
  }
  if (connection_ != nullptr)
    for (const auto &m : held)
      send(m.get(), Answer::error("org.freedesktop.DBus.Error.NoReply", "simulator stopped"));
  held.clear();
  if (connection_ != nullptr) {
    // Sending only queues a message, so the flush is what gets the last replies out before the
    // connection closes.
    g_dbus_connection_flush_sync(connection_.get(), nullptr, nullptr);
    g_dbus_connection_close_sync(connection_.get(), nullptr, nullptr);
    connection_.reset();
  }
  loop_.reset();
  context_.reset();
}

// The call waits for the bus's answer in the calling thread. That answer passes through filter(),
// which leaves everything but method calls alone.
bool Simulator::own_name(const std::string &name, bool own, GError **error) {
  optics::Owned<GVariant> reply(g_dbus_connection_call_sync(
      connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      own ? "RequestName" : "ReleaseName",
      own ? g_variant_new("(su)", name.c_str(), 4u /* do not queue */)
          : g_variant_new("(s)", name.c_str()),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, error));
  if (reply == nullptr) return false;
  guint32 code = 0;
  g_variant_get(reply.get(), "(u)", &code);
  // RequestName: 1 primary owner, 4 already owner. ReleaseName: 1 released, 2 not owned.
  if (own && code != 1 && code != 4) {
    g_set_error(error, G_IO_ERROR, G_IO_ERROR_EXISTS, "name %s is taken", name.c_str());
    return false;
  }
  return true;
}

bool Simulator::set_opticsd_present(bool present, GError **error) {
  return own_name(kOpticsd, present, error);
}

// Changes only who owns the bus name. The unit and its state stay in the model and are there again
// when the name returns.
bool Simulator::set_pixd_present(guint32 channel, bool present, GError **error) {
  return own_name(kPixdPrefix + std::to_string(channel), present, error);
}

// Each matching call uses up one answer. When they are spent the script no longer applies, and
// matching calls go on to older scripts and then to the model.
void Simulator::script(const Match &match, std::vector<Answer> answers) {
  std::lock_guard<std::mutex> lock(mu_);
  scripts_.push_back(Script{match, std::move(answers), 0, false});
}

// This answer is never used up, so it hides older scripts for the calls it matches until a newer
// script is added or clear_scripts() is called.
void Simulator::script_always(const Match &match, Answer answer) {
  std::lock_guard<std::mutex> lock(mu_);
  scripts_.push_back(Script{match, {std::move(answer)}, 0, true});
}

void Simulator::clear_scripts() {
  std::lock_guard<std::mutex> lock(mu_);
  scripts_.clear();
}

// Returns a copy made under the lock, so the caller can go through it while the simulator's thread
// keeps logging.
std::vector<Call> Simulator::calls() const {
  std::lock_guard<std::mutex> lock(mu_);
  return log_;
}

std::vector<Call> Simulator::calls(const Match &match) const {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<Call> out;
  for (const Call &c : log_)
    if (match.matches(c)) out.push_back(c);
  return out;
}

size_t Simulator::count(const Match &match) const { return calls(match).size(); }

void Simulator::clear_log() {
  std::lock_guard<std::mutex> lock(mu_);
  log_.clear();
}

static Call describe(GDBusMessage *message);

// Answers each held call from the model as it is now, not as it was when the call came, and
// without consulting the scripts again. Runs in the caller's thread and returns how many calls it
// answered. A call held in the meantime goes into the emptied held_ and waits for the next time.
size_t Simulator::answer_held() {
  std::vector<optics::Owned<GDBusMessage>> held;
  {
    std::lock_guard<std::mutex> lock(mu_);
    held.swap(held_);
  }
  for (const auto &m : held) {
    const Call call = describe(m.get());
    Result result;
    {
      std::lock_guard<std::mutex> lock(mu_);
      result = model_answer(call, m.get());
    }
    send_result(m.get(), result);
  }
  return held.size();
}

// Turning the log off also empties it. Scripts and the observer go on working, since handle() does
// not need the log for them.
void Simulator::keep_log(bool keep) {
  std::lock_guard<std::mutex> lock(mu_);
  keep_log_ = keep;
  if (!keep) log_.clear();
}

// The counters are read one after another, and dispatch() adds to them only after the reply has
// been sent. For figures that belong together, read them when no calls are under way.
Simulator::Load Simulator::load() const {
  Load l;
  l.calls = load_calls_;
  l.handling_ns = load_handling_ns_;
  l.turnaround_ns = load_turnaround_ns_;
  return l;
}

void Simulator::reset_load() {
  load_calls_ = 0;
  load_handling_ns_ = 0;
  load_turnaround_ns_ = 0;
}

// handle() copies the observer under the lock and calls the copy without it. An observer may
// therefore use the simulator's locking methods, and one that was just replaced may still run for
// a call already being handled.
void Simulator::set_call_observer(std::function<void(const Call &)> observer) {
  std::lock_guard<std::mutex> lock(mu_);
  observer_ = std::move(observer);
}

// Runs in GDBus's worker thread: hands method calls to the simulator's
// thread and keeps everything else flowing.
GDBusMessage *Simulator::filter(GDBusConnection *, GDBusMessage *message, gboolean incoming,
                                gpointer self) {
  // Replies and signals must go on to GDBus: the synchronous calls in own_name() wait for theirs,
  // and outgoing messages would not be sent if they were held back here.
  if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL)
    return message;
  auto *sim = static_cast<Simulator *>(self);
  // The filter owns the message it keeps; the call's record owns it from here.
  g_main_context_invoke_full(sim->context_.get(), G_PRIORITY_DEFAULT, dispatch,
                             new Incoming{sim, optics::Owned<GDBusMessage>(message), Clock::now()},
                             [](gpointer data) { delete static_cast<Incoming *>(data); });
  // Null tells GDBus that the message has been consumed, so it does not answer the call itself as
  // one for an unknown object.
  return nullptr;
}

gboolean Simulator::dispatch(gpointer data) {
  auto *in = static_cast<Incoming *>(data);
  Simulator *sim = in->sim;
  const Clock::time_point started = Clock::now();
  sim->handle(in->message.get());
  const Clock::time_point done = Clock::now();
  auto ns = [](Clock::duration d) {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
  };
  // Handling is the time spent in handle(); turnaround also includes the wait for the simulator's
  // thread. A call that waited 2 ms and took 1 ms adds 1 ms to the first and 3 ms to the second.
  // Calls met with silence are counted as well.
  sim->load_calls_ += 1;
  sim->load_handling_ns_ += ns(done - started);
  sim->load_turnaround_ns_ += ns(done - in->arrived);
  return G_SOURCE_REMOVE;
}

// The string child `index` of a body, or "" when it has none there.
static std::string string_child(GVariant *body, gsize index) {
  if (g_variant_n_children(body) <= index) return "";
  optics::Owned<GVariant> child(g_variant_get_child_value(body, index));
  return g_variant_is_of_type(child.get(), G_VARIANT_TYPE_STRING)
             ? g_variant_get_string(child.get(), nullptr)
             : "";
}

// Makes the record that scripts, log and model all work from. Header fields the message lacks
// become "", and the body is also printed with its type annotations, so the text tells a uint32
// from an int32.
static Call describe(GDBusMessage *message) {
  Call c;
  c.sender = str(g_dbus_message_get_sender(message));
  c.destination = str(g_dbus_message_get_destination(message));
  c.path = str(g_dbus_message_get_path(message));
  c.interface = str(g_dbus_message_get_interface(message));
  c.member = str(g_dbus_message_get_member(message));
  GVariant *body = g_dbus_message_get_body(message);
  c.params_text = "()";  // an empty tuple travels as no body at all
  if (body != nullptr) {
    c.params = Value::sink(body);
    c.params_text = optics::Owned<gchar>(g_variant_print(body, TRUE)).get();
    // Whatever its shape, a properties call is logged with the names it carries.
    if (c.interface == kProperties) {
      c.prop_interface = string_child(body, 0);
      c.prop_name = string_child(body, 1);
    }
  }
  return c;
}

// The call is logged before it is answered, so a client that has its reply finds the call in
// calls(). The scripted answer is chosen before the observer runs: a script the observer adds
// applies from the next call on, while a change it makes to the device is already seen by the
// model.
void Simulator::handle(GDBusMessage *message) {
  Call call = describe(message);
  std::function<void(const Call &)> observer;
  Answer answer;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (keep_log_) log_.push_back(call);
    observer = observer_;
    answer = scripted_answer(call);
  }
  if (observer) observer(call);
  // A scripted answer replaces the model's entirely: no handler runs, so the device does not
  // change even when the call would have set something.
  if (answer.kind != Answer::Kind::Model) {
    send(message, answer);
    return;
  }
  Result result;
  {
    std::lock_guard<std::mutex> lock(mu_);
    result = model_answer(call, message);
  }
  send_result(message, result);
}

// Expects mu_ to be held, as it moves a script's position forward. Newest scripts come first: with
// one script holding x and a later one holding y and z, all matching, four calls get y, z, x and
// then the model's own answer.
Answer Simulator::scripted_answer(const Call &call) {
  for (auto it = scripts_.rbegin(); it != scripts_.rend(); ++it) {
    if (!it->match.matches(call)) continue;
    if (it->always) return it->answers.front();
    if (it->next < it->answers.size()) return it->answers[it->next++];
  }
  return Answer::model();
}

// The answer to a body of another signature than `member` takes; none when
// the body is right, so the handler behind it reads well-typed arguments only.
static std::optional<Result> wrong_arguments(const std::string &member,
                                             const std::string &signature, GVariant *body) {
  if (has_signature(body, signature)) return std::nullopt;
  const std::string got = body != nullptr ? g_variant_get_type_string(body) : "()";
  return Result::invalid_args(member + " takes " +
                              (signature == "()" ? std::string("no arguments") : signature) +
                              ", not " + got);
}

// Each listed path with its interfaces and their properties; a listed path
// that names no unit of the model has the interfaces but no values to give.
Result Simulator::managed_objects() {
  GVariantBuilder objects;
  g_variant_builder_init(&objects, G_VARIANT_TYPE("a{oa{sa{sv}}}"));
  std::vector<std::string> paths = device_.managed_objects;
  // An empty list stands for every unit of the model; a filled one is reported exactly as given,
  // in its order.
  if (paths.empty())
    for (size_t i = 0; i < device_.units.size(); i++)
      paths.push_back(kUnitPathStem + std::to_string(i));
  for (const std::string &p : paths) {
    const std::optional<guint32> index = unit_at(p);
    GVariantBuilder ifaces;
    g_variant_builder_init(&ifaces, G_VARIANT_TYPE("a{sa{sv}}"));
    for (const std::string &i : members_.interfaces(ObjectKind::OpticsdUnit)) {
      GVariantBuilder props;
      g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
      if (index) {
        Context ctx{*this, device_, device_.units[*index], *index};
        for (const std::string &name : members_.property_names(ObjectKind::OpticsdUnit, i))
          g_variant_builder_add(&props, "{sv}", name.c_str(),
                                (*members_.find_getter(ObjectKind::OpticsdUnit, i, name))(ctx));
      }
      // Adding a builder as an array value also ends it, so the inner builders need no cleanup and
      // must not be used after this.
      g_variant_builder_add(&ifaces, "{sa{sv}}", i.c_str(), &props);
    }
    g_variant_builder_add(&objects, "{oa{sa{sv}}}", p.c_str(), &ifaces);
  }
  return Result::ok(g_variant_new("(a{oa{sa{sv}}})", &objects));
}

// The index is checked against the model, so callers may use it on device_.units directly. With
// three units, /com/vorn/Optics2 gives 2 and /com/vorn/Optics3 gives nothing.
std::optional<guint32> Simulator::unit_at(const std::string &path) const {
  guint32 index = 0;
  if (starts_with(path, kUnitPathStem) && parse_index(path.substr(strlen(kUnitPathStem)), &index) &&
      index < device_.units.size())
    return index;
  return std::nullopt;
}

// Lists the objects behind one destination. It is empty for a name the model does not serve,
// including a channel at or beyond the number of units; model_answer() refuses such calls and
// relies on the range check.
std::vector<std::string> Simulator::object_paths(const std::string &destination) const {
  std::vector<std::string> paths;
  const size_t n = device_.units.size();
  if (destination == kOpticsd) {
    paths.push_back(kManagerPath);
    for (size_t i = 0; i < n; i++) paths.push_back(kUnitPathStem + std::to_string(i));
  } else if (std::optional<guint32> channel = pixd_channel(destination); channel && *channel < n) {
    paths.push_back(pixd_base(*channel) + "/Focus");
    paths.push_back(pixd_base(*channel) + "/FieldOfView");
  }
  return paths;
}

// Peer is the connection's, so every path has it.
static Result peer_call(const Call &call, GVariant *body) {
  const std::string signature = standard_signature(kPeer, call.member);
  if (signature.empty())
    return Result::fail(kUnknownMethod, "No such method '" + call.member + "'");
  if (auto refusal = wrong_arguments(call.member, signature, body)) return *refusal;
  // Both known methods have passed the argument check here; what is not Ping is answered with the
  // machine's id.
  if (call.member == "Ping") return Result::ok();
  const std::string id = machine_id();
  if (id.empty())
    return Result::fail("org.freedesktop.DBus.Error.FileNotFound", "This machine has no id");
  return Result::ok(g_variant_new("(s)", id.c_str()));
}

Result Simulator::introspection(const Call &call,
                                const std::vector<InterfaceInfo> &interfaces) const {
  if (auto refusal = wrong_arguments(call.member, "()", call.params.get())) return *refusal;
  const std::string xml =
      introspection_xml(interfaces, children_of(object_paths(call.destination), call.path));
  return Result::ok(g_variant_new("(s)", xml.c_str()));
}

// Expects mu_ to be held, since handlers read and change the device. It goes from destination to
// path to interface, and separates an unknown path from a known one that lacks the method, so
// clients see different errors for the two.
Result Simulator::model_answer(const Call &call, GDBusMessage *message) {
  GVariant *body = g_dbus_message_get_body(message);
  const std::vector<std::string> paths = object_paths(call.destination);
  if (paths.empty()) return Result::fail(kUnknownObject, "No such object path '" + call.path + "'");
  // Peer is answered before the path is looked at, but only for a destination the model serves.
  if (call.interface == kPeer) return peer_call(call, body);
  const bool introspect = call.interface == kIntrospectable && call.member == "Introspect";
  if (call.destination == kOpticsd) {
    if (call.path == kManagerPath) {
      if (introspect)
        return introspection(call, standard_interfaces({kObjectManager, kIntrospectable, kPeer}));
      if (call.interface == kObjectManager && call.member == "GetManagedObjects") {
        if (auto refusal = wrong_arguments(call.member, "()", body)) return *refusal;
        return managed_objects();
      }
      return Result::fail(kUnknownMethod, "No such method '" + call.member + "'");
    }
    if (std::optional<guint32> index = unit_at(call.path))
      return unit_call(ObjectKind::OpticsdUnit, *index, call, body);
  } else {
    // The channel has a value here and is below the number of units, because object_paths()
    // returned nothing for any other destination and the call was refused above.
    const guint32 channel = *pixd_channel(call.destination);
    if (call.path == pixd_base(channel) + "/Focus")
      return unit_call(ObjectKind::PixdFocus, channel, call, body);
    if (call.path == pixd_base(channel) + "/FieldOfView")
      return unit_call(ObjectKind::PixdFieldOfView, channel, call, body);
  }
  // A node on the way to the objects tells what lies below it, and nothing more.
  if (!children_of(paths, call.path).empty()) {
    if (introspect) return introspection(call, standard_interfaces({kIntrospectable, kPeer}));
    return Result::fail(kUnknownMethod, "No such interface '" + call.interface + "' or method '" +
                                            call.member + "'");
  }
  return Result::fail(kUnknownObject, "No such object path '" + call.path + "'");
}

// Lists the interfaces Introspect shows for an object. The same focus rule guards unit_call() and
// properties_call(), so what is listed and what is answered have to change together.
std::vector<InterfaceInfo> Simulator::object_interfaces(ObjectKind kind, const Unit &unit) const {
  std::vector<InterfaceInfo> out = standard_interfaces({kProperties, kIntrospectable, kPeer});
  std::vector<std::string> names = members_.interfaces(kind);
  if (kind == ObjectKind::PixdFocus) {
    // The focus interfaces follow the unit's focus kind, members or not.
    for (const char *i : {"com.vorn.ContinuousFocus", "com.vorn.InstallationFocus"})
      if (std::find(names.begin(), names.end(), i) == names.end()) names.push_back(i);
  }
  for (const std::string &i : names)
    if (kind != ObjectKind::PixdFocus || focus_interface_offered(unit, i))
      out.push_back(members_.describe(kind, i));
  return out;
}

Result Simulator::unit_call(ObjectKind kind, guint32 index, const Call &call, GVariant *body) {
  // The index is not checked here; model_answer() passes only indexes that are in range.
  Unit &unit = device_.units[index];
  Context ctx{*this, device_, unit, index};
  if (call.interface == kIntrospectable && call.member == "Introspect")
    return introspection(call, object_interfaces(kind, unit));
  if (call.interface == kProperties) return properties_call(ctx, kind, call, body);
  const MethodHandler *handler = nullptr;
  // A focus interface the unit does not offer is treated as if it had no methods, even though the
  // table has them registered for the object kind.
  if (kind != ObjectKind::PixdFocus || focus_interface_offered(unit, call.interface))
    handler = members_.find_method(kind, call.interface, call.member);
  if (handler == nullptr)
    return Result::fail(kUnknownMethod, "No such interface '" + call.interface + "' or method '" +
                                            call.member + "'");
  // The signature and the reply signature sit in the same table entry as the handler, so once the
  // handler is found neither lookup can return null.
  const std::string &signature = *members_.find_signature(kind, call.interface, call.member);
  if (auto refusal = wrong_arguments(call.member, signature, body)) return *refusal;
  Result result = (*handler)(ctx, body);
  // What Introspect promises is what the model answers.
  const std::string &reply = *members_.find_reply_signature(kind, call.interface, call.member);
  // Error results carry no body to check. A mismatch is logged and turned into an error for the
  // caller, but whatever the handler did to the device stays done.
  if (result.error_name.empty() && !has_signature(result.body.get(), reply)) {
    const std::string got = result.body ? g_variant_get_type_string(result.body.get()) : "()";
    g_critical("simulator: %s answered %s, registered with %s", call.member.c_str(), got.c_str(),
               reply.c_str());
    return Result::fail("org.freedesktop.DBus.Error.Failed",
                        call.member + " answered " + got + ", not " + reply);
  }
  return result;
}

Result Simulator::properties_call(Context &ctx, ObjectKind kind, const Call &call, GVariant *body) {
  const std::string signature = standard_signature(kProperties, call.member);
  if (signature.empty())
    return Result::fail(kUnknownMethod, "No such method '" + call.member + "'");
  if (auto refusal = wrong_arguments(call.member, signature, body)) return *refusal;
  // Refused before any lookup, so Get, Set and GetAll agree that the interface is not there.
  if (kind == ObjectKind::PixdFocus && !focus_interface_offered(ctx.unit, call.prop_interface))
    return Result::fail(kInvalidArgs, "No such interface '" + call.prop_interface + "'");
  if (call.member == "Get") {
    const PropertyGetter *getter = members_.find_getter(kind, call.prop_interface, call.prop_name);
    if (getter == nullptr)
      return Result::fail(kInvalidArgs, "No such property '" + call.prop_name + "'");
    return Result::ok(tuple1(g_variant_new_variant((*getter)(ctx))));
  }
  if (call.member == "Set") {
    const PropertySetter *setter = members_.find_setter(kind, call.prop_interface, call.prop_name);
    if (setter == nullptr)
      return Result::fail(kInvalidArgs, "Property '" + call.prop_name + "' is not writable");
    optics::Owned<GVariant> boxed(g_variant_get_child_value(body, 2));
    // The body is (ssv): child 2 is the variant box, and the value is what lies inside it. Setters
    // get the bare value, not the box.
    optics::Owned<GVariant> value(g_variant_get_variant(boxed.get()));
    const std::string &type = *members_.find_type(kind, call.prop_interface, call.prop_name);
    // Types must be equal; nothing is converted. A property of type d refuses an int32, so a
    // setter can read its value without checking the type.
    if (type != g_variant_get_type_string(value.get()))
      return Result::invalid_args("Property '" + call.prop_name + "' is " + type + ", not " +
                                  g_variant_get_type_string(value.get()));
    return (*setter)(ctx, value.get());
  }
  // Only GetAll is left by now. It names just an interface, and one without properties gives an
  // empty dictionary, not an error.
  GVariantBuilder all;
  g_variant_builder_init(&all, G_VARIANT_TYPE("a{sv}"));
  // Properties of one interface, in name order.
  for (const std::string &name : members_.property_names(kind, call.prop_interface)) {
    const PropertyGetter *getter = members_.find_getter(kind, call.prop_interface, name);
    g_variant_builder_add(&all, "{sv}", name.c_str(), (*getter)(ctx));
  }
  return Result::ok(g_variant_new("(a{sv})", &all));
}

// Must be called without mu_, since silence locks it to store the message. The extra reference
// keeps a held message alive after the record of its call has been deleted.
void Simulator::send(GDBusMessage *message, const Answer &answer) {
  optics::Owned<GDBusMessage> reply;
  switch (answer.kind) {
    case Answer::Kind::Silence: {
      std::lock_guard<std::mutex> lock(mu_);
      held_.emplace_back(G_DBUS_MESSAGE(g_object_ref(message)));
      return;
    }
    case Answer::Kind::Error:
      reply.reset(g_dbus_message_new_method_error_literal(message, answer.error_name.c_str(),
                                                          answer.error_message.c_str()));
      break;
    case Answer::Kind::Reply:
    // A Model answer that carries no body goes out as an empty reply; handle() asks the model
    // before it gets here, so it does not pass this kind on.
    case Answer::Kind::Model:
      reply.reset(g_dbus_message_new_method_reply(message));
      if (answer.body) {
        GVariant *body = answer.body.get();
        // A message body is always a tuple; anything else is boxed in one.
        if (g_variant_is_of_type(body, G_VARIANT_TYPE_TUPLE))
          g_dbus_message_set_body(reply.get(), body);
        else
          g_dbus_message_set_body(reply.get(), tuple1(body));
      }
      break;
  }
  optics::Owned<GError> error;
  if (!g_dbus_connection_send_message(connection_.get(), reply.get(),
                                      G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr,
                                      optics::out(error))) {
    // A body the bus cannot carry still gets an answer, so no caller waits
    // out its timeout for a scripting mistake.
    fprintf(stderr, "simulator: reply not sent: %s\n", error->message);
    // The replacement is an error holding only text, addressed to the same call. Should it fail to
    // go out as well, that is ignored.
    optics::Owned<GDBusMessage> failure(g_dbus_message_new_method_error_literal(
        message, "org.freedesktop.DBus.Error.Failed", error->message));
    g_dbus_connection_send_message(connection_.get(), failure.get(), G_DBUS_SEND_MESSAGE_FLAGS_NONE,
                                   nullptr, nullptr);
  }
}

// Turns the model's result into an answer: a set error_name decides, and a body next to it is not
// sent. The outcome is always an error or a reply, so this path never puts a call into held_.
void Simulator::send_result(GDBusMessage *message, const Result &result) {
  if (!result.error_name.empty()) {
    send(message, Answer::error(result.error_name, result.error_message));
    return;
  }
  Answer a;
  a.kind = Answer::Kind::Reply;
  a.body = result.body;
  send(message, a);
}

}  // namespace optics_sim
