// SPDX-License-Identifier: LGPL-2.1-or-later
// Rules that hold across every family: booleans on the wire, the error
// location every exported function demands.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bus_fixture.h"
#include "glib_owners.h"
#include "members.h"
#include "public_calls.h"
#include "public_functions.h"

using namespace optics_test;
using optics_sim::Device;
using optics_sim::Match;

namespace {

// ---- Any non-zero gboolean is true on the wire ----

// 256 and 512 have a zero low byte, which a GVariant boolean would keep alone.
constexpr gboolean kHighOnly = 256;
// Neither value equals TRUE, so code that compares a flag with TRUE would drop them just as a cut
// to the low byte would.
constexpr gboolean kOtherHigh = 512;

// The text pointers are borrowed, so whatever they point to has to outlive the table.
struct BooleanRow {
  const char *name;
  std::function<gboolean(GError **)> call;
  const char *member;  // the exchange that carries the boolean
  const char *sent;    // its parameters as printed
};

// Builds the expected text with GLib's own printer, because 0.4 and 0.2 have no exact binary form
// and their printed digits are best not typed by hand. The window spans 0.4 to 0.6 on both axes,
// the middle of the picture. g_variant_new returns a floating reference, which is sunk so that the
// owner holds a real one.
std::string spot_window() {
  optics::Owned<GVariant> w(g_variant_ref_sink(g_variant_new("(dddd)", 0.4, 0.4, 0.2, 0.2)));
  optics::Owned<gchar> text(g_variant_print(w.get(), FALSE));
  return text.get();
}

class BooleanTest : public BusTest {};

// Each row passes a flag whose low byte is zero and compares what the simulator received. Public
// functions and the lower layer beneath them both have rows, so a conversion missing in either
// shows up under its own name. The two reset rows mix true and false, which also catches arguments
// sent in the wrong order.
TEST_F(BooleanTest, EveryNonZeroValueIsSentAsTrue) {
  start_sim(Device::with_units(1));
  // Must live as long as the table, since the spot focus row keeps a pointer into this string.
  const std::string spot = spot_window();
  // clang-format off
  const BooleanRow rows[] = {
      {"optics_enable_continuous_autofocus", [](GError **e) { return optics_enable_continuous_autofocus(0, kHighOnly, e); }, "SetEnabled", "(true,)"},
      {"optics_enable_spotfocus", [](GError **e) { return optics_enable_spotfocus(0, kHighOnly, e); }, "SetFocusWindow", spot.c_str()},
      {"optics_set_dome_compensation", [](GError **e) { return optics_set_dome_compensation(0, kHighOnly, e); }, "SetDomeCompensationEnabled", "(true,)"},
      {"optics_set_assisted_autofocus", [](GError **e) { return optics_set_assisted_autofocus(0, kHighOnly, e); }, "SetAssistedAutoFocusEnabled", "(true,)"},
      {"optics_enable_ir_compensation", [](GError **e) { return optics_enable_ir_compensation(0, kHighOnly, e); }, "SetEnabledIrCompensation", "(true,)"},
      {"optics_enable_FBC", [](GError **e) { return optics_enable_FBC(0, kHighOnly, e); }, "SetFBCEnabled", "(true,)"},
      {"optics_reset_positions", [](GError **e) { return optics_reset_positions(0, kHighOnly, kOtherHigh, FALSE, kHighOnly, e); }, "ResetPositions", "(true, true, false, true)"},
      {"dbus_pixd_autofocus_enable_continuous_autofocus", [](GError **e) { return dbus_pixd_autofocus_enable_continuous_autofocus(0, kHighOnly, e); }, "SetEnabled", "(true,)"},
      {"dbus_pixd_autofocus_set_dome_compensation", [](GError **e) { return dbus_pixd_autofocus_set_dome_compensation(0, kHighOnly, e); }, "SetDomeCompensationEnabled", "(true,)"},
      {"dbus_pixd_autofocus_set_assisted_autofocus", [](GError **e) { return dbus_pixd_autofocus_set_assisted_autofocus(0, kHighOnly, e); }, "SetAssistedAutoFocusEnabled", "(true,)"},
      {"dbus_opticsd_focus_enable_ir_compensation", [](GError **e) { return dbus_opticsd_focus_enable_ir_compensation(0, kHighOnly, e); }, "SetEnabledIrCompensation", "(true,)"},
      {"dbus_opticsd_focus_enable_FBC", [](GError **e) { return dbus_opticsd_focus_enable_FBC(0, kOtherHigh, e); }, "SetFBCEnabled", "(true,)"},
      {"dbus_opticsd_optics_reset_optics_positions", [](GError **e) { return dbus_opticsd_optics_reset_optics_positions(0, FALSE, kOtherHigh, kHighOnly, FALSE, e); }, "ResetPositions", "(false, true, true, false)"},
  };
  // clang-format on
  for (const BooleanRow &row : rows) {
    SCOPED_TRACE(row.name);
    // Several rows send the same member, SetEnabled for example, so calls left from an earlier row
    // would be counted for this one.
    sim().clear_log();
    ErrorSlot err;
    EXPECT_TRUE(row.call(&err));
    EXPECT_EQ(err.get(), nullptr);
    // Other exchanges a function may make, such as capability queries, are filtered out. Comparing
    // the whole list then demands exactly one matching call: a missing or repeated one fails too.
    std::vector<std::string> sent;
    for (const auto &c : sim().calls())
      if (c.member == row.member) sent.push_back(c.params_text);
    EXPECT_EQ(sent, std::vector<std::string>{row.sent});
  }
  // FBC switched on: the maximum now read is the one for FBC on.
  ErrorSlot err;
  // Both start at 0, so the 20.0 expected below can only come from the query.
  double lo = 0, hi = 0;
  ASSERT_TRUE(optics_get_magnification_limits(0, &lo, &hi, &err));
  EXPECT_EQ(hi, 20.0);
}

// ---- The error location of every exported function ----

struct LocationRow {
  // The file's base name without its extension; the pattern adds .cpp.
  const char *unit;      // source unit that asserts
  const char *function;  // the function named in the message
  std::function<void(GError **)> call;
};

// Builds the regular expression for the assertion message, with the dot, parentheses and star
// escaped. For dbus_utils and dbus_call_opticsd it matches "dbus_utils.cpp:", any line number,
// then ":dbus_call_opticsd: assertion failed: " and the condition. Since the function's name is
// part of it, the check has to sit in the called function itself and not in one further down.
std::string location_assertion(const LocationRow &row) {
  return std::string(row.unit) + "\\.cpp:[0-9]+:" + row.function +
         ": assertion failed: \\(error != NULL && \\*error == NULL\\)";
}

// The name in the row is made from the function token, so it can't drift from the call. The
// argument list must use the name e for the error location, which is the lambda's parameter. The
// cast drops results of differing types. Arguments are evaluated anew on each call, so the row
// with g_variant_new_boolean gets a fresh variant every time.
#define ROW(unit, fn, ...)                               \
  LocationRow {                                          \
    unit, #fn, [](GError **e) { (void)fn(__VA_ARGS__); } \
  }

// Every exported function below the public ones that takes an error location.
const std::vector<LocationRow> &lower_layer_rows() {
  // The lambdas capture nothing and can therefore name only variables with static storage. These
  // are mere valid targets for the out-pointers; no test reads their values.
  static gdouble d;
  static gint32 i;
  static gboolean b;
  static OpticsCapabilities caps;
  static OpticsDaynightState state;
  static OpticsDaynightMode mode;
  static OpticsResetStatus reset;
  // Built on the first call and shared by both death tests below. A new lower-layer function with
  // an error location needs a row here, as nothing in this file checks the list for completeness.
  static const std::vector<LocationRow> rows = {
      // clang-format off
      ROW("dbus_utils", dbus_call_opticsd, 0, "com.vorn.Zoom1", "Stop", nullptr, e),
      ROW("dbus_utils", dbus_call_pixd, 0, "Focus", "com.vorn.ContinuousFocus", "Search", nullptr, e),
      ROW("dbus_utils", dbus_get_property_opticsd, 0, "com.vorn.Zoom1", "MaxMagnification", e),
      ROW("dbus_utils", dbus_get_property_pixd, 0, "Focus", "com.vorn.ContinuousFocus", "Enabled", e),
      ROW("dbus_utils", dbus_set_property_pixd, 0, "Focus", "com.vorn.ContinuousFocus", "Enabled", g_variant_new_boolean(TRUE), e),
      ROW("dbus_opticsd", dbus_opticsd_optics_get_nbr_of_optics, e),
      ROW("dbus_opticsd", dbus_opticsd_optics_get_capabilities, 0, &caps, e),
      ROW("dbus_opticsd", dbus_opticsd_zoom_is_zoom_controllable, 0, e),
      ROW("dbus_opticsd", dbus_opticsd_focus_is_focus_controllable, 0, e),
      ROW("dbus_pixd", dbus_pixd_autofocus_get_focus_mode, 0, e),
      ROW("optics_utils", optics_utils_validate_common_input, 0, e),
      ROW("optics_utils", optics_utils_is_zoom_supported, 0, e),
      ROW("optics_utils", optics_utils_is_focus_supported, 0, e),
      ROW("optics_utils", optics_utils_get_supported_focus_mode, 0, e),
      ROW("dbus_opticsd", dbus_opticsd_zoom_set_zoom_based_trace_mode, 0, OPTICS_ZOOM_TRACE_MODE_MAX, e),
      ROW("dbus_opticsd", dbus_opticsd_zoom_set_zoom_speed, 0, 0.5, e),
      ROW("dbus_opticsd", dbus_opticsd_zoom_get_zoom_speed, 0, &d, e),
      ROW("dbus_opticsd", dbus_opticsd_zoom_set_magnification, 0, 2.0, e),
      ROW("dbus_opticsd", dbus_opticsd_zoom_get_magnification, 0, &d, e),
      ROW("dbus_opticsd", dbus_opticsd_zoom_update_magnification_limits, 0, &d, &d, e),
      ROW("dbus_opticsd", dbus_opticsd_zoom_get_magnification_limits, 0, &d, &d, e),
      ROW("dbus_opticsd", dbus_opticsd_zoom_stop_zoom, 0, e),
      ROW("dbus_pixd", dbus_pixd_autofocus_set_focus, 0, OPTICS_FOCUS_MODE_CONTINUOUS, 0.5, e),
      ROW("dbus_pixd", dbus_pixd_autofocus_get_focus, 0, &d, OPTICS_FOCUS_MODE_CONTINUOUS, e),
      ROW("dbus_pixd", dbus_pixd_autofocus_set_focus_window, 0, OPTICS_FOCUS_MODE_CONTINUOUS, 0, 0, 1, 1, e),
      ROW("dbus_pixd", dbus_pixd_autofocus_get_focus_window, 0, OPTICS_FOCUS_MODE_CONTINUOUS, &d, &d, &d, &d, e),
      ROW("dbus_pixd", dbus_pixd_autofocus_perform_search, 0, OPTICS_FOCUS_MODE_CONTINUOUS, e),
      ROW("dbus_pixd", dbus_pixd_autofocus_enable_continuous_autofocus, 0, TRUE, e),
      ROW("dbus_pixd", dbus_pixd_autofocus_get_continuous_autofocus_enabled_status, 0, &b, e),
      ROW("dbus_pixd", dbus_pixd_autofocus_set_focus_near_limit, 0, 0.1, e),
      ROW("dbus_pixd", dbus_pixd_autofocus_set_focus_far_limit, 0, 0.9, e),
      ROW("dbus_pixd", dbus_pixd_autofocus_set_dioptre, 0, 1.0, e),
      ROW("dbus_pixd", dbus_pixd_autofocus_dioptre_to_focus, 0, 1.0, &d, e),
      ROW("dbus_pixd", dbus_pixd_autofocus_set_dome_compensation, 0, TRUE, e),
      ROW("dbus_pixd", dbus_pixd_autofocus_set_assisted_autofocus, 0, TRUE, e),
      ROW("dbus_opticsd", dbus_opticsd_focus_get_uncompensated_margin_dioptre_limits, 0, &d, &d, e),
      ROW("dbus_opticsd", dbus_opticsd_focus_enable_ir_compensation, 0, TRUE, e),
      ROW("dbus_opticsd", dbus_opticsd_focus_enable_FBC, 0, TRUE, e),
      ROW("dbus_opticsd", dbus_opticsd_focus_get_FBC_supported, 0, e),
      ROW("dbus_opticsd", dbus_opticsd_focus_stop_focus, 0, e),
      ROW("dbus_opticsd", dbus_opticsd_focus_get_focus_moving, 0, &b, e),
      ROW("dbus_opticsd", dbus_opticsd_daynight_set_daynight_state, 0, OPTICS_DAYNIGHT_STATE_DAY, e),
      ROW("dbus_opticsd", dbus_opticsd_daynight_get_daynight_state, 0, &state, e),
      ROW("dbus_opticsd", dbus_opticsd_daynight_set_daynight_mode, 0, OPTICS_DAYNIGHT_MODE_AUTO, e),
      ROW("dbus_opticsd", dbus_opticsd_daynight_get_daynight_mode, 0, &mode, e),
      ROW("dbus_opticsd", dbus_opticsd_is_daynight_controllable, 0, e),
      ROW("dbus_opticsd", dbus_opticsd_optics_calibrate_optics, 0, e),
      ROW("dbus_opticsd", dbus_opticsd_optics_reset_optics_positions, 0, TRUE, FALSE, FALSE, FALSE, e),
      ROW("dbus_opticsd", dbus_opticsd_optics_get_camerablock_status, 0, &i, e),
      ROW("dbus_opticsd", dbus_opticsd_optics_get_reset_status, 0, &reset, e),
      ROW("dbus_pixd", dbus_pixd_fov_get_fov_limits, 0, &d, &d, &d, &d, e),
      // clang-format on
  };
  return rows;
}

#undef ROW

// No bus is reached: the assertion comes before any exchange. The address
// keeps a mended-out check from ever reaching the machine's own bus.
class ErrorLocationDeathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The final 1 replaces an address already set in the environment. The child process of each
    // death test inherits it.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/liboptics-test-socket", 1);
  }
};

// A null location breaks the first half of the asserted condition; the other arguments are valid,
// so nothing else is there to be refused.
TEST_F(ErrorLocationDeathTest, NullLocationIsAnAssertion) {
  for (const LocationRow &row : lower_layer_rows()) {
    SCOPED_TRACE(row.function);
    EXPECT_DEATH(row.call(nullptr), location_assertion(row));
  }
}

// The location exists but already holds an error, which breaks the second half of the condition.
// Writing over it would lose the earlier error.
TEST_F(ErrorLocationDeathTest, SetLocationIsAnAssertion) {
  for (const LocationRow &row : lower_layer_rows()) {
    SCOPED_TRACE(row.function);
    optics::Owned<GError> earlier(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "earlier"));
    // A borrowed copy, needed because the functions take the address of a GError pointer. The
    // owner above still frees the error: the call runs in the death test's child, so this process
    // keeps its own.
    GError *location = earlier.get();
    EXPECT_DEATH(row.call(&location), location_assertion(row));
  }
}

}  // namespace

namespace {

// ---- Required out-pointers ----

struct OutPointerRow {
  const char *function;
  const char *expression;  // as the message gives it, escaped for the matcher
  std::function<void()> call;
};

// Many rows pass a null error location as well and still expect the message about the out-pointer.
// That fixes the order: the pointer is asserted before the location. The rows that pass &unset
// have a valid location, so the null pointer is their only wrong argument. Functions with several
// pointers are tried with the first and the last one null, which shows that the condition covers
// both ends.
TEST(OutPointerDeathTest, NullOutPointerIsAnAssertion) {
  // Static for the same reason as in the table above: the lambdas capture nothing.
  static double v;
  static GError *unset;
  // The text must follow the asserted condition word for word, including the order of its parts,
  // because the message quotes the source expression.
  const char *limits = "min_magnification != NULL && max_magnification != NULL";
  const char *margins = "min_margin_dioptre != NULL && max_margin_dioptre != NULL";
  const char *window =
      "upper_left_x != NULL && upper_left_y != NULL && width != NULL && height != NULL";
  const char *fov =
      "wide_horizontal != NULL && wide_vertical != NULL && tele_horizontal != NULL && "
      "tele_vertical != NULL";
  // clang-format off
  const OutPointerRow rows[] = {
      {"optics_get_capabilities", "capabilities != NULL", [] { optics_get_capabilities(0, nullptr, nullptr); }},
      {"optics_get_zoom_speed", "speed != NULL", [] { optics_get_zoom_speed(0, nullptr, nullptr); }},
      {"optics_get_zoom", "zoom != NULL", [] { optics_get_zoom(0, nullptr, nullptr); }},
      {"optics_get_magnification_limits", limits, [] { optics_get_magnification_limits(0, nullptr, &v, nullptr); }},
      {"optics_get_magnification_limits", limits, [] { optics_get_magnification_limits(0, &v, nullptr, nullptr); }},
      {"optics_get_focus", "focus != NULL", [] { optics_get_focus(0, nullptr, &unset); }},
      {"optics_get_focus_window", window, [] { optics_get_focus_window(0, nullptr, &v, &v, &v, &unset); }},
      {"optics_get_focus_window", window, [] { optics_get_focus_window(0, &v, &v, &v, nullptr, &unset); }},
      {"optics_get_continuous_autofocus_enabled_status", "enabled != NULL", [] { optics_get_continuous_autofocus_enabled_status(0, nullptr, &unset); }},
      {"optics_dioptre_to_generic_focus", "focus_out != NULL", [] { optics_dioptre_to_generic_focus(0, 1, nullptr, &unset); }},
      {"optics_get_uncompensated_margin_dioptre_limits", margins, [] { optics_get_uncompensated_margin_dioptre_limits(0, &v, nullptr, nullptr); }},
      {"optics_get_uncompensated_margin_dioptre_limits", margins, [] { optics_get_uncompensated_margin_dioptre_limits(0, nullptr, &v, nullptr); }},
      {"optics_get_focus_moving", "moving != NULL", [] { optics_get_focus_moving(0, nullptr, nullptr); }},
      {"optics_get_daynight_state", "state != NULL", [] { optics_get_daynight_state(0, nullptr, nullptr); }},
      {"optics_get_daynight_mode", "mode != NULL", [] { optics_get_daynight_mode(0, nullptr, nullptr); }},
      {"optics_get_camerablock_status", "status != NULL", [] { optics_get_camerablock_status(0, nullptr, nullptr); }},
      {"optics_get_reset_status", "status != NULL", [] { optics_get_reset_status(0, nullptr, nullptr); }},
      {"optics_get_fov_limits", fov, [] { optics_get_fov_limits(0, nullptr, &v, &v, &v, nullptr); }},
      {"optics_get_fov_limits", fov, [] { optics_get_fov_limits(0, &v, &v, &v, nullptr, nullptr); }},
  };
  // clang-format on
  for (const OutPointerRow &row : rows) {
    SCOPED_TRACE(row.function);
    // All of these assertions have to sit in optics.cpp, in the public function itself. For
    // optics_get_zoom the pattern ends in "optics_get_zoom: assertion failed: \(zoom != NULL\)".
    const std::string expected = std::string("optics\\.cpp:[0-9]+:") + row.function +
                                 ": assertion failed: \\(" + row.expression + "\\)";
    EXPECT_DEATH(row.call(), expected);
  }
}

// ---- What every public function checks before anything else ----

const char kNoZoom[] = "Function not supported: Zoom control is not provided";
// Base message of OPTICS_ERROR_NOT_SUPPORTED, a colon, then the detail given by the gate.
const char kNoFocus[] = "Function not supported: Focus control is not provided";
// Refused arguments are what prove the order: if the arguments were checked before the gate, their
// error would come back in place of the gate's.
constexpr Args kBothArgs[] = {Args::Valid, Args::Refused};

const char *args_name(Args a) { return a == Args::Valid ? "valid arguments" : "refused arguments"; }

// Runs the table of public calls against units that each fail at a different step. A test picks
// the gates it is about and states what every matching call must return.
class OrderTest : public BusTest {
 protected:
  // 0 has everything; 1 neither zoom nor focus control; 2 focus control but
  // a focus object without either mode; 3 installation focus.
  void SetUp() override {
    BusTest::SetUp();
    Device d = Device::with_units(4);
    d.units[1].zoom_controllable = false;
    d.units[1].focus_controllable = false;
    d.units[2].zoom_controllable = false;
    // Focus control stays on, so this unit is refused for its missing mode and not for missing
    // control.
    d.units[2].focus = optics_sim::FocusKind::None;
    d.units[3].focus = optics_sim::FocusKind::Installation;
    start_sim(d);
  }
  // Asks for the capabilities once, so that the calls under test find them known and any exchange
  // in the log is their own. A failed assertion in here ends only this helper, not the test that
  // called it.
  void warm(guint32 unit) {
    ErrorSlot err;
    OpticsCapabilities caps;
    ASSERT_TRUE(optics_get_capabilities(unit, &caps, &err));
  }
  // Every row with `gate` among `gates`, with both argument sets.
  template <typename F>
  void each(std::initializer_list<Gate> gates, F check) {
    // The check runs twice for each matching row. A row has a single gate, so listing several
    // gates never runs it more often.
    for (const PublicCall &c : public_calls()) {
      bool wanted = false;
      for (Gate g : gates) wanted |= c.gate == g;
      if (!wanted) continue;
      for (Args a : kBothArgs) {
        SCOPED_TRACE(std::string(c.name) + ", " + args_name(a));
        // Cleared before every check, so exchanges from warming or from the previous call don't
        // count against this one.
        sim().clear_log();
        check(c, a);
      }
    }
  }
};

// The order tests and the fuzz harness reach every public function of the
// list, each once.
TEST(PublicCallsTest, EveryFunctionOfTheListHasItsRow) {
  // Multisets and not sets, so that a function with two rows differs from the list, where it
  // stands once. A plain set would hide the duplicate.
  std::multiset<std::string> listed, rows;
// The list holds names without their prefix, so an entry get_zoom becomes "optics_get_zoom". The
// other two macro arguments are not needed here.
#define LISTED(f, inputs, outputs) listed.insert("optics_" #f);
  OPTICS_PUBLIC_FUNCTIONS(LISTED)
#undef LISTED
  for (const PublicCall &c : public_calls()) rows.insert(c.name);
  // Fails both ways: for a listed function without a row and for a row whose function is not in
  // the list.
  EXPECT_EQ(rows, listed);
}

// Includes None, because the index check also applies to functions that need no capability.
const std::initializer_list<Gate> kAllGates = {Gate::None, Gate::Zoom, Gate::Focus, Gate::FocusMode,
                                               Gate::Continuous};

// There are four units, 0 to 3, so 4 is the first invalid index. It must be reported even when the
// other arguments are refused too. The cache is deliberately not warmed, which is why one
// discovery may appear in the log.
TEST_F(OrderTest, IndexIsCheckedFirst) {
  each(kAllGates, [&](const PublicCall &c, Args a) {
    ErrorSlot err;
    const PublicOutcome o = c.call(4, a, &err);
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.untouched);
    EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_INVALID_PARAMETER, kInvalidIndex));
    // At most the one discovery of the process; nothing for any unit.
    for (const auto &call : sim().calls()) EXPECT_EQ(call.member, "GetManagedObjects");
  });
}

// Unit 1 lacks both controls; unit 2 lacks zoom control and has no focus mode. Each therefore
// fails all four gates used here, and both must give the same two messages. Calls with Gate::None
// are left out because no missing capability refuses them.
TEST_F(OrderTest, GateIsCheckedBeforeArgumentsAndExchanges) {
  for (guint32 unit : {1u, 2u}) {
    SCOPED_TRACE("unit " + std::to_string(unit));
    // Without this the first call would have to query the unit, and the empty log expected below
    // would not hold.
    warm(unit);
    each({Gate::Zoom, Gate::Focus, Gate::FocusMode, Gate::Continuous},
         [&](const PublicCall &c, Args a) {
           ErrorSlot err;
           const PublicOutcome o = c.call(unit, a, &err);
           EXPECT_FALSE(o.ok);
           EXPECT_TRUE(o.untouched);
           // The three focus gates share one message, so only the zoom gate needs a case of its
           // own.
           EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_NOT_SUPPORTED,
                                     c.gate == Gate::Zoom ? kNoZoom : kNoFocus));
           EXPECT_TRUE(sim().calls().empty());
         });
  }
}

// Unit 3 has focus, but of the installation kind, so it gets past the focus check and fails only
// where continuous focus is required. The refusal text differs between functions and comes from
// the row.
TEST_F(OrderTest, InstallationUnitIsRefusedBeforeArgumentsAndExchanges) {
  warm(3);
  each({Gate::Continuous}, [&](const PublicCall &c, Args a) {
    ErrorSlot err;
    const PublicOutcome o = c.call(3, a, &err);
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.untouched);
    EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_NOT_SUPPORTED, c.installation_refusal));
    EXPECT_TRUE(sim().calls().empty());
  });
}

// A record that claims focus without a mode (the query never builds one, the
// exported cache can hold one): the mode gate answers OPTICS_ERROR_INTERNAL and sends nothing.
TEST_F(OrderTest, FocusWithoutModeIsCodeThreeAtTheModeGate) {
  // Has to come before the two writes: they change the record for unit 0 that this query fills in.
  warm(0);
  // Only the two mode flags are cleared. The record still claims focus, so the calls pass the
  // focus check and reach the mode gate; with that flag cleared too they would end in the
  // not-supported answer instead.
  capabilities_list[0]->continuous_focus_supported = FALSE;
  capabilities_list[0]->installation_focus_supported = FALSE;
  each({Gate::FocusMode, Gate::Continuous}, [&](const PublicCall &c, Args a) {
    ErrorSlot err;
    const PublicOutcome o = c.call(0, a, &err);
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.untouched);
    // An inconsistent record is an internal error, kept apart from the refusal a unit without
    // focus gets. It carries no detail, so the base message stands alone.
    EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_INTERNAL, "Unspecified internal error"));
    EXPECT_TRUE(sim().calls().empty());
  });
}

}  // namespace
