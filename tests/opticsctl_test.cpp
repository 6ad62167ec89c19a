// opticsctl end to end against optics-sim: what it sends, what it prints,
// its exit status and its JSON documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "programs.h"

using namespace optics_test;

namespace {

using Strings = std::vector<std::string>;

Strings with(Strings args, const std::string &more) {
  args.push_back(more);
  return args;
}

// The parts of a usage error as opticsctl reports it in both outputs.
std::string usage_text(const std::string &message) {
  return "opticsctl: " + message + "\nTry 'opticsctl --help'.\n";
}

std::string json_error(const char *domain, int code, const std::string &message) {
  std::string escaped;  // the message as a JSON string holds it
  for (char c : message) {
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c == '\t' ? std::string("\\t") : std::string(1, c);
  }
  return canonical_json(std::string("{\"error\": {\"domain\": \"") + domain + "\", \"code\": " +
                        std::to_string(code) + ", \"message\": \"" + escaped + "\"}}");
}

// optics-sim on a private bus with its call log; opticsctl pointed at it.
class CtlTest : public ::testing::Test {
 protected:
  void start(Strings args = {"--instant"}, const std::string &device = "") {
    if (!device.empty()) {
      conf_ = std::make_unique<TempFile>(device);
      args.push_back("--config");
      args.push_back(conf_->path());
    }
    args.insert(args.begin(), {"--private", "--log"});
    ASSERT_TRUE(sim_.start(args)) << sim_.first_line() << sim_.err();
  }
  void TearDown() override {
    if (!sim_.address().empty()) {
      EXPECT_EQ(sim_.stop(), 0) << sim_.err();
    }
  }
  Ran ctl(const Strings &args) { return opticsctl(args, sim_.address()); }
  size_t count(const std::string &part) const { return sim_.calls_with(part).size(); }

  SimProcess sim_;
  std::unique_ptr<TempFile> conf_;
};

TEST_F(CtlTest, UnitsListsEachUnitWithItsCapabilities) {
  start();
  Ran text = ctl({"units"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out,
            "unit 0: zoom, continuous focus, autofocus\n"
            "unit 1: installation focus, autofocus\n");
  EXPECT_EQ(text.err, "");
  Ran json = ctl({"units", "--json"});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(canonical_json(json.out), canonical_json(R"({"units": [
                {"unit": 0, "zoom_supported": true, "focus_supported": true,
                 "continuous_focus_supported": true, "installation_focus_supported": false,
                 "autofocus_supported": true},
                {"unit": 1, "zoom_supported": false, "focus_supported": true,
                 "continuous_focus_supported": false, "installation_focus_supported": true,
                 "autofocus_supported": true}]})"));
}

// A reading command: the call that answers it, then both outputs.
struct ReadCase {
  const char *name;
  Strings args;
  const char *wire;  // part of the one log line that answers it
  const char *text;
  const char *json;
};

void PrintTo(const ReadCase &c, std::ostream *os) { *os << c.name; }

class CtlReadTest : public CtlTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(CtlReadTest, PrintsTheValueInBothOutputs) {
  const ReadCase &c = GetParam();
  start();
  Ran text = ctl(c.args);
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, c.text);
  EXPECT_EQ(text.err, "");
  EXPECT_EQ(count(c.wire), 1u) << c.wire;
  Ran json = ctl(with(c.args, "--json"));
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(canonical_json(json.out), canonical_json(c.json)) << json.out;
  EXPECT_EQ(json.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Families, CtlReadTest,
    ::testing::Values(
        ReadCase{"Caps",
                 {"--unit", "1", "caps"},
                 "/com/vorn/Optics1 org.freedesktop.DBus.Properties.Get ('com.vorn.Zoom1', "
                 "'ControllableZoom')",
                 "zoom supported:               no\n"
                 "focus supported:              yes\n"
                 "continuous focus supported:   no\n"
                 "installation focus supported: yes\n"
                 "autofocus supported:          yes\n",
                 R"({"unit": 1, "zoom_supported": false, "focus_supported": true,
                     "continuous_focus_supported": false, "installation_focus_supported": true,
                     "autofocus_supported": true})"},
        ReadCase{"Zoom",
                 {"zoom"},
                 "/com/vorn/Optics0 com.vorn.Zoom1.GetMagnification ()",
                 "zoom: 0\n",
                 R"({"unit": 0, "zoom": 0})"},
        ReadCase{"Magnification",
                 {"magnification"},
                 "('com.vorn.Zoom1', 'MaxMagnification')",
                 "min magnification: 1\nmax magnification: 10\n",
                 R"({"unit": 0, "min_magnification": 1, "max_magnification": 10})"},
        ReadCase{"FocusWindow",
                 {"-u", "1", "focus-window"},
                 "com.vorn.Pixd1.ch1 /com/vorn/Pixd1/ch1/Focus org.freedesktop.DBus.Properties.Get "
                 "('com.vorn.InstallationFocus', 'FocusWindow')",
                 "upper left x: 0\nupper left y: 0\nwidth:        1\nheight:       1\n",
                 R"({"unit": 1, "upper_left_x": 0, "upper_left_y": 0, "width": 1, "height": 1})"},
        ReadCase{"Autofocus",
                 {"autofocus", "status"},
                 "('com.vorn.ContinuousFocus', 'Enabled')",
                 "autofocus: off\n",
                 R"({"unit": 0, "autofocus": false})"},
        ReadCase{"MarginDioptres",
                 {"margin-dioptres"},
                 "('com.vorn.Focus1', 'MaxMarginDioptre')",
                 "min margin dioptre: -3\nmax margin dioptre: 5\n",
                 R"({"unit": 0, "min_margin_dioptre": -3, "max_margin_dioptre": 5})"},
        ReadCase{"DaynightMode",
                 {"daynight", "mode"},
                 "com.vorn.DayNight1.GetDayNightMode ()",
                 "daynight mode: on\n",
                 R"({"unit": 0, "daynight_mode": "on"})"},
        ReadCase{"DaynightControllable",
                 {"-u", "1", "daynight", "controllable"},
                 "/com/vorn/Optics1 org.freedesktop.DBus.Properties.Get ('com.vorn.DayNight1', "
                 "'ControllableDayNight')",
                 "daynight controllable: yes\n",
                 R"({"unit": 1, "daynight_controllable": true})"},
        ReadCase{"CamblockStatus",
                 {"camblock-status"},
                 "com.vorn.Optics2.GetDriverStatus ()",
                 "camblock status: 0\n",
                 R"({"unit": 0, "camblock_status": 0})"},
        ReadCase{"ResetStatus",
                 {"reset-status"},
                 "('com.vorn.Optics2', 'ResetStatus')",
                 "reset status: ready\n",
                 R"({"unit": 0, "reset_status": "ready"})"},
        ReadCase{"Fov",
                 {"fov"},
                 "com.vorn.ExtendedProperties.GetMany ('com.vorn.FieldOfView', ",
                 "wide horizontal: 60\nwide vertical:   34\ntele horizontal: 6\n"
                 "tele vertical:   3.4\n",
                 R"({"unit": 0, "wide_horizontal": 60, "wide_vertical": 34,
                     "tele_horizontal": 6, "tele_vertical": 3.4})"}),
    [](const auto &info) { return std::string(info.param.name); });

// A writing command: exactly this call on the wire, nothing printed.
struct WriteCase {
  const char *name;
  Strings args;
  const char *wire;  // the whole log line, without the sender
  int unit;
};

void PrintTo(const WriteCase &c, std::ostream *os) { *os << c.name; }

class CtlWriteTest : public CtlTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(CtlWriteTest, SendsTheCallAndPrintsNothing) {
  const WriteCase &c = GetParam();
  start();
  Ran text = ctl(c.args);
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, "");
  EXPECT_EQ(text.err, "");
  EXPECT_EQ(count(c.wire), 1u) << c.wire;
  Ran json = ctl(with(c.args, "--json"));
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(canonical_json(json.out), canonical_json("{\"unit\": " + std::to_string(c.unit) + "}"));
  EXPECT_EQ(count(c.wire), 2u) << c.wire;
}

INSTANTIATE_TEST_SUITE_P(
    Families, CtlWriteTest,
    ::testing::Values(
        WriteCase{"Zoom",
                  {"zoom", "set", "0.5"},
                  "com.vorn.Optics2 /com/vorn/Optics0 com.vorn.Zoom1.SetMagnification (5.5,)",
                  0},
        WriteCase{"ZoomSpeed",
                  {"zoom-speed", "set", "0.25"},
                  "com.vorn.Optics2 /com/vorn/Optics0 com.vorn.Zoom1.SetZoomSpeed (0.25,)",
                  0},
        WriteCase{"TraceMode",
                  {"trace-mode", "const"},
                  "com.vorn.Optics2 /com/vorn/Optics0 com.vorn.Zoom1.SetZoomTraceMode ('const',)",
                  0},
        WriteCase{"ZoomStop",
                  {"zoom-stop"},
                  "com.vorn.Optics2 /com/vorn/Optics0 com.vorn.Zoom1.Stop ()",
                  0},
        WriteCase{"FocusInstallation",
                  {"focus", "set", "0.25", "--unit", "1"},
                  "com.vorn.Pixd1.ch1 /com/vorn/Pixd1/ch1/Focus "
                  "com.vorn.InstallationFocus.SetFocusPosition (0.25,)",
                  1},
        WriteCase{"FocusWindow",
                  {"focus-window", "set", "0.125", "0.25", "0.5", "0.75"},
                  "com.vorn.Pixd1.ch0 /com/vorn/Pixd1/ch0/Focus "
                  "com.vorn.ContinuousFocus.SetFocusWindow (0.125, 0.25, 0.5, 0.75)",
                  0},
        WriteCase{"FocusSearch",
                  {"-u", "1", "focus-search"},
                  "com.vorn.Pixd1.ch1 /com/vorn/Pixd1/ch1/Focus "
                  "com.vorn.InstallationFocus.PerformSearch ()",
                  1},
        WriteCase{"AutofocusOn",
                  {"autofocus", "on"},
                  "com.vorn.Pixd1.ch0 /com/vorn/Pixd1/ch0/Focus "
                  "com.vorn.ContinuousFocus.SetEnabled (true,)",
                  0},
        WriteCase{"Spotfocus",
                  {"spotfocus", "on"},
                  "com.vorn.Pixd1.ch0 /com/vorn/Pixd1/ch0/Focus "
                  "com.vorn.ContinuousFocus.SetFocusWindow (0.40000000000000002, "
                  "0.40000000000000002, 0.20000000000000001, 0.20000000000000001)",
                  0},
        WriteCase{"NearLimit",
                  {"near-limit", "0.25"},
                  "com.vorn.Pixd1.ch0 /com/vorn/Pixd1/ch0/Focus "
                  "com.vorn.ContinuousFocus.SetLegacyFocusNearLimit (0.25,)",
                  0},
        WriteCase{"NegativeDioptre",
                  {"dioptre", "set", "-1.5"},
                  "com.vorn.Pixd1.ch0 /com/vorn/Pixd1/ch0/Focus "
                  "com.vorn.ContinuousFocus.SetDioptre (-1.5,)",
                  0},
        WriteCase{"DomeCompensation",
                  {"dome-compensation", "off"},
                  "com.vorn.Pixd1.ch0 /com/vorn/Pixd1/ch0/Focus "
                  "com.vorn.ContinuousFocus.SetDomeCompensationEnabled (false,)",
                  0},
        WriteCase{"IrCompensation",
                  {"ir-compensation", "on"},
                  "com.vorn.Optics2 /com/vorn/Optics0 com.vorn.Focus1.SetEnabledIrCompensation "
                  "(true,)",
                  0},
        WriteCase{"Fbc",
                  {"fbc", "on"},
                  "com.vorn.Optics2 /com/vorn/Optics0 com.vorn.Focus1.SetFBCEnabled (true,)",
                  0},
        WriteCase{"FocusStop",
                  {"focus-stop"},
                  "com.vorn.Optics2 /com/vorn/Optics0 com.vorn.Focus1.Stop ()",
                  0},
        WriteCase{"DaynightState",
                  {"daynight", "state", "night"},
                  "com.vorn.Optics2 /com/vorn/Optics0 com.vorn.DayNight1.SetDayNight ('night',)",
                  0},
        WriteCase{"DaynightMode",
                  {"-u", "1", "daynight", "mode", "auto"},
                  "com.vorn.Optics2 /com/vorn/Optics1 com.vorn.DayNight1.SetDayNightMode "
                  "('auto',)",
                  1},
        WriteCase{"Calibrate",
                  {"calibrate"},
                  "com.vorn.Optics2 /com/vorn/Optics0 com.vorn.Optics2.Reset ()",
                  0},
        WriteCase{"ResetPositions",
                  {"reset-positions", "1", "3"},
                  "com.vorn.Optics2 /com/vorn/Optics0 com.vorn.Optics2.ResetPositions (true, "
                  "false, true, false)",
                  0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CtlTest, SetValuesReadBack) {
  start();
  EXPECT_EQ(ctl({"zoom", "set", "0.25"}).status, 0);
  EXPECT_EQ(ctl({"zoom"}).out, "zoom: 0.25\n");
  EXPECT_EQ(ctl({"daynight", "state", "night"}).status, 0);
  EXPECT_EQ(ctl({"daynight", "state"}).out, "daynight state: night\n");
  // The conversion only asks: the focus stays where it was.
  Ran to_focus = ctl({"dioptre", "to-focus", "2", "--json"});
  EXPECT_EQ(to_focus.status, 0) << to_focus.err;
  EXPECT_EQ(count("com.vorn.ContinuousFocus.GetLegacyFocusPositionFromDioptre (2.0,)"), 1u);
  EXPECT_NE(canonical_json(to_focus.out).find("\"dioptre\": 2"), std::string::npos) << to_focus.out;
  EXPECT_EQ(ctl({"focus"}).out, "focus: 0.5\n");
}

// The library's refusals: its message unchanged, code 7 as a usage error.
struct RefusalCase {
  const char *name;
  Strings args;
  int status;
  int code;
  const char *message;
  const char *not_sent;  // a member that must not reach the daemon
};

void PrintTo(const RefusalCase &c, std::ostream *os) { *os << c.name; }

class CtlRefusalTest : public CtlTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CtlRefusalTest, ReportsTheLibrarysErrorInBothOutputs) {
  const RefusalCase &c = GetParam();
  start();
  Ran text = ctl(c.args);
  EXPECT_EQ(text.status, c.status);
  EXPECT_EQ(text.out, "");
  EXPECT_EQ(text.err, std::string("opticsctl: ") + c.message + "\n");
  Ran json = ctl(with(c.args, "--json"));
  EXPECT_EQ(json.status, c.status);
  EXPECT_EQ(canonical_json(json.out), json_error("liboptics-error-quark", c.code, c.message))
      << json.out;
  EXPECT_EQ(json.err, std::string("opticsctl: ") + c.message + "\n");
  EXPECT_EQ(count(c.not_sent), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Families, CtlRefusalTest,
    ::testing::Values(
        RefusalCase{"ZoomValue",
                    {"zoom", "set", "1.5"},
                    2,
                    7,
                    "Invalid parameter value: Invalid zoom value",
                    "SetMagnification"},
        RefusalCase{"ZoomNaN",
                    {"zoom", "set", "nan"},
                    2,
                    7,
                    "Invalid parameter value: Invalid zoom value",
                    "SetMagnification"},
        RefusalCase{"OpticsIndex",
                    {"--unit", "5", "fov"},
                    2,
                    7,
                    "Invalid parameter value: Invalid optics index",
                    "GetMany"},
        RefusalCase{"FocusWindow",
                    {"focus-window", "set", "0.75", "0", "0.5", "0.5"},
                    2,
                    7,
                    "Invalid parameter value: Invalid focus window",
                    "SetFocusWindow"},
        RefusalCase{"Dioptre",
                    {"dioptre", "set", "2000"},
                    2,
                    7,
                    "Invalid parameter value: Invalid dioptre",
                    "SetDioptre"},
        RefusalCase{"NoZoom",
                    {"-u", "1", "zoom"},
                    1,
                    8,
                    "Function not supported: Zoom control is not provided",
                    "GetMagnification"},
        RefusalCase{"SpotfocusMode",
                    {"-u", "1", "spotfocus", "on"},
                    1,
                    8,
                    "Function not supported: Spotfocus is only supported for continuous focus",
                    "SetFocusWindow"},
        RefusalCase{"DioptreMode",
                    {"-u", "1", "dioptre", "set", "2000"},
                    1,
                    8,
                    "Function not supported",
                    "SetDioptre"},
        RefusalCase{"NoFbc",
                    {"-u", "1", "fbc", "on"},
                    1,
                    8,
                    "Function not supported: FBC is not supported in opticsd",
                    "SetFBCEnabled"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CtlTest, DaemonRefusalIsAFailure) {
  start({"--instant"}, "[Unit 0]\nDayNightControllable=false\n");
  Ran ran = ctl({"daynight", "state", "night"});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err.rfind("opticsctl: Error when making dbus call: GDBus.Error:", 0), 0u)
      << ran.err;
  EXPECT_EQ(count("com.vorn.DayNight1.SetDayNight ('night',)"), 1u);
}

// Usage errors never reach the bus: none is given, and none is needed.
struct UsageCase {
  const char *name;
  Strings args;
  const char *message;
};

void PrintTo(const UsageCase &c, std::ostream *os) { *os << c.name; }

class CtlUsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CtlUsageTest, ExitsTwoWithTheMessage) {
  const UsageCase &c = GetParam();
  Ran text = opticsctl(c.args, "");
  EXPECT_EQ(text.status, 2);
  EXPECT_EQ(text.out, "");
  EXPECT_EQ(text.err, usage_text(c.message));
  Ran json = opticsctl(with(c.args, "--json"), "");
  EXPECT_EQ(json.status, 2);
  EXPECT_EQ(canonical_json(json.out), json_error("g-option-context-error-quark", 1, c.message))
      << json.out;
  EXPECT_EQ(json.err, std::string("opticsctl: ") + c.message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CtlUsageTest,
    ::testing::Values(
        UsageCase{"NoCommand", {}, "no command given"},
        UsageCase{"UnknownCommand", {"zoom-out"}, "unknown command 'zoom-out'"},
        UsageCase{"UnknownOption", {"--frobnicate", "zoom"}, "unknown option '--frobnicate'"},
        UsageCase{"UnitValue", {"--unit", "x", "zoom"}, "invalid unit 'x'"},
        UsageCase{"NegativeUnit", {"--unit=-1", "zoom"}, "invalid unit '-1'"},
        UsageCase{"OptionValue", {"--wait=yes", "zoom"}, "option --wait takes no value"},
        UsageCase{"MissingValue", {"zoom", "set"}, "missing argument: zoom set VALUE"},
        UsageCase{"NotANumber", {"zoom", "set", "half"}, "invalid zoom 'half'"},
        UsageCase{"Escaped", {"zoom", "set", "1\"\t\\"}, "invalid zoom '1\"\t\\'"},
        UsageCase{"ExtraArgument", {"fov", "now"}, "unexpected argument 'now'"},
        UsageCase{"SubCommand", {"zoom", "up"}, "zoom takes get or set VALUE"},
        UsageCase{"StateName",
                  {"daynight", "state", "dusk"},
                  "invalid day/night state 'dusk' (one of day, night)"},
        UsageCase{"TraceModeName",
                  {"trace-mode", "fast"},
                  "invalid trace mode 'fast' (one of off, max, const)"},
        UsageCase{"Switch", {"spotfocus", "maybe"}, "invalid switch 'maybe' (on or off)"},
        UsageCase{
            "Selector", {"reset-positions", "1", "5"}, "invalid selector '5' (1 to 4, or all)"},
        UsageCase{"WaitWhere",
                  {"focus-window", "--wait"},
                  "--wait goes with zoom set, focus set and focus-search"},
        UsageCase{"WaitOnRead",
                  {"zoom", "--wait"},
                  "--wait goes with zoom set, focus set and focus-search"},
        UsageCase{
            "TimeoutAlone", {"zoom", "set", "0.5", "--timeout", "3"}, "--timeout goes with --wait"},
        UsageCase{"TimeoutValue", {"focus-search", "--wait", "-t", "0"}, "invalid timeout '0'"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CtlHelp, ToolAndEachCommandHaveHelpAndTheManPageCoversThem) {
  Ran help = opticsctl({"--help"}, "");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("Usage: opticsctl [OPTION...] COMMAND [ARG...]\n", 0), 0u) << help.out;
  // The command names, as the help lists them.
  Strings commands;
  size_t at = help.out.find("\nCommands:\n");
  ASSERT_NE(at, std::string::npos);
  for (size_t pos = at + 11; pos < help.out.size() && help.out.compare(pos, 2, "  ") == 0;) {
    size_t end = help.out.find('\n', pos);
    commands.push_back(help.out.substr(pos + 2, help.out.find(' ', pos + 2) - pos - 2));
    pos = end + 1;
  }
  EXPECT_EQ(commands.size(), 29u);
  gchar *man = nullptr;
  ASSERT_TRUE(g_file_get_contents(OPTICS_SOURCE_DIR "/tools/opticsctl.1", &man, nullptr, nullptr));
  std::string manual = man;
  g_free(man);
  for (const std::string &name : commands) {
    Ran one = opticsctl({name, "--help"}, "");
    EXPECT_EQ(one.status, 0) << name;
    EXPECT_EQ(one.out.rfind("Usage: opticsctl [OPTION...] " + name, 0), 0u) << one.out;
    EXPECT_EQ(opticsctl({"help", name}, "").out, one.out) << name;
    std::string roff;  // a hyphen in roff is "\-"
    for (char c : name) roff += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(manual.find("\n.B " + roff + "\n"), std::string::npos) << name << " not in man page";
  }
  Ran zoom = opticsctl({"zoom", "--help"}, "");
  EXPECT_NE(zoom.out.find("zoom [get | set VALUE [--wait]]"), std::string::npos) << zoom.out;
  // The man page formats without a warning.
  Ran groff =
      run_program({"groff", "-man", "-ww", "-z", OPTICS_SOURCE_DIR "/tools/opticsctl.1"}, "");
  EXPECT_EQ(groff.status, 0);
  EXPECT_EQ(groff.err, "");
}

TEST_F(CtlTest, StatusSkipsWhatTheUnitLacksWithTheReason) {
  start();
  Ran text = ctl({"--unit", "1", "status"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.err, "");
  EXPECT_EQ(text.out,
            "capabilities:    installation focus, autofocus\n"
            "zoom:            skipped: Function not supported: Zoom control is not provided\n"
            "zoom speed:      skipped: Function not supported: Zoom control is not provided\n"
            "magnification:   skipped: Function not supported: Zoom control is not provided\n"
            "focus:           0.5\n"
            "focus window:    0, 0, 1 x 1\n"
            "autofocus:       skipped: Function not supported: Continuous autofocus is not "
            "supported\n"
            "focus moving:    no\n"
            "margin dioptres: -3 to 5\n"
            "daynight:        controllable yes, state day, mode on\n"
            "camblock status: 0\n"
            "reset status:    ready\n"
            "fov:             wide 60 x 34, tele 6 x 3.4 degrees\n");
  // One connection for all of its calls: the bus is held, not taken anew for each.
  EXPECT_GT(sim_.calls().size(), 10u);
  EXPECT_EQ(sim_.senders().size(), 1u);

  Ran json = ctl({"--unit", "1", "status", "--json"});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(canonical_json(json.out), canonical_json(R"({"unit": 1,
      "capabilities": {"zoom_supported": false, "focus_supported": true,
                       "continuous_focus_supported": false, "installation_focus_supported": true,
                       "autofocus_supported": true},
      "focus": 0.5,
      "focus_window": {"upper_left_x": 0, "upper_left_y": 0, "width": 1, "height": 1},
      "focus_moving": false,
      "margin_dioptres": {"min_margin_dioptre": -3, "max_margin_dioptre": 5},
      "daynight": {"controllable": true, "state": "day", "mode": "on"},
      "camblock_status": 0, "reset_status": "ready",
      "fov": {"wide_horizontal": 60, "wide_vertical": 34, "tele_horizontal": 6,
              "tele_vertical": 3.4},
      "skipped": {
          "zoom": "Function not supported: Zoom control is not provided",
          "zoom_speed": "Function not supported: Zoom control is not provided",
          "magnification": "Function not supported: Zoom control is not provided",
          "autofocus": "Function not supported: Continuous autofocus is not supported"}})"));
}

TEST_F(CtlTest, StatusGoesOnPastAFailureAndExitsOne) {
  start({"--instant"},
        "[Unit 0]\nFocusControllable=false\nImageDaemon=false\nDayNightControllable=false\n");
  Ran json = ctl({"status", "--json"});
  EXPECT_EQ(json.status, 1);
  const std::string doc = canonical_json(json.out);
  // Read: the optics daemon's values.
  EXPECT_NE(doc.find("\"zoom\": 0, "), std::string::npos) << doc;
  EXPECT_NE(doc.find("\"reset_status\": \"ready\""), std::string::npos) << doc;
  EXPECT_NE(doc.find("\"daynight\": {\"controllable\": false}"), std::string::npos) << doc;
  // Skipped: focus, and day/night that cannot be controlled.
  EXPECT_NE(doc.find("\"focus\": \"Function not supported: Focus control is not provided\""),
            std::string::npos)
      << doc;
  EXPECT_NE(doc.find("\"daynight_state\": \"day/night is not controllable\""), std::string::npos)
      << doc;
  // Failed: the field of view, with no image daemon to ask.
  EXPECT_NE(doc.find("\"failed\": {\"fov\": {\"code\": 2, \"domain\": \"liboptics-error-quark\", "
                     "\"message\": \"Error when making dbus call: "),
            std::string::npos)
      << doc;
  EXPECT_EQ(json.err.rfind("opticsctl: fov: Error when making dbus call: ", 0), 0u) << json.err;
}

TEST(CtlBus, NoBusIsAFailureOfStatusOne) {
  Ran ran = opticsctl({"units"}, "unix:path=/nonexistent/opticsctl-test-socket");
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err.rfind("opticsctl: Failed to obtain dbus connection: ", 0), 0u) << ran.err;
}

// Motion: optics-sim without --instant, zoom speed 1 crossing the range in a second.
TEST_F(CtlTest, ZoomWaitFollowsTheTravelToItsTarget) {
  start({}, "[Unit 0]\nZoomSpeed=1\n");
  Ran ran = ctl({"zoom", "set", "0.5", "--wait"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, "zoom: 0.5\n");  // no progress bar off a terminal
  EXPECT_EQ(ran.err, "");
  Strings calls = sim_.calls();
  auto set = std::find(calls.begin(), calls.end(),
                       "com.vorn.Optics2 /com/vorn/Optics0 com.vorn.Zoom1.SetMagnification (5.5,)");
  ASSERT_NE(set, calls.end());
  EXPECT_GE(std::count(set, calls.end(),
                       "com.vorn.Optics2 /com/vorn/Optics0 com.vorn.Zoom1.GetMagnification ()"),
            2);
  EXPECT_EQ(ctl({"zoom"}).out, "zoom: 0.5\n");
  EXPECT_EQ(ctl({"zoom", "set", "0", "--wait", "--json"}).out, "{\"unit\": 0, \"zoom\": 0}\n");
}

double zoom_of(const Ran &ran) {
  const std::string key = "\"zoom\": ";
  size_t at = ran.out.find(key);
  return at == std::string::npos ? -1 : g_ascii_strtod(ran.out.c_str() + at + key.size(), nullptr);
}

TEST_F(CtlTest, StopHaltsTheZoomAndEndsAWait) {
  start({}, "[Unit 0]\nZoomSpeed=0.05\n");  // twenty seconds across the range
  // A wait in the background, ended by a stop from elsewhere.
  g_autoptr(GSubprocessLauncher) launcher = g_subprocess_launcher_new(static_cast<GSubprocessFlags>(
      G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE));
  g_subprocess_launcher_setenv(launcher, "DBUS_SYSTEM_BUS_ADDRESS", sim_.address().c_str(), TRUE);
  g_autoptr(GSubprocess) waiting = g_subprocess_launcher_spawn(
      launcher, nullptr, OPTICSCTL_FILE, "zoom", "set", "1", "--wait", "--json", nullptr);
  ASSERT_NE(waiting, nullptr);
  for (int i = 0; i < 500 && count("SetMagnification (10.0,)") == 0; i++) g_usleep(10000);
  ASSERT_EQ(count("SetMagnification (10.0,)"), 1u);
  EXPECT_EQ(ctl({"zoom-stop"}).status, 0);
  double stopped = zoom_of(ctl({"zoom", "--json"}));
  EXPECT_GE(stopped, 0.0);
  EXPECT_LT(stopped, 0.5);
  g_usleep(300000);  // fifteen steps of the simulator, if it were still moving
  EXPECT_EQ(zoom_of(ctl({"zoom", "--json"})), stopped);

  g_autofree gchar *out = nullptr;
  g_autofree gchar *err = nullptr;
  ASSERT_TRUE(g_subprocess_communicate_utf8(waiting, nullptr, nullptr, &out, &err, nullptr));
  EXPECT_EQ(g_subprocess_get_exit_status(waiting), 1);
  EXPECT_NE(std::string(err).find("opticsctl: the zoom stopped at "), std::string::npos) << err;
  EXPECT_NE(std::string(out).find("\"domain\": \"opticsctl-error-quark\""), std::string::npos)
      << out;
}

TEST_F(CtlTest, WaitGivesUpAtItsTimeout) {
  start({}, "[Unit 0]\nZoomSpeed=0.05\n");
  Ran ran = ctl({"zoom", "set", "1", "--wait", "--timeout", "0.3"});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err.rfind("opticsctl: timed out after 0.3 s: the zoom is at ", 0), 0u) << ran.err;
  EXPECT_EQ(count("com.vorn.Zoom1.Stop ()"), 0u);  // giving up leaves the zoom to travel on
}

TEST_F(CtlTest, FocusSearchWaitEndsWhenTheDriveStandsStill) {
  start({});
  Ran ran = ctl({"focus-search", "--wait", "--json"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(count("com.vorn.ContinuousFocus.Search ()"), 1u);
  EXPECT_GE(count("('com.vorn.Focus1', 'isMoving')"), 2u);
  EXPECT_EQ(ctl({"focus-moving"}).out, "moving: no\n");
}

}  // namespace
