// SPDX-License-Identifier: LGPL-2.1-or-later
// opticsctl end to end against optics-sim: what it sends, what it prints,
// its exit status and its JSON documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bus_fixture.h"
#include "command_table.h"
#include "glib_owners.h"
#include "optics.h"
#include "programs.h"

using namespace optics_test;

namespace {

using Strings = std::vector<std::string>;

// The list is taken by value, so appending leaves the caller's list alone. That matters for the
// parameter tests, which run a case's args once as they are and once with "--json" behind them. It
// also means opticsctl must accept an option after the command and its arguments.
Strings with(Strings args, const std::string &more) {
  args.push_back(more);
  return args;
}

// A usage error as opticsctl reports it in text: the message, then where help is.
std::string usage_text(const std::string &message, const std::string &command) {
  // The trailing space belongs to the command, so an empty one leaves no double space: "" gives
  // "Try 'opticsctl --help'." and "zoom" gives "Try 'opticsctl zoom --help'."
  return "opticsctl: " + message + "\nTry 'opticsctl " + (command.empty() ? "" : command + " ") +
         "--help'.\n";
}

// The error document; `unit` below 0 for one that names no unit.
std::string json_error(int unit, const char *domain, int code, const std::string &message) {
  // Handles the three characters the tables put into messages: quote, backslash and tab. The
  // "Escaped" usage case has all three in one value. A message with a newline or another control
  // character would need its own escape here, or the result would not be valid JSON.
  std::string escaped;  // the message as a JSON string holds it
  for (char c : message) {
    // Quote and backslash keep their own character behind the added backslash, while a tab is
    // replaced by the two characters \t. A tab therefore gets one backslash and not two.
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c == '\t' ? std::string("\\t") : std::string(1, c);
  }
  // A negative unit leaves the member out altogether, with its comma. Going through canonical_json
  // lets callers compare with a document whose spacing and key order differ from what is spelled
  // here.
  return canonical_json(
      std::string("{") + (unit < 0 ? "" : "\"unit\": " + std::to_string(unit) + ", ") +
      "\"error\": {\"domain\": \"" + domain + "\", \"code\": " + std::to_string(code) +
      ", \"message\": \"" + escaped + "\"}}");
}

// One member of a JSON document in canonical form, or "missing".
std::string member_json(const std::string &doc, const std::string &key) {
  // The document travels as a file whose path is the script's first argument, the key being the
  // second. The file is a local, so it lives until the program has run. A string value is printed
  // with its JSON quotes, so the bare word missing cannot be mistaken for a value.
  TempFile in(doc);
  return run_program({"python3", "-c",
                      "import json, sys\n"
                      "d = json.load(open(sys.argv[1]))\n"
                      "print(json.dumps(d[sys.argv[2]], sort_keys=True) if sys.argv[2] in d "
                      "else 'missing', end='')\n",
                      in.path(), key},
                     "")
      .out;
}

// optics-sim on a private bus with its call log; opticsctl pointed at it.
class CtlTest : public ::testing::Test {
 protected:
  // A list passed here replaces the default, so a test that wants other options and no motion must
  // repeat "--instant", and start({}) gives a simulator whose moves take time. `device` is the
  // text of a configuration file; empty means that none is passed. ASSERT_TRUE leaves this
  // function alone, not the test that called it.
  void start(Strings args = {"--instant"}, const std::string &device = "") {
    if (!device.empty()) {
      // Kept in the fixture and not in a local, because the path handed to the simulator must stay
      // good after start() returns.
      conf_ = std::make_unique<TempFile>(device);
      args.push_back("--config");
      args.push_back(conf_->path());
    }
    // The fixed options go in front, so the final order is these two, the caller's list, then
    // --config with its path. The log is what count() and the tests on sim_.calls() read.
    args.insert(args.begin(), {"--private", "--log"});
    ASSERT_TRUE(sim_.start(args)) << sim_.first_line() << sim_.err();
  }
  // Runs after the body of each test, also after a failed ASSERT. An empty address is taken to
  // mean that there is nothing to stop. The exit status is checked too, so a simulator that died
  // during a test fails it even when opticsctl's output looked right.
  void TearDown() override {
    if (!sim_.address().empty()) {
      EXPECT_EQ(sim_.stop(), 0) << sim_.err();
    }
  }
  // Needs start() first, since the address comes from the running simulator. Each call is a new
  // opticsctl process, so nothing carries over from one to the next except what the simulator
  // holds.
  Ran ctl(const Strings &args) { return optics_test::opticsctl(args, sim_.address()); }
  // Counts the logged calls that contain `part`, from the start of the simulator on. Counts add up
  // over the runs of a test: the same command run twice is expected to show 1 after the first run
  // and 2 after the second.
  size_t count(const std::string &part) const { return sim_.calls_with(part).size(); }

  SimProcess sim_;
  // Null when start() was given no configuration text.
  std::unique_ptr<TempFile> conf_;
};

// The same two units in text and JSON, from one simulator, so that the call counts at the end
// cover both runs.
TEST_F(CtlTest, UnitsListsEachUnitWithItsCapabilities) {
  start();
  // The whole of stdout is compared, which also fixes the order of the units and of the
  // capabilities within a line.
  Ran text = ctl({"units"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out,
            "unit 0: zoom, continuous focus, autofocus\n"
            "unit 1: installation focus, autofocus\n");
  EXPECT_EQ(text.err, "");
  Ran json = ctl({"units", "--json"});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(canonical_json(json.out), canonical_json(R"({"units": [
                {"unit": 0, "capabilities": {"zoom_supported": true, "focus_supported": true,
                 "continuous_focus_supported": true, "installation_focus_supported": false,
                 "autofocus_supported": true}},
                {"unit": 1, "capabilities": {"zoom_supported": false, "focus_supported": true,
                 "continuous_focus_supported": false, "installation_focus_supported": true,
                 "autofocus_supported": true}}]})"));
  // The count first, then both units' questions: no more than the blocking list made.
  EXPECT_EQ(count("org.freedesktop.DBus.ObjectManager.GetManagedObjects"), 2u);
  // Two runs times two units make four reads, one for each unit and run. A second look at the
  // property anywhere in listing the units would raise the number.
  EXPECT_EQ(count("'ControllableZoom'"), 4u);
}

// A device without units: an empty list, and no unit named.
TEST_F(CtlTest, UnitsOfADeviceWithoutUnits) {
  // "--instant" is repeated because this list takes the place of the default one.
  start({"--instant", "--units", "0"});
  Ran text = ctl({"units"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, "no optics units\n");
  EXPECT_EQ(text.err, "");
  Ran json = ctl({"units", "--json"});
  EXPECT_EQ(json.status, 0) << json.err;
  // Compared byte for byte, not through canonical_json, so this also fixes the compact layout and
  // the newline at the end.
  EXPECT_EQ(json.out, "{\"units\":[]}\n");
}

// A unit whose image daemon is missing: every unit is listed and every value
// that can be read is read, each failure in its place, and only then exit 1.
TEST_F(CtlTest, AUnitWithoutImageDaemonHidesNothingElse) {
  // The empty [Unit 0] section changes nothing for that unit: its line and its JSON are the ones
  // expected of a simulator without a configuration.
  start({"--instant"}, "[Unit 0]\n[Unit 1]\nImageDaemon=false\n");
  // The channel in the bus name carries the unit's number, ch1 for unit 1. The text is shared by
  // each expectation below, in both outputs, so the wording has to be the same wherever the
  // failure is shown.
  const std::string missing = "no image daemon (com.vorn.Pixd1.ch1) for unit 1";
  // One failed unit makes the exit status 1, yet stdout is still complete and stderr stays empty.
  // A script must look at both the status and the entries.
  Ran units = ctl({"units"});
  EXPECT_EQ(units.status, 1);
  EXPECT_EQ(units.out,
            "unit 0: zoom, continuous focus, autofocus\nunit 1: failed: " + missing + "\n");
  EXPECT_EQ(units.err, "");  // said in its place, and only there
  Ran units_json = ctl({"units", "--json"});
  EXPECT_EQ(units_json.status, 1);
  EXPECT_EQ(units_json.err, "");
  // The message is spliced in between two raw string literals, since nothing is substituted inside
  // one. It holds no quote or backslash and so needs no escaping. The failed unit has an error
  // member where the other has its capabilities.
  EXPECT_EQ(canonical_json(units_json.out), canonical_json(R"({"units": [
                {"unit": 0, "capabilities": {"zoom_supported": true, "focus_supported": true,
                 "continuous_focus_supported": true, "installation_focus_supported": false,
                 "autofocus_supported": true}},
                {"unit": 1, "error": {"domain": "opticsctl-error-quark", "code": 5,
                 "message": ")" + missing + R"("}}]})"));

  // From here on the same missing daemon is seen through status, where one unit has values from
  // two daemons and part of them can still be read.
  Ran status = ctl({"--unit", "1", "status"});
  EXPECT_EQ(status.status, 1);
  // What the optics daemon alone answers is shown; the rest fails in place.
  EXPECT_NE(status.out.find("\ndaynight:        controllable yes, state day, mode on\n"
                            "camblock status: 0\nreset status:    ready\n"),
            std::string::npos)
      << status.out;
  // rfind with position 0 can match only at index 0, so this asks whether the output starts with
  // the text. The capabilities are the first line and have no newline before them to search for.
  EXPECT_EQ(status.out.rfind("capabilities:    failed: " + missing + "\n", 0), 0u) << status.out;
  // The newline in front ties the match to the start of a line, so the words cannot be found
  // inside another line's message.
  EXPECT_NE(status.out.find("\nfov:             failed: " + missing + "\n"), std::string::npos);
  EXPECT_EQ(status.err, "");
  Ran json = ctl({"--unit", "1", "status", "--json"});
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.err, "");
  // Canonical form has its keys sorted and one space after each colon and comma. The fragments
  // searched for below must be spelled that way: code, domain, message, not the order in which
  // opticsctl writes them.
  const std::string doc = canonical_json(json.out);
  EXPECT_NE(doc.find(R"("daynight": {"controllable": true, "mode": "on", "state": "day"})"),
            std::string::npos)
      << doc;
  EXPECT_NE(doc.find(R"("reset_status": "ready")"), std::string::npos) << doc;
  // The closing quote and colon are part of the search, so "focus" does not match "focus_window".
  // The search accepts the key at any depth of the document and does not fix which object holds
  // it.
  for (const char *key : {"capabilities", "focus", "fov"})
    EXPECT_NE(doc.find(std::string("\"") + key +
                       R"(": {"code": 5, "domain": "opticsctl-error-quark", "message": ")" +
                       missing + "\"}"),
              std::string::npos)
        << key << " in " << doc;
}

// A reading command: the call that answers it, then both outputs.
struct ReadCase {
  // Becomes the last part of the test's name through the lambda in the instantiation, so it must
  // be unique in its table and made of letters, digits or underscores.
  const char *name;
  // Given without "--json", which the test adds for its second run.
  Strings args;
  const char *wire;  // part of the one log line that answers it
  // The whole of stdout, newline included, compared byte for byte.
  const char *text;
  // Passed through canonical_json on comparison, so line breaks and key order in the table are
  // free.
  const char *json;
};

// GoogleTest finds this by the argument's namespace and uses it to print a parameter. Without it a
// failure would show the bytes of the struct and not the case's name.
void PrintTo(const ReadCase &c, std::ostream *os) { *os << c.name; }

// CtlTest already derives from ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in Test a second time and make the base ambiguous.
class CtlReadTest : public CtlTest, public ::testing::WithParamInterface<ReadCase> {};

// Each case has a simulator of its own, so the values are the simulator's starting values and the
// log holds this command's calls alone.
TEST_P(CtlReadTest, PrintsTheValueInBothOutputs) {
  const ReadCase &c = GetParam();
  start();
  Ran text = ctl(c.args);
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, c.text);
  EXPECT_EQ(text.err, "");
  // Has to stand before the JSON run, which asks the daemon again and would make the count 2.
  EXPECT_EQ(count(c.wire), 1u) << c.wire;
  Ran json = ctl(with(c.args, "--json"));
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(canonical_json(json.out), canonical_json(c.json)) << json.out;
  EXPECT_EQ(json.err, "");
}

// Numbers in the shortest form that reads back: 3.4, not 3.3999999999999999.
TEST_F(CtlTest, NumbersAreWrittenShortest) {
  // 60.1, 6.05, 0.1 and 0.3 have no exact binary form and show their rounding when written with
  // too many digits; 33.75 is exact and serves as the plain case.
  start({"--instant"}, "[Unit 0]\nFieldOfView=60.1;33.75;6.05;0.1\nFocus=0.3\n");
  // The raw output is compared here. canonical_json would parse the numbers and write them anew,
  // hiding the very spelling this test is about.
  EXPECT_EQ(ctl({"--json", "fov"}).out,
            "{\"unit\":0,\"fov\":{\"wide_horizontal\":60.1,\"wide_vertical\":33.75,"
            "\"tele_horizontal\":6.05,\"tele_vertical\":0.1}}\n");
  EXPECT_EQ(ctl({"fov"}).out, "fov: wide 60.1 x 33.75, tele 6.05 x 0.1 degrees\n");
  // Shortest does not mean rounded: all sixteen digits are needed for this value to read back. A
  // whole number keeps its ".0" in JSON, whereas the text output writes it without one.
  EXPECT_EQ(ctl({"--json", "dioptre", "to-focus", "1"}).out,
            "{\"unit\":0,\"dioptre\":1.0,\"focus\":0.5779791303773694}\n");
  EXPECT_EQ(ctl({"focus"}).out, "focus: 0.3\n");
}

// The `wire` parts are cut just long enough to pick out one call. "Caps" names the zoom property
// of unit 1, one of the questions behind the capabilities, and "Fov" ends before the list of
// properties it asks for. Cases with unit 1 cover the lens with installation focus, where the
// focus window is read from the image daemon's ch1 name and not from the optics daemon. Text drops
// the fraction of a whole number (10) where JSON keeps it (10.0).
INSTANTIATE_TEST_SUITE_P(
    Families, CtlReadTest,
    ::testing::Values(
        ReadCase{"Caps",
                 {"--unit", "1", "caps"},
                 "/com/vorn/Optics1 org.freedesktop.DBus.Properties.Get ('com.vorn.Zoom1', "
                 "'ControllableZoom')",
                 "capabilities: installation focus, autofocus\n",
                 R"({"unit": 1, "capabilities": {"zoom_supported": false, "focus_supported": true,
                     "continuous_focus_supported": false, "installation_focus_supported": true,
                     "autofocus_supported": true}})"},
        ReadCase{"Zoom",
                 {"zoom"},
                 "/com/vorn/Optics0 com.vorn.Zoom1.GetMagnification ()",
                 "zoom: 0\n",
                 R"({"unit": 0, "zoom": 0.0})"},
        ReadCase{"ZoomSpeed",
                 {"zoom-speed"},
                 "/com/vorn/Optics0 com.vorn.Zoom1.GetZoomSpeed ()",
                 "zoom speed: 0.5\n",
                 R"({"unit": 0, "zoom_speed": 0.5})"},
        ReadCase{"Magnification",
                 {"magnification"},
                 "('com.vorn.Zoom1', 'MaxMagnification')",
                 "magnification: 1 to 10\n",
                 R"({"unit": 0, "magnification": {"min": 1.0, "max": 10.0}})"},
        ReadCase{"FocusWindow",
                 {"-u", "1", "focus-window"},
                 "com.vorn.Pixd1.ch1 /com/vorn/Pixd1/ch1/Focus org.freedesktop.DBus.Properties.Get "
                 "('com.vorn.InstallationFocus', 'FocusWindow')",
                 "focus window: 0, 0, 1 x 1\n",
                 R"({"unit": 1, "focus_window": {"upper_left_x": 0.0, "upper_left_y": 0.0,
                     "width": 1.0, "height": 1.0}})"},
        ReadCase{"Autofocus",
                 {"autofocus", "status"},
                 "('com.vorn.ContinuousFocus', 'Enabled')",
                 "autofocus: off\n",
                 R"({"unit": 0, "autofocus": false})"},
        ReadCase{"MarginDioptres",
                 {"margin-dioptres"},
                 "('com.vorn.Focus1', 'MaxMarginDioptre')",
                 "margin dioptres: -3 to 5\n",
                 R"({"unit": 0, "margin_dioptres": {"min": -3.0, "max": 5.0}})"},
        ReadCase{"FocusMoving",
                 {"focus-moving"},
                 "('com.vorn.Focus1', 'isMoving')",
                 "focus moving: no\n",
                 R"({"unit": 0, "focus_moving": false})"},
        ReadCase{"DaynightMode",
                 {"daynight", "mode"},
                 "com.vorn.DayNight1.GetDayNightMode ()",
                 "daynight mode: on\n",
                 R"({"unit": 0, "daynight": {"mode": "on"}})"},
        ReadCase{"DaynightControllable",
                 {"-u", "1", "daynight", "controllable"},
                 "/com/vorn/Optics1 org.freedesktop.DBus.Properties.Get ('com.vorn.DayNight1', "
                 "'ControllableDayNight')",
                 "daynight controllable: yes\n",
                 R"({"unit": 1, "daynight": {"controllable": true}})"},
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
                 "fov: wide 60 x 34, tele 6 x 3.4 degrees\n",
                 R"({"unit": 0, "fov": {"wide_horizontal": 60.0, "wide_vertical": 34.0,
                     "tele_horizontal": 6.0, "tele_vertical": 3.4}})"}),
    [](const auto &info) { return std::string(info.param.name); });

// A writing command: exactly this call on the wire, nothing printed.
struct WriteCase {
  const char *name;
  // Any unit option in here has to agree with `unit` below, and may stand before or after the
  // command.
  Strings args;
  // Destination, object path, interface with member, then the arguments as GLib prints a tuple; a
  // single argument is followed by a comma, as in (5.5,).
  const char *wire;  // the whole log line, without the sender
  // The unit the JSON document must name; 0 when the arguments give none.
  int unit;
};

void PrintTo(const WriteCase &c, std::ostream *os) { *os << c.name; }

class CtlWriteTest : public CtlTest, public ::testing::WithParamInterface<WriteCase> {};

// The text run and the JSON run must have the same effect on the daemon, which is why the call is
// counted after each of them.
TEST_P(CtlWriteTest, SendsTheCallAndPrintsNothing) {
  const WriteCase &c = GetParam();
  start();
  Ran text = ctl(c.args);
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, "");
  EXPECT_EQ(text.err, "");
  // One call and no more: a setter that repeated its request would fail here although the final
  // state is the same.
  EXPECT_EQ(count(c.wire), 1u) << c.wire;
  Ran json = ctl(with(c.args, "--json"));
  EXPECT_EQ(json.status, 0) << json.err;
  // Success still yields a document, holding the unit and nothing else, so a JSON reader gets
  // something to parse from a command without a result.
  EXPECT_EQ(canonical_json(json.out), canonical_json("{\"unit\": " + std::to_string(c.unit) + "}"));
  // The second run adds its own call to the same log, 1 + 1 = 2. A count still at 1 would mean
  // that --json had kept the command from being sent.
  EXPECT_EQ(count(c.wire), 2u) << c.wire;
}

// The expected calls show the conversions on the way. Zoom 0.5 in a range of 1 to 10 becomes 1 +
// 0.5 * 9 = 5.5. Spotfocus on is a window of 0.2 by 0.2 starting at 0.4, so its centre is 0.4 +
// 0.1 = 0.5; the log prints such values with 17 digits, hence 0.40000000000000002. Selectors 1 and
// 3 become (true, false, true, false). The same command goes to another interface by unit:
// InstallationFocus on unit 1, ContinuousFocus on unit 0.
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

// Setting and reading are separate processes, so a value can come back only from the daemon.
TEST_F(CtlTest, SetValuesReadBack) {
  start();
  // Zoom is sent as a magnification and read as one, so the value passes through the conversion in
  // both directions and must come back as the same 0.25.
  EXPECT_EQ(ctl({"zoom", "set", "0.25"}).status, 0);
  EXPECT_EQ(ctl({"zoom"}).out, "zoom: 0.25\n");
  EXPECT_EQ(ctl({"daynight", "state", "night"}).status, 0);
  EXPECT_EQ(ctl({"daynight", "state"}).out, "daynight state: night\n");
  // The conversion only asks: the focus stays where it was.
  Ran to_focus = ctl({"dioptre", "to-focus", "2", "--json"});
  EXPECT_EQ(to_focus.status, 0) << to_focus.err;
  // The request carries a dioptre alone and no setter is involved, so the conversion is the
  // daemon's answer and not a side effect of moving.
  EXPECT_EQ(count("com.vorn.ContinuousFocus.GetLegacyFocusPositionFromDioptre (2.0,)"), 1u);
  EXPECT_NE(canonical_json(to_focus.out).find("\"dioptre\": 2.0"), std::string::npos)
      << to_focus.out;
  EXPECT_EQ(ctl({"focus"}).out, "focus: 0.5\n");
}

// opticsctl's exit status: a usage error (an argument the library refuses
// included), or any other failure.
constexpr int kUsage = 2;
// Also the status of a units or status run in which one entry failed, though the rest was printed.
constexpr int kFailure = 1;

// The library's refusals: its message unchanged, OPTICS_ERROR_INVALID_PARAMETER
// as a usage error.
struct RefusalCase {
  const char *name;
  Strings args;
  // The unit as given on the command line, also when the device has no such unit: the document for
  // "--unit 5" names unit 5.
  int unit;
  // Follows from `code`: in this table OPTICS_ERROR_INVALID_PARAMETER goes with kUsage and
  // OPTICS_ERROR_NOT_SUPPORTED with kFailure.
  int status;
  // The document carries the enumerator's number, so a change to the numbering would be visible to
  // readers of the JSON.
  OpticsError code;
  // Without the "opticsctl: " that the text output puts in front; the JSON document has the
  // message bare.
  const char *message;
  const char *not_sent;  // a member that must not reach the daemon
};

void PrintTo(const RefusalCase &c, std::ostream *os) { *os << c.name; }

class CtlRefusalTest : public CtlTest, public ::testing::WithParamInterface<RefusalCase> {};

// Checks both forms of the report and then that the refusal came before the call. The daemon would
// otherwise have had its say, or even acted.
TEST_P(CtlRefusalTest, ReportsTheLibrarysErrorInBothOutputs) {
  const RefusalCase &c = GetParam();
  start();
  Ran text = ctl(c.args);
  EXPECT_EQ(text.status, c.status);
  EXPECT_EQ(text.out, "");
  // The message ends the output. Even with the exit status of a usage error there is no "Try ...
  // --help" line, unlike the errors opticsctl finds by itself.
  EXPECT_EQ(text.err, std::string("opticsctl: ") + c.message + "\n");
  Ran json = ctl(with(c.args, "--json"));
  EXPECT_EQ(json.status, c.status);
  // The library's domain tells these errors from opticsctl's own, which use other domains with
  // codes that overlap.
  EXPECT_EQ(canonical_json(json.out),
            json_error(c.unit, "liboptics-error-quark", c.code, c.message))
      << json.out;
  EXPECT_EQ(json.err, "");  // the document alone, also with 2>&1
  // Taken after both runs, so neither may have sent it. Other calls are allowed, since the library
  // has to ask the device what it supports.
  EXPECT_EQ(count(c.not_sent), 0u);
}

// Several cases fix the order of the checks. The index comes before the value (unit 7 with zoom
// 1.5), and the kind of focus comes before the value: dioptre 2000 is an invalid parameter on unit
// 0 but not supported on unit 1. The focus window has four values that are each within 0 to 1,
// while x + width is 0.75 + 0.5 = 1.25. "-0.25" for the far limit shows that a negative number
// gets as far as the library's range check. Designated initializers must keep the order of the
// fields.
INSTANTIATE_TEST_SUITE_P(
    Families, CtlRefusalTest,
    ::testing::Values(
        RefusalCase{
            .name = "ZoomValue",
            .args = {"zoom", "set", "1.5"},
            .unit = 0,
            .status = kUsage,
            .code = OPTICS_ERROR_INVALID_PARAMETER,
            .message = "Invalid parameter value: Invalid zoom value (1.5 is outside 0 to 1)",
            .not_sent = "SetMagnification"},
        RefusalCase{.name = "OpticsIndex",
                    .args = {"--unit", "5", "fov"},
                    .unit = 5,
                    .status = kUsage,
                    .code = OPTICS_ERROR_INVALID_PARAMETER,
                    .message = "Invalid parameter value: Invalid optics index (unit 5, but the "
                               "device has 2 units: 0 and 1)",
                    .not_sent = "GetMany"},
        // The index is checked first: the value's range is not what was refused.
        RefusalCase{.name = "OpticsIndexOnASetter",
                    .args = {"-u", "7", "zoom", "set", "1.5"},
                    .unit = 7,
                    .status = kUsage,
                    .code = OPTICS_ERROR_INVALID_PARAMETER,
                    .message = "Invalid parameter value: Invalid optics index (unit 7, but the "
                               "device has 2 units: 0 and 1)",
                    .not_sent = "SetMagnification"},
        RefusalCase{.name = "ZoomSpeed",
                    .args = {"zoom-speed", "set", "2"},
                    .unit = 0,
                    .status = kUsage,
                    .code = OPTICS_ERROR_INVALID_PARAMETER,
                    .message = "Invalid parameter value: Invalid zoom speed (2 is outside 0 to 1)",
                    .not_sent = "SetZoomSpeed"},
        RefusalCase{
            .name = "FarLimit",
            .args = {"far-limit", "-0.25"},
            .unit = 0,
            .status = kUsage,
            .code = OPTICS_ERROR_INVALID_PARAMETER,
            .message = "Invalid parameter value: Invalid far limit (-0.25 is outside 0 to 1)",
            .not_sent = "SetLegacyFocusFarLimit"},
        RefusalCase{.name = "FocusWindow",
                    .args = {"focus-window", "set", "0.75", "0", "0.5", "0.5"},
                    .unit = 0,
                    .status = kUsage,
                    .code = OPTICS_ERROR_INVALID_PARAMETER,
                    .message = "Invalid parameter value: Invalid focus window (x, y, width and "
                               "height from 0 to 1, x + width and y + height at most 1)",
                    .not_sent = "SetFocusWindow"},
        RefusalCase{.name = "Dioptre",
                    .args = {"dioptre", "set", "2000"},
                    .unit = 0,
                    .status = kUsage,
                    .code = OPTICS_ERROR_INVALID_PARAMETER,
                    .message = "Invalid parameter value: Invalid dioptre (2000 is outside -1000 "
                               "to 1000)",
                    .not_sent = "SetDioptre"},
        RefusalCase{.name = "NoZoom",
                    .args = {"-u", "1", "zoom"},
                    .unit = 1,
                    .status = kFailure,
                    .code = OPTICS_ERROR_NOT_SUPPORTED,
                    .message = "Function not supported: Zoom control is not provided",
                    .not_sent = "GetMagnification"},
        RefusalCase{
            .name = "SpotfocusMode",
            .args = {"-u", "1", "spotfocus", "on"},
            .unit = 1,
            .status = kFailure,
            .code = OPTICS_ERROR_NOT_SUPPORTED,
            .message = "Function not supported: Spotfocus is only supported for continuous focus",
            .not_sent = "SetFocusWindow"},
        RefusalCase{.name = "DioptreMode",
                    .args = {"-u", "1", "dioptre", "set", "2000"},
                    .unit = 1,
                    .status = kFailure,
                    .code = OPTICS_ERROR_NOT_SUPPORTED,
                    .message = "Function not supported",
                    .not_sent = "SetDioptre"},
        RefusalCase{.name = "NoFbc",
                    .args = {"-u", "1", "fbc", "on"},
                    .unit = 1,
                    .status = kFailure,
                    .code = OPTICS_ERROR_NOT_SUPPORTED,
                    .message = "Function not supported: FBC is not supported in opticsd",
                    .not_sent = "SetFBCEnabled"}),
    [](const auto &info) { return std::string(info.param.name); });

// The counterpart of the refusals above: here the library lets the call through and the daemon
// says no.
TEST_F(CtlTest, DaemonRefusalIsAFailure) {
  start({"--instant"}, "[Unit 0]\nDayNightControllable=false\n");
  Ran ran = ctl({"daynight", "state", "night"});
  EXPECT_EQ(ran.status, 1);
  // The prefix alone is compared; what follows is the daemon's error name and text.
  EXPECT_EQ(ran.err.rfind("opticsctl: Error when making dbus call: GDBus.Error:", 0), 0u)
      << ran.err;
  // Shows that the refusal really came over the bus and that the call was not tried again.
  EXPECT_EQ(count("com.vorn.DayNight1.SetDayNight ('night',)"), 1u);
}

// Usage errors never reach the bus: none is given, and none is needed.
struct UsageCase {
  const char *name;
  Strings args;
  const char *command;  // the command the hint points at; "" for the tool's help
  int unit;             // of the document; -1 for null
  // Used for both outputs: usage_text adds prefix and hint, json_error escapes it.
  const char *message;
};

void PrintTo(const UsageCase &c, std::ostream *os) { *os << c.name; }

// TestWithParam without CtlTest, since there is no simulator to start and none to stop.
class CtlUsageTest : public ::testing::TestWithParam<UsageCase> {};

// The empty address means that a command line which got as far as the bus would produce another
// message and status than the ones expected.
TEST_P(CtlUsageTest, ExitsTwoWithTheMessage) {
  const UsageCase &c = GetParam();
  Ran text = optics_test::opticsctl(c.args, "");
  EXPECT_EQ(text.status, 2);
  EXPECT_EQ(text.out, "");
  EXPECT_EQ(text.err, usage_text(c.message, c.command));
  // "--json" comes last, behind the mistake, and must still decide the form of the report. So the
  // parser cannot settle on text output at the first error. In "zoom set --json" it must also not
  // be taken for the missing VALUE.
  Ran json = optics_test::opticsctl(with(c.args, "--json"), "");
  EXPECT_EQ(json.status, 2);
  // Code 1 is expected for each usage error in the table; the message is what tells them apart.
  EXPECT_EQ(canonical_json(json.out),
            json_error(c.unit, "opticsctl-usage-error-quark", 1, c.message))
      << json.out;
  EXPECT_EQ(json.err, "");
}

// `unit` is -1 where the unit itself could not be read and 0, the default, elsewhere. 4294967296
// is 2^32, one more than 32 unsigned bits hold, and must not wrap round to unit 0. Hexadecimal,
// nan and Infinity are forms that strtod accepts, so the number parser has to turn them down by
// itself. 1e-400 is too small for a double and is reported as out of range, not read as 0. The
// hint names the command even when the mistake stands before it, as in "--frobnicate zoom".
INSTANTIATE_TEST_SUITE_P(
    Lines, CtlUsageTest,
    ::testing::Values(
        UsageCase{"NoCommand", {}, "", 0, "no command given"},
        UsageCase{"UnknownCommand", {"zoom-out"}, "", 0, "unknown command 'zoom-out'"},
        UsageCase{
            "UnknownOption", {"--frobnicate", "zoom"}, "zoom", 0, "unknown option '--frobnicate'"},
        UsageCase{"UnknownShortOption", {"fov", "-x"}, "fov", 0, "unknown option '-x'"},
        UsageCase{"UnitValue", {"--unit", "x", "zoom"}, "zoom", -1, "invalid unit 'x'"},
        UsageCase{"NegativeUnit", {"--unit=-1", "zoom"}, "zoom", -1, "invalid unit '-1'"},
        UsageCase{"AttachedUnit", {"-u1x", "zoom"}, "zoom", -1, "invalid unit '1x'"},
        UsageCase{"HexUnit", {"-u", "0x1", "zoom"}, "zoom", -1, "invalid unit '0x1'"},
        UsageCase{
            "HugeUnit", {"-u", "4294967296", "zoom"}, "zoom", -1, "invalid unit '4294967296'"},
        UsageCase{"OptionValue", {"--wait=yes", "zoom"}, "zoom", 0, "option --wait takes no value"},
        UsageCase{"VersionWithCommand",
                  {"fov", "--version"},
                  "fov",
                  0,
                  "option --version goes without a command"},
        UsageCase{"MissingValue", {"zoom", "set"}, "zoom", 0, "missing argument: zoom set VALUE"},
        UsageCase{"NotANumber", {"zoom", "set", "half"}, "zoom", 0, "invalid zoom 'half'"},
        UsageCase{"Escaped", {"zoom", "set", "1\"\t\\"}, "zoom", 0, "invalid zoom '1\"\t\\'"},
        UsageCase{"Hexadecimal", {"zoom", "set", "0x0.8p0"}, "zoom", 0, "invalid zoom '0x0.8p0'"},
        UsageCase{"NaN", {"zoom", "set", "nan"}, "zoom", 0, "invalid zoom 'nan'"},
        UsageCase{"Infinity",
                  {"zoom-speed", "set", "Infinity"},
                  "zoom-speed",
                  0,
                  "invalid zoom speed 'Infinity'"},
        UsageCase{
            "Underflow", {"zoom", "set", "1e-400"}, "zoom", 0, "zoom '1e-400' is out of range"},
        UsageCase{"Overflow",
                  {"dioptre", "set", "-1e999"},
                  "dioptre",
                  0,
                  "dioptre '-1e999' is out of range"},
        UsageCase{"BareExponent", {"near-limit", "1e"}, "near-limit", 0, "invalid value '1e'"},
        UsageCase{"ExtraArgument", {"fov", "now"}, "fov", 0, "unexpected argument 'now'"},
        UsageCase{"SubCommand", {"zoom", "up"}, "zoom", 0, "zoom takes get or set VALUE"},
        UsageCase{"StateName",
                  {"daynight", "state", "dusk"},
                  "daynight",
                  0,
                  "invalid day/night state 'dusk' (one of day, night)"},
        UsageCase{"TraceModeName",
                  {"trace-mode", "fast"},
                  "trace-mode",
                  0,
                  "invalid trace mode 'fast' (one of off, max, const)"},
        UsageCase{
            "Switch", {"spotfocus", "maybe"}, "spotfocus", 0, "invalid switch 'maybe' (on or off)"},
        UsageCase{"SwitchYes", {"fbc", "yes"}, "fbc", 0, "invalid switch 'yes' (on or off)"},
        UsageCase{"SwitchTrue",
                  {"autofocus", "true"},
                  "autofocus",
                  0,
                  "invalid switch 'true' (on or off)"},
        UsageCase{"SwitchOne",
                  {"ir-compensation", "1"},
                  "ir-compensation",
                  0,
                  "invalid switch '1' (on or off)"},
        UsageCase{"SwitchZero",
                  {"dome-compensation", "0"},
                  "dome-compensation",
                  0,
                  "invalid switch '0' (on or off)"},
        UsageCase{"SwitchNo",
                  {"assisted-autofocus", "no"},
                  "assisted-autofocus",
                  0,
                  "invalid switch 'no' (on or off)"},
        UsageCase{"Selector",
                  {"reset-positions", "1", "5"},
                  "reset-positions",
                  0,
                  "invalid selector '5' (1 to 4, or all)"},
        UsageCase{"WaitWhere",
                  {"focus-window", "--wait"},
                  "focus-window",
                  0,
                  "--wait goes with zoom set, focus set, focus-search and calibrate"},
        UsageCase{"WaitOnRead",
                  {"zoom", "--wait"},
                  "zoom",
                  0,
                  "--wait goes with zoom set, focus set, focus-search and calibrate"},
        UsageCase{"WaitTimeoutAlone",
                  {"zoom", "set", "0.5", "--wait-timeout", "3"},
                  "zoom",
                  0,
                  "--wait-timeout goes with --wait"},
        UsageCase{"WaitTimeoutValue",
                  {"focus-search", "--wait", "--wait-timeout", "0"},
                  "focus-search",
                  0,
                  "invalid wait timeout '0'"},
        UsageCase{"NegativeTimeout", {"fov", "-t", "-1"}, "fov", 0, "invalid timeout '-1'"},
        UsageCase{
            "TimeoutHex", {"calibrate", "-w", "-t0x10"}, "calibrate", 0, "invalid timeout '0x10'"},
        UsageCase{"Shell", {"--completion", "tcsh"}, "", 0, "invalid shell 'tcsh' (bash or zsh)"},
        UsageCase{
            "IntervalElsewhere", {"zoom", "-i", "1"}, "zoom", 0, "--interval goes with watch"},
        UsageCase{
            "CountElsewhere", {"status", "--count=2"}, "status", 0, "--count goes with watch"},
        UsageCase{"IntervalZero", {"watch", "-i", "0"}, "watch", 0, "invalid interval '0'"},
        UsageCase{
            "IntervalWord", {"watch", "--interval", "1s"}, "watch", 0, "invalid interval '1s'"},
        UsageCase{"CountZero", {"watch", "-c", "0"}, "watch", 0, "invalid count '0' (1 or more)"},
        UsageCase{
            "CountFraction", {"watch", "-c", "1.5"}, "watch", 0, "invalid count '1.5' (1 or more)"},
        UsageCase{"WatchKey",
                  {"watch", "zoom", "daynight.state"},
                  "watch",
                  0,
                  "unknown key 'daynight.state' (one of capabilities, zoom, zoom_speed, "
                  "magnification, focus, focus_window, autofocus, focus_moving, margin_dioptres, "
                  "daynight, camblock_status, reset_status, fov)"}),
    [](const auto &info) { return std::string(info.param.name); });

// Every spelling of the unit and of a switch that the man page gives reaches the wire.
TEST_F(CtlTest, UnitAndSwitchSpellings) {
  // Unit 1 is a unit that refuses and unit 0 one that obeys, which makes both the unit and the
  // switch visible from outside.
  start();
  for (const Strings &args :
       {Strings{"-u1", "fbc", "off"}, Strings{"--unit=1", "fbc", "off"},
        Strings{"-u", "1", "fbc", "off"}, Strings{"fbc", "--unit", "1", "OFF"}}) {
    // The error alone is checked; a spelling that was not understood would give a usage message in
    // its place, and unit 0 would give no error.
    Ran ran = ctl(args);
    // Unit 1 has no FBC: the refusal names it, so the unit was read as 1.
    EXPECT_EQ(ran.err, "opticsctl: Function not supported: FBC is not supported in opticsd\n")
        << args[0];
  }
  // Names are read without regard to case. Turning spotfocus off sends the whole image, (0.0, 0.0,
  // 1.0, 1.0), as the window; there is no separate call for it.
  EXPECT_EQ(ctl({"spotfocus", "ON"}).status, 0);
  EXPECT_EQ(ctl({"spotfocus", "Off"}).status, 0);
  EXPECT_EQ(ctl({"daynight", "state", "NIGHT"}).status, 0);
  // Typed as NIGHT, sent as night: the daemon gets the table's spelling and not the user's.
  EXPECT_EQ(count("com.vorn.DayNight1.SetDayNight ('night',)"), 1u);
  // Cut after the first argument, which is enough to tell the spot from the whole image in the
  // next line.
  EXPECT_EQ(count("com.vorn.ContinuousFocus.SetFocusWindow (0.40000000000000002, "), 1u);
  EXPECT_EQ(count("com.vorn.ContinuousFocus.SetFocusWindow (0.0, 0.0, 1.0, 1.0)"), 1u);
  // A negative number is an argument, not an option; "--" ends the options.
  EXPECT_EQ(ctl({"dioptre", "set", "-2.5"}).status, 0);
  // "-.5" has no digit after the minus sign and stands behind "--", so it has to be taken as an
  // argument; the log shows it read as -0.5.
  EXPECT_EQ(ctl({"-j", "--", "dioptre", "to-focus", "-.5"}).status, 0);
  EXPECT_EQ(count("SetDioptre (-2.5,)"), 1u);
  EXPECT_EQ(count("GetLegacyFocusPositionFromDioptre (-0.5,)"), 1u);
}

// Takes the list of commands from the help itself, then holds each command's own help and the man
// page against it. A new command thus needs its help, its man page entry and the count below. No
// bus is given, so help must work without one.
TEST(CtlHelp, ToolAndEachCommandHaveHelpAndTheManPageCoversThem) {
  Ran help = optics_test::opticsctl({"--help"}, "");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  // Starts-with test by rfind at position 0; the rest of the help is free to change.
  EXPECT_EQ(help.out.rfind("Usage: opticsctl [OPTION...] COMMAND [ARG...]\n", 0), 0u) << help.out;
  // The command names, as the help lists them.
  Strings commands;
  size_t at = help.out.find("\nCommands:\n");
  // Fatal because the loop computes from `at`: with npos the sum would wrap round to a position at
  // the top of the help.
  ASSERT_NE(at, std::string::npos);
  // 11 is the length of "\nCommands:\n", so `pos` starts at the first line of the list. Each entry
  // is indented by two spaces, and the first line that is not ends the list.
  for (size_t pos = at + 11; pos < help.out.size() && help.out.compare(pos, 2, "  ") == 0;) {
    // If the last entry had no newline, `end` would be npos and end + 1 would be 0, where the
    // usage line is not indented and stops the loop.
    size_t end = help.out.find('\n', pos);
    // The name runs from behind the two spaces to the next space: for "  zoom ..." that is from
    // pos + 2, four characters long.
    commands.push_back(help.out.substr(pos + 2, help.out.find(' ', pos + 2) - pos - 2));
    pos = end + 1;
  }
  // Guards the loop below against passing on an empty or shortened list. Adding or removing a
  // command means changing this number.
  EXPECT_EQ(commands.size(), 30u);
  optics::Owned<gchar> man;
  // Fatal, because a file that cannot be read leaves `man` null, and a std::string must not be
  // built from a null pointer.
  ASSERT_TRUE(g_file_get_contents(OPTICS_SOURCE_DIR "/tools/opticsctl.1", optics::out(man), nullptr,
                                  nullptr));
  std::string manual = man.get();
  for (const std::string &name : commands) {
    // Each command is asked in both ways, "NAME --help" and "help NAME", and the two must print
    // the same text.
    Ran one = optics_test::opticsctl({name, "--help"}, "");
    EXPECT_EQ(one.status, 0) << name;
    EXPECT_EQ(one.out.rfind("Usage: opticsctl [OPTION...] " + name, 0), 0u) << one.out;
    EXPECT_EQ(optics_test::opticsctl({"help", name}, "").out, one.out) << name;
    std::string roff;  // a hyphen in roff is "\-"
    // "zoom-speed" becomes "zoom\-speed"; a name without a hyphen stays as it is.
    for (char c : name) roff += c == '-' ? std::string("\\-") : std::string(1, c);
    // The newlines on both sides demand a line of its own, so the entry for zoom-speed does not
    // count as one for zoom.
    EXPECT_NE(manual.find("\n.B " + roff + "\n"), std::string::npos) << name << " not in man page";
  }
  Ran zoom = optics_test::opticsctl({"zoom", "--help"}, "");
  // zoom is the example of a command that can wait: its usage line and its option list both have
  // to say so.
  EXPECT_NE(zoom.out.find("zoom [get | set VALUE [--wait]]"), std::string::npos) << zoom.out;
  EXPECT_NE(zoom.out.find("\n      --wait-timeout SEC"), std::string::npos) << zoom.out;
  // A command that does not wait lists no option of waiting; the deadline is everyone's.
  Ran fov = optics_test::opticsctl({"fov", "--help"}, "");
  // Rules out --wait-timeout as well, since that contains the text searched for.
  EXPECT_EQ(fov.out.find("--wait"), std::string::npos) << fov.out;
  EXPECT_NE(fov.out.find("\n  -t, --timeout SEC"), std::string::npos) << fov.out;
  EXPECT_NE(fov.out.find("\n  -u, --unit N"), std::string::npos) << fov.out;
  // The man page formats without a warning.
  Ran groff =
      run_program({"groff", "-man", "-ww", "-z", OPTICS_SOURCE_DIR "/tools/opticsctl.1"}, "");
  // groff checks the page here without writing output (-z) and with all its warnings on (-ww).
  EXPECT_EQ(groff.status, 0);
  // The check that catches warnings: groff writes them to stderr and still exits with 0.
  EXPECT_EQ(groff.err, "");
}

// A value the unit cannot have is skipped and leaves the exit status at 0, whereas a value that
// should be there but cannot be read fails and makes it 1.
TEST_F(CtlTest, StatusSkipsWhatTheUnitLacksWithTheReason) {
  start();
  Ran text = ctl({"--unit", "1", "status"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.err, "");
  // The full output fixes the order of the items and the column: labels are padded to 17
  // characters, the length of "margin dioptres: ". A longer label would shift each line here.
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
  // Has to stand before the JSON run, which is another process with a connection of its own and
  // would make two senders. The check on the number of calls just above keeps this one from
  // passing on a nearly empty log.
  EXPECT_EQ(sim_.senders().size(), 1u);

  Ran json = ctl({"--unit", "1", "status", "--json"});
  EXPECT_EQ(json.status, 0);
  // Skipped items are missing from the top level and appear under "skipped" by the same key, with
  // the error as a document of its own. A reader can thus tell a value from a reason by where it
  // stands.
  EXPECT_EQ(canonical_json(json.out), canonical_json(R"({"unit": 1,
      "capabilities": {"zoom_supported": false, "focus_supported": true,
                       "continuous_focus_supported": false, "installation_focus_supported": true,
                       "autofocus_supported": true},
      "focus": 0.5,
      "focus_window": {"upper_left_x": 0.0, "upper_left_y": 0.0, "width": 1.0, "height": 1.0},
      "focus_moving": false,
      "margin_dioptres": {"min": -3.0, "max": 5.0},
      "daynight": {"controllable": true, "state": "day", "mode": "on"},
      "camblock_status": 0, "reset_status": "ready",
      "fov": {"wide_horizontal": 60.0, "wide_vertical": 34.0, "tele_horizontal": 6.0,
              "tele_vertical": 3.4},
      "skipped": {
          "zoom": {"domain": "liboptics-error-quark", "code": 8,
                   "message": "Function not supported: Zoom control is not provided"},
          "zoom_speed": {"domain": "liboptics-error-quark", "code": 8,
                         "message": "Function not supported: Zoom control is not provided"},
          "magnification": {"domain": "liboptics-error-quark", "code": 8,
                            "message": "Function not supported: Zoom control is not provided"},
          "autofocus": {"domain": "liboptics-error-quark", "code": 8,
                        "message": "Function not supported: Continuous autofocus is not supported"}}})"));
  // The same keys, and the same values, as the commands that read one item each.
  for (const auto &item : {std::pair<const char *, const char *>{"focus-window", "focus_window"},
                           {"margin-dioptres", "margin_dioptres"},
                           {"fov", "fov"},
                           {"focus-moving", "focus_moving"},
                           {"caps", "capabilities"}}) {
    // Command names have hyphens and JSON keys underscores, and caps even has a different key,
    // hence the pairs.
    Ran one = ctl({"--unit", "1", item.first, "--json"});
    EXPECT_EQ(member_json(one.out, item.second), member_json(json.out, item.second)) << item.first;
    // A document without a unit would give the word missing here.
    EXPECT_EQ(member_json(one.out, "unit"), "1");
  }
}

// One unit that shows all three outcomes in one run: values read, items skipped with a reason, and
// one failure, which alone is responsible for the exit status.
TEST_F(CtlTest, StatusGoesOnPastAFailureAndExitsOne) {
  // No focus and no day/night control lead to skipped items; no image daemon leads to the failed
  // one.
  start({"--instant"},
        "[Unit 0]\nFocusControllable=false\nImageDaemon=false\nDayNightControllable=false\n");
  Ran json = ctl({"status", "--json"});
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.err, "");
  const std::string doc = canonical_json(json.out);
  // Read: the optics daemon's values.
  EXPECT_NE(doc.find("\"zoom\": 0.0, "), std::string::npos) << doc;
  // An item late in the list is still read, so the skips and the missing daemon did not end the
  // run early.
  EXPECT_NE(doc.find("\"reset_status\": \"ready\""), std::string::npos) << doc;
  // The object closes right after "controllable": state and mode are left out, not written as
  // null.
  EXPECT_NE(doc.find("\"daynight\": {\"controllable\": false}"), std::string::npos) << doc;
  // Skipped: focus, and day/night that cannot be controlled, each with its reason.
  EXPECT_NE(doc.find("\"focus\": {\"code\": 8, \"domain\": \"liboptics-error-quark\", "
                     "\"message\": \"Function not supported: Focus control is not provided\"}"),
            std::string::npos)
      << doc;
  // A part of an item gets a dotted key, because "daynight" itself was read and stands in the
  // document with a value.
  EXPECT_NE(doc.find("\"daynight.state\": {\"code\": 3, \"domain\": \"opticsctl-error-quark\", "
                     "\"message\": \"day/night is not controllable\"}"),
            std::string::npos)
      << doc;
  // Failed: the field of view, with no image daemon to ask.
  EXPECT_NE(doc.find("\"failed\": {\"fov\": {\"code\": 5, \"domain\": \"opticsctl-error-quark\", "
                     "\"message\": \"no image daemon (com.vorn.Pixd1.ch0) for unit 0\"}}"),
            std::string::npos)
      << doc;
  // The same device in text form, to show that both outputs agree on the exit status and keep
  // stderr empty.
  Ran text = ctl({"status"});
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.err, "");
  // The line ends after "no", so state and mode do not appear as blanks or defaults.
  EXPECT_NE(text.out.find("\ndaynight:        controllable no\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("\nfov:             failed: no image daemon (com.vorn.Pixd1.ch0) for "
                          "unit 0\n"),
            std::string::npos)
      << text.out;
}

// Motion: optics-sim without --instant, zoom speed 1 crossing the range in a second.
TEST_F(CtlTest, ZoomWaitFollowsTheTravelToItsTarget) {
  // An empty option list leaves out "--instant". Half the range at speed 1 takes about half a
  // second, enough for the wait to find the zoom on its way.
  start({}, "[Unit 0]\nZoomSpeed=1\n");
  Ran ran = ctl({"zoom", "set", "0.5", "--wait"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, "zoom: 0.5\n");  // no progress bar off a terminal
  EXPECT_EQ(ran.err, "");
  // A copy taken before the commands further down, so the reads counted come from the waiting run
  // alone.
  Strings calls = sim_.calls();
  auto set = std::find(calls.begin(), calls.end(),
                       "com.vorn.Optics2 /com/vorn/Optics0 com.vorn.Zoom1.SetMagnification (5.5,)");
  // Fatal, since counting from calls.end() would find nothing and hide the real cause, a set that
  // was not sent.
  ASSERT_NE(set, calls.end());
  // Counted from the set on, to leave out reads made before it. Two is the least that shows a
  // wait: one reading on the way and one at the target.
  EXPECT_GE(std::count(set, calls.end(),
                       "com.vorn.Optics2 /com/vorn/Optics0 com.vorn.Zoom1.GetMagnification ()"),
            2);
  EXPECT_EQ(ctl({"zoom"}).out, "zoom: 0.5\n");
  // The way back, from 0.5 to 0, is a move as well, so the JSON result has to come after real
  // travel too.
  EXPECT_EQ(canonical_json(ctl({"zoom", "set", "0", "--wait", "--json"}).out),
            canonical_json("{\"unit\": 0, \"zoom\": 0.0}"));
}

// A wait ends where the motion ends: at the very value asked, not a hair short.
TEST_F(CtlTest, WaitEndsExactlyAtTheTarget) {
  start({});
  struct Row {
    // Without "--wait" and "--json", which the loop adds.
    Strings args;
    const char *doc;
  };
  // The rows share one simulator and run in this order. The zoom starts at 0, so it first crosses
  // the whole range upwards and then all the way back; neither row finds itself at its target from
  // the beginning.
  for (const Row &row : {Row{{"zoom", "set", "1"}, "{\"unit\":0,\"zoom\":1.0}\n"},
                         Row{{"zoom", "set", "0"}, "{\"unit\":0,\"zoom\":0.0}\n"},
                         Row{{"focus", "set", "0.3"}, "{\"unit\":0,\"focus\":0.3}\n"},
                         Row{{"-u1", "focus", "set", "0.1"}, "{\"unit\":1,\"focus\":0.1}\n"}}) {
    Ran ran = ctl(with(with(row.args, "--wait"), "--json"));
    EXPECT_EQ(ran.status, 0) << ran.out;
    // Compared as raw text, so a position off by the last bit, such as 0.30000000000000004, would
    // fail.
    EXPECT_EQ(ran.out, row.doc) << row.args[1];
  }
}

// Gives -1 when the document has no zoom, a value outside the range of 0 to 1, so a caller's check
// for at least 0 catches it. Canonical form supplies the single space the key is searched with.
// g_ascii_strtod reads a decimal point in any locale and stops at the first character behind the
// number.
double zoom_of(const Ran &ran) {
  const std::string doc = canonical_json(ran.out), key = "\"zoom\": ";
  size_t at = doc.find(key);
  return at == std::string::npos ? -1 : g_ascii_strtod(doc.c_str() + at + key.size(), nullptr);
}

// Two processes work on one zoom: a waiting one started in the background and the ones that stop
// and read. The stop must reach the daemon while the first still waits, and the wait must then end
// by itself with an error.
TEST_F(CtlTest, StopHaltsTheZoomAndEndsAWait) {
  start({}, "[Unit 0]\nZoomSpeed=0.05\n");  // twenty seconds across the range
  // A wait in the background, ended by a stop from elsewhere.
  optics::Owned<GSubprocessLauncher> launcher(
      g_subprocess_launcher_new(static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                                              G_SUBPROCESS_FLAGS_STDERR_PIPE)));
  // ctl() sets up the bus for its own runs; a process started by hand needs it in its environment.
  // TRUE replaces an address that is already there.
  g_subprocess_launcher_setenv(launcher.get(), "DBUS_SYSTEM_BUS_ADDRESS", sim_.address().c_str(),
                               TRUE);
  // Started without waiting for it, unlike ctl(), which returns when the command has ended. The
  // arguments are a C variable list and need the closing nullptr.
  optics::Owned<GSubprocess> waiting(g_subprocess_launcher_spawn(
      launcher.get(), nullptr, OPTICSCTL_FILE, "zoom", "set", "1", "--wait", "--json", nullptr));
  ASSERT_NE(waiting, nullptr);
  // Without this the stop could arrive before the zoom was told to move, and the wait would then
  // follow the travel to its end.
  poll_until([&] { return count("SetMagnification (10.0,)") > 0; });
  // Decides whether the polling found the call; going on without it would test a stop of nothing.
  ASSERT_EQ(count("SetMagnification (10.0,)"), 1u);
  EXPECT_EQ(ctl({"zoom-stop"}).status, 0);
  double stopped = zoom_of(ctl({"zoom", "--json"}));
  EXPECT_GE(stopped, 0.0);
  // Half the range takes ten seconds at this speed, far longer than the stop needs to arrive. A
  // stop without effect would show up in the next comparison.
  EXPECT_LT(stopped, 0.5);
  // 300000 microseconds at 0.05 per second would move the zoom by 0.015, well within what the
  // comparison below can see.
  g_usleep(300000);  // fifteen steps of the simulator, if it were still moving
  // Exact equality is right here: a zoom that stands still is written the same way twice and
  // parses to the same double.
  EXPECT_EQ(zoom_of(ctl({"zoom", "--json"})), stopped);

  optics::Owned<gchar> out, err;
  // Waits for the process to end and collects both pipes; the exit status may be asked for only
  // after that.
  ASSERT_TRUE(g_subprocess_communicate_utf8(waiting.get(), nullptr, nullptr, optics::out(out),
                                            optics::out(err), nullptr));
  EXPECT_EQ(g_subprocess_get_exit_status(waiting.get()), 1);
  EXPECT_STREQ(err.get(), "");
  const std::string doc = canonical_json(out.get());
  // The search ends at "stopped at " because the position depends on when the stop arrived.
  EXPECT_NE(doc.find("\"error\": {\"code\": 1, \"domain\": \"opticsctl-error-quark\", "
                     "\"message\": \"the zoom stopped at "),
            std::string::npos)
      << doc;
}

// A wait gives up at its own time-out (code 1), and never runs past the run's
// deadline (code 4), whichever comes first.
TEST_F(CtlTest, WaitGivesUpAtItsTimeoutOrTheDeadline) {
  // The zoom travels on between the runs. Each row runs twice, so the waits add up to about 2 * (5
  // + 10 + 10) = 50 seconds, or half the range at this speed, and the target at 1 stays out of
  // reach.
  start({}, "[Unit 0]\nZoomSpeed=0.01\n");  // a hundred seconds across the range
  struct Row {
    // Options that follow the common command "zoom set 1 --wait".
    Strings options;
    // Tells which limit ended the run, and picks the pattern for the message below.
    int code;
    // The limit that applies, as the message prints it. In the second row that is the 10 of the
    // deadline, not the 20 of the wait.
    const char *seconds;
  };
  // The deadline counts from the start, the zoom set included: long enough
  // for that on a loaded machine, so that it falls in the wait.
  for (const Row &row : {Row{{"--wait-timeout", "5"}, 1, "5"},
                         Row{{"--wait-timeout", "20", "--timeout", "10"}, 4, "10"},
                         Row{{"--timeout", "10"}, 4, "10"}}) {
    Strings args{"zoom", "set", "1", "--wait"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    // The monotonic clock, so that a change of the system time during these seconds does not upset
    // the measurement.
    const gint64 began = g_get_monotonic_time();
    Ran ran = ctl(args);
    // Before the 20 s wait would end, however loaded the machine.
    EXPECT_LT(g_get_monotonic_time() - began, 19 * G_USEC_PER_SEC) << row.options[1];
    // A time-out is a failure and not a usage error, whichever limit it was.
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.out, "");
    // The wait's own time-out always follows a reading; the run's deadline
    // may fall while a reading is still on its way (a loaded machine), and
    // then there is no position to tell, or the daemon that owes it is named.
    const std::string reading =
        row.code == 1 ? ": the zoom is at .+"
                      : "(: the zoom is at .+|: no answer from the optics daemon "
                        "\\(com\\.vorn\\.Optics2\\))?";
    // A regular expression and not plain text: the position differs from run to run. It is used
    // twice, inside the text line and inside the JSON document.
    const std::string message = std::string("timed out after ") + row.seconds + " s" + reading;
    // Anchored at both ends, so stderr must hold this one message and nothing before it.
    EXPECT_TRUE(g_regex_match_simple(("^opticsctl: " + message + "\n$").c_str(), ran.err.c_str(),
                                     G_REGEX_DOTALL, GRegexMatchFlags(0)))
        << ran.err;
    Ran json = ctl(with(args, "--json"));
    // Matched against the raw output, so the keys are in the order in which opticsctl writes them,
    // not sorted, and without spaces. There is no anchor, as the unit stands in front of the
    // error.
    EXPECT_TRUE(g_regex_match_simple(
        ("\\{\"domain\":\"opticsctl-error-quark\",\"code\":" + std::to_string(row.code) +
         ",\"message\":\"" + message + "\"\\}")
            .c_str(),
        json.out.c_str(), GRegexCompileFlags(0), GRegexMatchFlags(0)))
        << json.out;
  }
  EXPECT_EQ(count("com.vorn.Zoom1.Stop ()"), 0u);  // giving up leaves the zoom to travel on
}

// A search has no target value to compare with, so the wait goes by whether the drive moves.
TEST_F(CtlTest, FocusSearchWaitEndsWhenTheDriveStandsStill) {
  start({});
  Ran ran = ctl({"focus-search", "--wait", "--json"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  // Unit 0 has continuous focus, so the search goes to that interface; on unit 1 it is
  // InstallationFocus.PerformSearch.
  EXPECT_EQ(count("com.vorn.ContinuousFocus.Search ()"), 1u);
  // Asked at least twice: one answer cannot show both that the drive was moving and that it came
  // to rest. This stands before the focus-moving command, which reads the same property.
  EXPECT_GE(count("('com.vorn.Focus1', 'isMoving')"), 2u);
  EXPECT_EQ(ctl({"focus-moving"}).out, "focus moving: no\n");
}

}  // namespace

namespace opticsctl_schema {

// A line for every command of the table, some for each unit of a device
// that has all three kinds: a zoom lens, a fixed lens, no image daemon.
const std::vector<Strings> kLines = {
    {"units"},
    {"caps"},
    {"status"},
    {"zoom"},
    {"zoom", "set", "0.5"},
    {"zoom", "set", "0.25", "--wait"},
    {"zoom-speed"},
    {"zoom-speed", "set", "0.5"},
    {"trace-mode", "max"},
    {"magnification"},
    {"zoom-stop"},
    {"focus"},
    {"focus", "set", "0.5", "--wait"},
    {"focus-window"},
    {"focus-window", "set", "0", "0", "1", "1"},
    {"focus-search", "--wait"},
    {"autofocus", "status"},
    {"autofocus", "off"},
    {"spotfocus", "off"},
    {"near-limit", "0"},
    {"far-limit", "1"},
    {"dioptre", "to-focus", "1"},
    {"dioptre", "set", "0"},
    {"dome-compensation", "on"},
    {"assisted-autofocus", "off"},
    {"focus-stop"},
    {"focus-moving"},
    {"margin-dioptres"},
    {"ir-compensation", "off"},
    {"fbc", "off"},
    {"daynight", "state"},
    {"daynight", "mode", "auto"},
    {"daynight", "controllable"},
    {"calibrate", "--wait"},
    {"reset-positions", "all"},
    {"camblock-status"},
    {"reset-status"},
    {"fov"},
    {"watch", "--count", "1", "zoom"},      // one line: the value, skipped or failed
    {"watch", "--count", "1", "daynight"},  // one line: the value with what it skipped
    {"zoom", "set", "7"},                   // refused by the library
    {"zoom", "set", "0x1"},                 // refused by opticsctl
    {"--unit", "x", "fov"},                 // no unit to name
    {"no-such-command"},
};

}  // namespace opticsctl_schema

// Runs the lines of kLines on three kinds of unit, keeps each document in a file, and has one
// Python process validate them all. A change to the form of any document shows up here until the
// schema follows.
TEST_F(CtlTest, EveryDocumentFitsTheDocumentedSchema) {
  start({"--instant"},
        "[Unit 0]\n[Unit 1]\nZoomControllable=false\nFocusMode=installation\nFBCSupported=false\n"
        "[Unit 2]\nImageDaemon=false\nDayNightControllable=false\n");
  // Each document with the command whose schema it must fit ("usage" for none).
  std::vector<std::pair<std::string, std::unique_ptr<TempFile>>> docs;
  // The first word of each line, to prove afterwards that no command of the table was left out.
  std::vector<std::string> seen;
  for (const Strings &line : opticsctl_schema::kLines) {
    // Lines whose first word is an option or an unknown name count as "usage". A bad value such as
    // "zoom set 0x1" stays with zoom, so that command's schema has to allow for its error
    // documents too.
    const std::string command = opticsctl::find_command(line[0]) ? line[0] : "usage";
    for (const char *unit : {"0", "1", "2"}) {
      Strings args = line;
      // Placed in front, so that a line's own "--unit x" comes later and is the one that fails.
      args.insert(args.begin(), {"--json", "--unit", unit});
      Ran ran = ctl(args);
      // The exit status is left unchecked, since refused and failed documents are wanted as well.
      // args[3] is the first word of the line, behind the three inserted ones.
      EXPECT_EQ(ran.err, "") << args[3];
      docs.emplace_back(command, std::make_unique<TempFile>(ran.out));
    }
    seen.push_back(line[0]);
  }
  // The other layout of the same document: indented, with a space on both sides of the colon. It
  // is appended last and so leaves the positions counted above alone.
  Ran pretty = ctl({"--json=pretty", "status"});
  EXPECT_NE(pretty.out.find("\n  \"unit\" : 0,\n"), std::string::npos) << pretty.out;
  docs.emplace_back("status", std::make_unique<TempFile>(pretty.out));
  // The table above covers every command opticsctl has.
  for (const opticsctl::Command &c : opticsctl::commands())
    EXPECT_NE(std::find(seen.begin(), seen.end(), c.name), seen.end()) << c.name;

  // Every document fits the schema as a whole, and the one of its own command
  // (the schema's $defs/documents, by command).
  Strings check = {"/usr/bin/python3", "-c",
                   "import json, sys, jsonschema\n"
                   "schema = json.load(open(sys.argv[1]))\n"
                   "whole = jsonschema.Draft202012Validator(schema)\n"
                   "for command, path in zip(sys.argv[2::2], sys.argv[3::2]):\n"
                   "    own = jsonschema.Draft202012Validator(\n"
                   "        dict(schema, anyOf=[{'$ref': '#/$defs/documents/' + command}]))\n"
                   "    text = open(path).read()\n"
                   "    for v in (whole, own):\n"
                   "        for e in v.iter_errors(json.loads(text)):\n"
                   "            print(command, text.strip(), '->', e.message)\n",
                   OPTICS_SOURCE_DIR "/tools/opticsctl.schema.json"};
  // Command and path alternate. The script has the schema as argv[1], takes the commands from
  // argv[2::2] and the paths from argv[3::2], and so needs them strictly in pairs.
  for (const auto &d : docs) {
    check.push_back(d.first);
    check.push_back(d.second->path());
  }
  Ran checked = run_program(check, "");
  // Shows only that the script ran through. It exits with 0 also when a document does not fit; a
  // status other than 0 means that a file was not JSON or a module was not there.
  EXPECT_EQ(checked.status, 0) << checked.err;
  // The real result: the script prints one line for each mismatch, with the command, the document
  // and the reason.
  EXPECT_EQ(checked.out, "");
  // The schema's errors maps hold what the failed unit produced.
  EXPECT_NE(docs[2 * 3 + 2].second->read().find("\"failed\""), std::string::npos)
      << docs[8].second->read();
  // A document of one command does not pass for another's: the schemas tell them apart.
  TempFile zoom_doc("{\"unit\": 0, \"zoom\": 0.5}");
  // A zoom document is tried against the schema of fov. The script replaces the top-level anyOf by
  // that one entry, as the check above does for each command; without the replacement the document
  // would fit as a zoom document.
  Ran crossed = run_program({"/usr/bin/python3", "-c",
                             "import json, sys, jsonschema\n"
                             "schema = json.load(open(sys.argv[1]))\n"
                             "v = jsonschema.Draft202012Validator(\n"
                             "    dict(schema, anyOf=[{'$ref': '#/$defs/documents/fov'}]))\n"
                             "print(v.is_valid(json.load(open(sys.argv[2]))), end='')\n",
                             OPTICS_SOURCE_DIR "/tools/opticsctl.schema.json", zoom_doc.path()},
                            "");
  // Python prints the boolean with a capital letter. An exception would leave stdout empty and
  // fail here too, with its trace in the message.
  EXPECT_EQ(crossed.out, "False") << crossed.err;
}

// Calibration takes a second in optics-sim when motion takes time.
TEST_F(CtlTest, CalibrateWaitFollowsTheResetStatusToItsEnd) {
  // Without "--instant", as the wait needs a calibration that is still running when it first
  // looks.
  start({});
  Ran ran = ctl({"calibrate", "--wait"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  // The result of the wait is the status it ended on, in the same words as the reset-status
  // command.
  EXPECT_EQ(ran.out, "reset status: ready\n");
  EXPECT_EQ(ran.err, "");
  Strings calls = sim_.calls();
  auto reset = std::find(calls.begin(), calls.end(),
                         "com.vorn.Optics2 /com/vorn/Optics0 com.vorn.Optics2.Reset ()");
  // Fatal for the same reason as in the zoom test: the count below starts from this call.
  ASSERT_NE(reset, calls.end());
  // Read while progressing, then once more when ready.
  EXPECT_GE(std::count_if(reset, calls.end(),
                          [](const std::string &l) {
                            // Matches on the arguments of the property read, so neither sender nor
                            // object path plays a part.
                            return l.find("('com.vorn.Optics2', 'ResetStatus')") !=
                                   std::string::npos;
                          }),
            3);
  // The first calibration is over, so this starts a new one and gives up after a fifth of its
  // second. It is still running when the simulator is stopped, which must not change the
  // simulator's exit status.
  Ran timeout = ctl({"calibrate", "--wait", "--wait-timeout", "0.2", "--json"});
  EXPECT_EQ(timeout.status, 1);
  // Quotes the status and no position, since a calibration has none to tell.
  EXPECT_EQ(canonical_json(timeout.out),
            json_error(0, "opticsctl-error-quark", 1,
                       "timed out after 0.2 s: the reset status is still progressing"));
}

// A refusal whose reason lies in the state of the device: opticsctl reports the status along with
// the error.
TEST_F(CtlTest, ResetPositionsRefusedDuringCalibrationSaysWhy) {
  // A calibration that runs until the test ends, however long its commands take.
  start({"--instant"}, "[Unit 0]\nResetStatus=progressing\n");
  // One text for both outputs, naming first what failed and then the status that explains it.
  const std::string message =
      "Failed to reset positions: the reset status is progressing, a calibration is running";
  Ran text = ctl({"reset-positions", "1"});
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.out, "");
  // The message alone, without a hint at the help: the command line was in order.
  EXPECT_EQ(text.err, "opticsctl: " + message + "\n");
  Ran json = ctl({"reset-positions", "all", "--json"});
  EXPECT_EQ(json.status, 1);
  // The status stands beside the error as a member of its own, so a script can tell a running
  // calibration from other causes without reading the message.
  EXPECT_EQ(canonical_json(json.out), canonical_json(R"({"unit": 0, "reset_status": "progressing",
                "error": {"domain": "liboptics-error-quark", "code": 4, "message": ")" +
                                                     message + "\"}}"));
  // Selector 1 sets the first of four flags. The call does go out once; the second run used "all",
  // whose flags differ, and is not counted here.
  EXPECT_EQ(count("com.vorn.Optics2.ResetPositions (true, false, false, false)"), 1u);
}

// Progress is drawn on stderr, only when it is a terminal whose TERM can
// clear a line; stdout holds the result alone, pipe or not.
TEST_F(CtlTest, ProgressOnlyOnATerminalStderr) {
  // Motion is needed because a zoom that arrives at once would leave no time for a bar.
  start({}, "[Unit 0]\nZoomSpeed=1\n");
  // Runs argv[2:] with stderr on a pseudo-terminal, stdout on a pipe and TERM from argv[1]. The
  // parent closes its copy of the slave, so that reading the master ends, by an OSError on Linux,
  // once the child is gone. It prints "status|stdout|stderr", where the last part is the word bar
  // if a carriage return, the clear-line sequence and an opening bracket came in a row, and
  // otherwise the bytes as Python writes them, b'' for none.
  const char *script =
      "import os, pty, subprocess, sys\n"
      "master, slave = pty.openpty()\n"
      "env = dict(os.environ, TERM=sys.argv[1])\n"
      "p = subprocess.Popen(sys.argv[2:], stdout=subprocess.PIPE, stderr=slave, env=env)\n"
      "os.close(slave)\n"
      "err = b''\n"
      "while True:\n"
      "    try:\n"
      "        chunk = os.read(master, 4096)\n"
      "    except OSError:\n"
      "        break\n"
      "    if not chunk:\n"
      "        break\n"
      "    err += chunk\n"
      "out = p.stdout.read()\n"
      "p.wait()\n"
      "sys.stdout.write('%d|%s|%s' % (p.returncode, out.decode(), "
      "'bar' if b'\\r\\x1b[K[' in err else repr(err)))\n";
  Ran bar = run_program(
      {"/usr/bin/python3", "-c", script, "xterm", OPTICSCTL_FILE, "zoom", "set", "0.5", "--wait"},
      sim_.address());
  // The bar went to the terminal while the pipe on stdout got the result alone.
  EXPECT_EQ(bar.out, "0|zoom: 0.5\n|bar") << bar.err;
  // Goes back to 0 from the 0.5 reached before. The zoom really travels, so a missing bar is due
  // to TERM and not to a wait that ended at once.
  Ran dumb = run_program(
      {"/usr/bin/python3", "-c", script, "dumb", OPTICSCTL_FILE, "zoom", "set", "0", "--wait"},
      sim_.address());
  EXPECT_EQ(dumb.out, "0|zoom: 0\n|b''") << dumb.err;
  // Once more from 0 to 0.5 on a capable terminal, so the one difference from the first run is
  // --json, and that alone has to keep the bar away.
  Ran json = run_program({"/usr/bin/python3", "-c", script, "xterm", OPTICSCTL_FILE, "zoom", "set",
                          "0.5", "--wait", "--json"},
                         sim_.address());
  // Nothing at all on stderr, so the document stays whole even where both streams end up in one
  // place.
  EXPECT_EQ(json.out, "0|{\"unit\":0,\"zoom\":0.5}\n|b''") << json.err;
}
