// SPDX-License-Identifier: LGPL-2.1-or-later
// opticsctl's parts without a bus: the command-line parser, the output
// model and its JSON, the completion script in bash, and the man page
// against the command table.
#include <gtest/gtest.h>
#include <json-glib/json-glib.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "arguments.h"
#include "command_table.h"
#include "errors.h"
#include "glib_owners.h"
#include "optics.h"
#include "output.h"
#include "programs.h"

// Feeds fixed input straight to opticsctl's functions and compares what comes back with exact
// strings, so a changed wording, key order or number format shows up as a failure. Most tests are
// a table of rows and one loop, with the row's text streamed into the failure message to tell the
// rows apart. Reports are filled by hand and then read through their document, text, diagnostics
// and exit status. The number test also runs python3, and the completion tests run bash and zsh on
// the completion files, so those programs must be installed. No state passes between tests.
OPTICS_OWNED_RELEASE(JsonParser, g_object_unref)

namespace {

using Strings = std::vector<std::string>;

// One command line and the whole outcome expected of it. The fields after args hold for faulty
// lines too, because the parser goes on reading after a fault.
struct LineCase {
  // Becomes the end of the test's name through the lambda given to INSTANTIATE_TEST_SUITE_P, so it
  // must be unique and made of characters GoogleTest accepts there: letters, digits and
  // underscores.
  const char *name;
  Strings args;
  int unit;  // -1: none could be read
  bool json, pretty, wait;
  // 10 is what the parser leaves when no option sets a timeout, and also when the one given is
  // refused: --timeout=-1 still expects 10 beside its error.
  double timeout;
  Strings words;
  const char *error;  // the message, or "" for none
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in LineCase's namespace.
// Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const LineCase &c, std::ostream *os) { *os << c.name; }

class CommandLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLineTest, ReadsOptionsAndWords) {
  const LineCase &c = GetParam();
  opticsctl::CommandLine line = opticsctl::parse_command_line(c.args);
  // The std::string on one side makes this a comparison of characters; two plain char pointers
  // would be compared by address.
  EXPECT_EQ(line.error ? line.error->message : "", std::string(c.error));
  // The domain and code are checked only where there is an error, but everything below is compared
  // for every case.
  if (line.error) {
    EXPECT_EQ(line.error->domain, OPTICSCTL_USAGE_ERROR);
    EXPECT_EQ(line.error->code, opticsctl::USAGE_ERROR_INVALID);
  }
  // A unit that was not given reads as 0, while one that could not be read leaves the optional
  // empty and becomes -1 here. With a 32-bit int the cast would also turn 4294967295 into -1, so
  // that unit is tested separately in LargestUnitFits.
  EXPECT_EQ(line.unit ? static_cast<int>(*line.unit) : -1, c.unit);
  EXPECT_EQ(line.json, c.json);
  EXPECT_EQ(line.pretty, c.pretty);
  EXPECT_EQ(line.wait, c.wait);
  EXPECT_EQ(line.timeout, c.timeout);
  EXPECT_EQ(line.words, c.words);
}

// In a group, a letter that takes a value swallows the rest of the argument: -wt2.5 is -w, then -t
// with 2.5. -j takes none, so in -j=pretty the '=' is read as the next letter and refused as '-=',
// with json already set. In FirstFaultKeptRestRead the error stays the one for unit x although
// --frob is wrong as well, and -j and fov after it are still taken.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineTest,
    ::testing::Values(
        LineCase{"Plain", {"fov"}, 0, false, false, false, 10, {"fov"}, ""},
        LineCase{"UnitSeparate", {"-u", "3", "fov"}, 3, false, false, false, 10, {"fov"}, ""},
        LineCase{"UnitAttached", {"-u3", "fov"}, 3, false, false, false, 10, {"fov"}, ""},
        LineCase{"UnitLongEquals", {"fov", "--unit=12"}, 12, false, false, false, 10, {"fov"}, ""},
        LineCase{"UnitLong", {"--unit", "1", "fov"}, 1, false, false, false, 10, {"fov"}, ""},
        LineCase{"Grouped",
                 {"-jw", "zoom", "set", "1"},
                 0,
                 true,
                 false,
                 true,
                 10,
                 {"zoom", "set", "1"},
                 ""},
        LineCase{"GroupedWithValue",
                 {"-wt2.5", "focus-search"},
                 0,
                 false,
                 false,
                 true,
                 2.5,
                 {"focus-search"},
                 ""},
        LineCase{"Pretty", {"--json=pretty", "fov"}, 0, true, true, false, 10, {"fov"}, ""},
        LineCase{"NegativeNumberIsAWord",
                 {"dioptre", "set", "-1.5"},
                 0,
                 false,
                 false,
                 false,
                 10,
                 {"dioptre", "set", "-1.5"},
                 ""},
        LineCase{"PointNumberIsAWord",
                 {"dioptre", "set", "-.5"},
                 0,
                 false,
                 false,
                 false,
                 10,
                 {"dioptre", "set", "-.5"},
                 ""},
        LineCase{
            "DashDashEndsOptions", {"--", "-j", "x"}, 0, false, false, false, 10, {"-j", "x"}, ""},
        LineCase{"LoneDashIsAWord", {"-"}, 0, false, false, false, 10, {"-"}, ""},
        LineCase{"MissingValue",
                 {"fov", "--unit"},
                 0,
                 false,
                 false,
                 false,
                 10,
                 {"fov"},
                 "option --unit needs a value"},
        LineCase{"MissingShortValue",
                 {"fov", "-t"},
                 0,
                 false,
                 false,
                 false,
                 10,
                 {"fov"},
                 "option -t needs a value"},
        LineCase{"JsonValue",
                 {"--json=ugly", "fov"},
                 0,
                 true,
                 false,
                 false,
                 10,
                 {"fov"},
                 "invalid --json value 'ugly' (pretty)"},
        LineCase{"ShortJsonTakesNoValue",
                 {"-j=pretty"},
                 0,
                 true,
                 false,
                 false,
                 10,
                 {},
                 "unknown option '-='"},
        LineCase{"FirstFaultKeptRestRead",
                 {"--unit", "x", "--frob", "-j", "fov"},
                 -1,
                 true,
                 false,
                 false,
                 10,
                 {"fov"},
                 "invalid unit 'x'"},
        LineCase{"UnitSign", {"-u+1"}, -1, false, false, false, 10, {}, "invalid unit '+1'"},
        LineCase{"UnitTooBig",
                 {"-u99999999999999999999"},
                 -1,
                 false,
                 false,
                 false,
                 10,
                 {},
                 "invalid unit '99999999999999999999'"},
        LineCase{"NoDeadline", {"-t0", "fov"}, 0, false, false, false, 0, {"fov"}, ""},
        LineCase{"NegativeTimeout",
                 {"-w", "--timeout=-1"},
                 0,
                 false,
                 false,
                 true,
                 10,
                 {},
                 "invalid timeout '-1'"}),
    [](const auto &info) { return std::string(info.param.name); });

// The run's deadline and a wait's own time-out are two options: 0 is no
// deadline, but a wait of 0 seconds is no wait.
TEST(CommandLine, DeadlineAndWaitTimeout) {
  struct Row {
    Strings args;
    // A wait_timeout of 0 is expected both when the option is absent and when its value is
    // refused; only the error tells the two apart.
    double timeout, wait_timeout;
    const char *error;
  };
  for (const Row &r :
       {Row{{"-w", "--wait-timeout", "2.5"}, 10, 2.5, ""},
        Row{{"-t", "3", "-w", "--wait-timeout=60"}, 3, 60, ""}, Row{{"--timeout=0"}, 0, 0, ""},
        Row{{"-w", "--wait-timeout", "0"}, 10, 0, "invalid wait timeout '0'"},
        Row{{"--wait-timeout=x"}, 10, 0, "invalid wait timeout 'x'"},
        Row{{"-t", "-1"}, 10, 0, "invalid timeout '-1'"}}) {
    opticsctl::CommandLine line = opticsctl::parse_command_line(r.args);
    // args[0] labels the row in failure messages, so a row needs at least one argument.
    EXPECT_EQ(line.error ? line.error->message : "", std::string(r.error)) << r.args[0];
    EXPECT_EQ(line.timeout, r.timeout) << r.args[0];
    EXPECT_EQ(line.wait_timeout, r.wait_timeout) << r.args[0];
  }
}

// 4294967295 is 2^32 - 1, the most an unsigned 32-bit unit can hold. Reading it through a signed
// int would lose it; the UnitTooBig case covers a number beyond the range.
TEST(CommandLine, LargestUnitFits) {
  opticsctl::CommandLine line = opticsctl::parse_command_line({"-u4294967295"});
  // Must be an ASSERT: the next line dereferences the optional, which is undefined when it is
  // empty.
  ASSERT_TRUE(line.unit.has_value());
  EXPECT_EQ(*line.unit, 4294967295u);
  EXPECT_FALSE(line.error);
}

// Decimal numbers and nothing else; the message says which fault.
TEST(Arguments, NumbersAreDecimalAndFinite) {
  struct Row {
    const char *text;
    bool ok;
    double value;
  };
  // The C library's strtod accepts hexadecimal, inf, nan and leading blanks, so the refusals here
  // need checks beyond calling such a function. 1e400 and 1e-400 are well-formed decimals that a
  // double cannot hold, one too large and one too small.
  for (const Row &r : {Row{"0.5", true, 0.5},   Row{"-2", true, -2},       Row{"+.25", true, 0.25},
                       Row{"1e-3", true, 1e-3}, Row{"5.", true, 5},        Row{"2E+2", true, 200},
                       Row{"0x10", false, 0},   Row{"0x0.8p0", false, 0},  Row{"inf", false, 0},
                       Row{"nan", false, 0},    Row{"Infinity", false, 0}, Row{"1e-400", false, 0},
                       Row{"1e400", false, 0},  Row{"", false, 0},         Row{".", false, 0},
                       Row{"1e", false, 0},     Row{" 1", false, 0},       Row{"1 ", false, 0},
                       Row{"1,5", false, 0},    Row{"--1", false, 0}}) {
    // No row expects -7, so finding it afterwards shows that a refused text wrote nothing to the
    // result.
    double v = -7;
    optics::Owned<GError> e;
    EXPECT_EQ(opticsctl::parse_number(r.text, "zoom", &v, optics::out(e)), r.ok) << r.text;
    EXPECT_EQ(v, r.ok ? r.value : -7) << r.text;  // untouched on failure
    if (!r.ok) {
      ASSERT_TRUE(e) << r.text;
      // Only the two rows whose size is at fault get the range message; every other refusal is
      // about the form of the text. The word zoom in both is the name passed to parse_number.
      const std::string want = std::string(r.text) == "1e-400" || std::string(r.text) == "1e400"
                                   ? "zoom '" + std::string(r.text) + "' is out of range"
                                   : "invalid zoom '" + std::string(r.text) + "'";
      EXPECT_EQ(e->message, want);
    }
  }
}

TEST(Arguments, SwitchesAndNamesInAnyCase) {
  struct Row {
    const char *text;
    int value;  // -1: refused
  };
  for (const Row &r :
       {Row{"on", 1}, Row{"ON", 1}, Row{"Off", 0}, Row{"off", 0}, Row{"yes", -1}, Row{"true", -1},
        Row{"1", -1}, Row{"no", -1}, Row{"0", -1}, Row{"false", -1}, Row{"", -1}, Row{"on ", -1}}) {
    // gboolean is an int, so it can hold 7, which is neither TRUE nor FALSE and reveals any write
    // made on a refusal.
    gboolean on = 7;
    optics::Owned<GError> e;
    EXPECT_EQ(opticsctl::parse_switch(r.text, &on, optics::out(e)), r.value >= 0) << r.text;
    EXPECT_EQ(on, r.value >= 0 ? r.value : 7) << r.text;
    if (r.value < 0) {
      EXPECT_EQ(e->message, "invalid switch '" + std::string(r.text) + "' (on or off)");
    }
  }
  using opticsctl::Enumeration;
  // The number a name stands for, or -1 when the name is not known. Case is ignored but spelling
  // is not: not-ready with a hyphen is refused, while the list below has not_ready.
  struct NameRow {
    Enumeration e;
    const char *text;
    gint32 value;
  };
  for (const NameRow &r :
       {NameRow{Enumeration::DaynightState, "NIGHT", 1},
        NameRow{Enumeration::DaynightMode, "Auto", 2}, NameRow{Enumeration::TraceMode, "const", 2},
        NameRow{Enumeration::TraceMode, "OFF", 0}, NameRow{Enumeration::TraceMode, "on", -1},
        NameRow{Enumeration::ResetStatus, "error:zoom", 2},
        NameRow{Enumeration::ResetStatus, "not-ready", -1}})
    EXPECT_EQ(opticsctl::value_of(r.e, r.text), r.value) << r.text;
  // The order matters as well as the names: error:zoom stands third here and has the value 2 in
  // the rows above.
  EXPECT_EQ(opticsctl::name_list(Enumeration::ResetStatus),
            "ready, progressing, error:zoom, error:focus, temperature, not_ready, cancelled");
  // Auto is 2 in this enumeration; a number without a name gives a word to print instead of an
  // error.
  EXPECT_EQ(opticsctl::name_of(Enumeration::DaynightMode, 3), "unknown");
}

// The output model: one field per value, skipped and failed in place, errors
// as objects, and the document as json-glib writes it.
TEST(Output, DocumentTextAndDiagnostics) {
  opticsctl::Report r;
  r.unit = 2u;
  r.number("zoom", 0.25);
  r.boolean("focus_moving", false);
  // The document gets the object under the key daynight, while the text gets "day" beside the
  // label "daynight state". The two forms of one field are given separately.
  r.value("daynight", opticsctl::Value::object().set("state", opticsctl::Value::of_string("day")),
          "day", "daynight state");
  optics::Owned<GError> skip(g_error_new_literal(OPTICS_ERROR, 8, "Function not supported"));
  optics::Owned<GError> failed(g_error_new_literal(OPTICS_ERROR, 2, "a \"quoted\"\tline\n"));
  r.skip("magnification", skip.get());
  // The dot does not nest anything: the key stays whole inside "failed" and turns into a blank in
  // the text's label, as an underscore does in focus_moving.
  r.fail("daynight.mode", failed.get());
  r.fail("reset_status", opticsctl::timed_out(2).get());
  // JSON has no way to write NaN, so the document says null where the text says nan.
  r.number("fov", std::nan(""));
  // Plain values keep the order they were added in, while skips and failures are gathered into two
  // objects after them. That is why fov, added last, comes before "skipped".
  EXPECT_EQ(opticsctl::to_json(r.document(), false),
            "{\"unit\":2,\"zoom\":0.25,\"focus_moving\":false,\"daynight\":{\"state\":\"day\"},"
            "\"fov\":null,"
            "\"skipped\":{\"magnification\":{\"domain\":\"liboptics-error-quark\",\"code\":8,"
            "\"message\":\"Function not supported\"}},"
            "\"failed\":{\"daynight.mode\":{\"domain\":\"liboptics-error-quark\",\"code\":2,"
            "\"message\":\"a \\\"quoted\\\"\\tline\\n\"},"
            "\"reset_status\":{\"domain\":\"opticsctl-error-quark\",\"code\":4,"
            "\"message\":\"timed out after 2 s\"}}}");
  // The text keeps the order of the calls and pads labels to the longest one shown: "daynight
  // state:" is 15 characters, so values start after 16. The timed-out reset status has no line
  // here. The error message's own newline is kept, which gives the blank line.
  EXPECT_EQ(r.text(),
            "zoom:           0.25\n"
            "focus moving:   no\n"
            "daynight state: day\n"
            "magnification:  skipped: Function not supported\n"
            "daynight mode:  failed: a \"quoted\"\tline\n\n"
            "fov:            nan\n");
  // A failure in place is said in its place only; what the deadline cost is
  // said once, on stderr, with who did not answer when that is known.
  EXPECT_EQ(r.diagnostics("unused"), "opticsctl: timed out after 2 s; not read: reset status\n");
  // Failures in place give 1 even though the report as a whole has no error set.
  EXPECT_EQ(r.exit_status(), 1);
  // A second time-out does not repeat the sentence; its key joins the "not read" list in the order
  // added.
  r.fail("fov", opticsctl::timed_out(2).get());
  // The document lists these bus names as given, while the diagnostics put a description before
  // each and take the unit from the report.
  r.set_no_answer({"com.vorn.Optics2", "com.vorn.Pixd1.ch2"});
  EXPECT_EQ(r.diagnostics("unused"),
            "opticsctl: timed out after 2 s: no answer from the optics daemon (com.vorn.Optics2) "
            "and the image daemon (com.vorn.Pixd1.ch2) for unit 2; not read: reset status, fov\n");
  EXPECT_NE(opticsctl::to_json(r.document(), false)
                .find(R"(,"no_answer":["com.vorn.Optics2","com.vorn.Pixd1.ch2"]})"),
            std::string::npos);
  // Nothing timed out: nobody to name.
  opticsctl::Report answered;
  // The names are dropped when no field timed out. A unit that was never set is left out too, so
  // the document is an empty object.
  answered.set_no_answer({"com.vorn.Optics2"});
  EXPECT_EQ(opticsctl::to_json(answered.document(), false), "{}");
  EXPECT_EQ(answered.diagnostics(""), "");

  opticsctl::Report refused;
  refused.set_error(optics::Owned<GError>(g_error_new_literal(OPTICS_ERROR, 7, "Invalid")));
  // An error set on the whole report can give 2 or 1: this refusal and the usage error below give
  // 2, the wait error at the end gives 1.
  EXPECT_EQ(refused.exit_status(), 2);
  // The pretty form is laid out as json-glib does it, with a blank on both sides of the colon.
  EXPECT_EQ(opticsctl::to_json(refused.document(), true),
            "{\n  \"error\" : {\n    \"domain\" : \"liboptics-error-quark\",\n"
            "    \"code\" : 7,\n    \"message\" : \"Invalid\"\n  }\n}");
  EXPECT_EQ(refused.diagnostics("hint"), "opticsctl: Invalid\n");  // no hint: not our usage error
  opticsctl::Report usage;
  optics::Owned<GError> u;
  opticsctl::usage(optics::out(u), "bad '%s'", "x");
  usage.set_error(std::move(u));
  // The hint is added only for an error in the usage domain; the refusal above was given one and
  // left it out.
  EXPECT_EQ(usage.diagnostics("Try it."), "opticsctl: bad 'x'\nTry it.\n");
  EXPECT_EQ(usage.exit_status(), 2);
  optics::Owned<GError> w;
  // A command that was accepted but whose wait failed must stay distinguishable from a refused one
  // by its exit status.
  opticsctl::fail(optics::out(w), opticsctl::CTL_ERROR_WAIT, "late");
  opticsctl::Report waited;
  waited.set_error(std::move(w));
  EXPECT_EQ(waited.exit_status(), 1);
}

// The context opticsctl adds to a refused unit index, for every size of device.
TEST(Output, UnitsContext) {
  // There are four wordings: no units, one, two joined by "and", and a range for more. The last
  // index named is the count less one, so 5 units read "0 to 4".
  EXPECT_EQ(opticsctl::units_context(3, 0), "unit 3, but the device has no units");
  EXPECT_EQ(opticsctl::units_context(1, 1), "unit 1, but the device has 1 unit: 0");
  EXPECT_EQ(opticsctl::units_context(2, 2), "unit 2, but the device has 2 units: 0 and 1");
  EXPECT_EQ(opticsctl::units_context(9, 5), "unit 9, but the device has 5 units: 0 to 4");
}

// Doubles that are awkward to write: each comes back from the document,
// through two JSON readers, as the very same double, bit for bit.
TEST(Output, NumbersReadBackBitForBit) {
  // Among these are the smallest subnormal (5e-324), both ends of the normal range, a negative
  // zero, and whole numbers that JSON could easily turn into integers.
  const double awkward[] = {
      0.1,     1.0 / 3, 5e-324,     1e300, -0.0, 3.4, 1e-05, 1e22, 10, -1.5, 0.99999999999999922,
      DBL_MAX, DBL_MIN, 123456.789, 0};
  std::string bits;  // each double's bits in hexadecimal, as Python writes them
  opticsctl::Value list = opticsctl::Value::array();
  for (double v : awkward) {
    list.push(opticsctl::Value::of_number(v));
    guint64 b;
    // Copying the bytes is the defined way to see a double's bits. They are needed because ==
    // treats -0.0 and 0 as equal, while their patterns are 8000000000000000 and 0000000000000000.
    memcpy(&b, &v, sizeof b);
    // Sixteen hexadecimal digits for 64 bits, and the terminating null.
    char hex[17];
    g_snprintf(hex, sizeof hex, "%016" G_GINT64_MODIFIER "x", b);
    bits += std::string(hex) + "\n";
  }
  for (bool pretty : {false, true}) {
    const std::string json = opticsctl::to_json(list, pretty);
    optics_test::TempFile in(json);
    // Python reads 10 as an int but 10.0 as a float, so the assertion fails if a whole number
    // loses its ".0". Packing with '>d' puts the most significant byte first, which matches the
    // order of the %016x digits above.
    optics_test::Ran python = optics_test::run_program({"python3", "-c",
                                                        "import json, struct, sys\n"
                                                        "for x in json.load(open(sys.argv[1])):\n"
                                                        "    assert isinstance(x, float), repr(x)\n"
                                                        "    print(struct.pack('>d', x).hex())\n",
                                                        in.path()},
                                                       "");
    // A failed assertion or a JSON syntax error ends in a traceback on stderr, so this line shows
    // the cause before the outputs are compared.
    EXPECT_EQ(python.err, "") << json;
    EXPECT_EQ(python.out, bits) << json;

    optics::Owned<JsonParser> parser(json_parser_new());
    ASSERT_TRUE(json_parser_load_from_data(parser.get(), json.c_str(), -1, nullptr)) << json;
    // The array belongs to the parser and is not freed here; it is good only while parser lives.
    JsonArray *read = json_node_get_array(json_parser_get_root(parser.get()));
    // Stops before the loop, which would otherwise index past a shorter array.
    ASSERT_EQ(json_array_get_length(read), G_N_ELEMENTS(awkward));
    for (guint i = 0; i < G_N_ELEMENTS(awkward); i++) {
      const double back = json_array_get_double_element(read, i);
      EXPECT_EQ(memcmp(&back, &awkward[i], sizeof back), 0) << json << " at " << i;
    }
  }
  // Fixes the spelling, which reading back cannot: the shortest digits that give the same double
  // (0.99999999999999922 becomes 0.9999999999999992), a signed exponent of at least two digits,
  // and ".0" on whole numbers.
  EXPECT_EQ(opticsctl::to_json(list, false),
            "[0.1,0.3333333333333333,5e-324,1e+300,-0.0,3.4,1e-05,1e+22,10.0,-1.5,"
            "0.9999999999999992,1.7976931348623157e+308,2.2250738585072014e-308,123456.789,0.0]");
  // Text: the same shortest form, without the JSON's ".0".
  for (double v : awkward) {
    const std::string text = opticsctl::number_text(v);
    // g_ascii_strtod takes a point as the decimal mark in any locale; plain strtod could stop at
    // it.
    const double back = g_ascii_strtod(text.c_str(), nullptr);
    EXPECT_EQ(memcmp(&back, &v, sizeof back), 0) << text;
  }
  EXPECT_EQ(opticsctl::number_text(3.4), "3.4");
  EXPECT_EQ(opticsctl::number_text(10), "10");
  EXPECT_EQ(opticsctl::number_text(-0.0), "-0");
  EXPECT_EQ(opticsctl::number_text(1e-05), "1e-05");
  // Numbers in strings, integers, and the other literals pass unchanged.
  opticsctl::Value mixed = opticsctl::Value::object();
  // Number-like text inside a string must come out as it went in, also after an escaped quote and
  // with a backslash just before the closing quote, where a search for the string's end could go
  // wrong.
  mixed.set("s", opticsctl::Value::of_string("3.3999999999999999 \"1e+22.0\" \\"));
  // This is -(2^53 + 1), which no double can hold; a detour through one would print
  // -9007199254740992.
  mixed.set("i", opticsctl::Value::of_integer(-9007199254740993));
  mixed.set("t", opticsctl::Value::of_boolean(true));
  mixed.set("n", opticsctl::Value::of_number(NAN));
  EXPECT_EQ(opticsctl::to_json(mixed, false),
            "{\"s\":\"3.3999999999999999 \\\"1e+22.0\\\" \\\\\",\"i\":-9007199254740993,"
            "\"t\":true,\"n\":null}");
}

// The man page names every command and every option of the table.
TEST(CommandTable, ManPageNamesEveryCommandAndOption) {
  optics::Owned<gchar> man;
  // Must stop on failure, because man would stay null and the std::string below cannot be built
  // from a null pointer.
  ASSERT_TRUE(g_file_get_contents(OPTICS_SOURCE_DIR "/tools/opticsctl.1", optics::out(man), nullptr,
                                  nullptr));
  const std::string page = man.get();
  // The page writes each hyphen as \- for roff, so zoom-stop has to be looked for as zoom\-stop.
  auto roff = [](const std::string &s) {
    std::string out;
    for (char c : s) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
  };
  // The search takes in the whole line, newlines included, so the entry for zoom-speed cannot pass
  // for a missing zoom.
  for (const opticsctl::Command &c : opticsctl::commands())
    EXPECT_NE(page.find("\n.B " + roff(c.name) + "\n"), std::string::npos) << c.name;
  for (const opticsctl::Option &o : opticsctl::options()) {
    EXPECT_NE(page.find(roff(std::string("--") + o.long_name)), std::string::npos) << o.long_name;
    // An option without a short letter holds a null character here and is checked by its long name
    // alone. The pattern wants the short form first in its entry, followed by a comma.
    if (o.short_name) {
      EXPECT_NE(page.find(".BR " + roff(std::string("-") + o.short_name) + " \", \""),
                std::string::npos)
          << o.short_name;
    }
  }
  // The schema's domains are the ones the program uses.
  EXPECT_NE(page.find(roff("opticsctl-usage-error-quark")), std::string::npos);
  EXPECT_NE(page.find(roff("opticsctl-error-quark")), std::string::npos);
}

// Each command's help lists exactly the options it takes.
TEST(CommandTable, CommandHelpListsItsOwnOptions) {
  for (const opticsctl::Command &c : opticsctl::commands()) {
    const std::string help = opticsctl::command_help(c);
    for (const opticsctl::Option &o : opticsctl::options()) {
      // An option belongs in a command's help if it applies everywhere, if it concerns waiting and
      // the command has a wait form, or if it concerns watching and the command watches. Comparing
      // with takes catches an option too many as well as one missing.
      bool takes = o.scope == opticsctl::OptionScope::Everywhere ||
                   (o.scope == opticsctl::OptionScope::Wait && !c.wait_form.empty()) ||
                   (o.scope == opticsctl::OptionScope::Watch && c.watches);
      EXPECT_EQ(help.find(std::string("--") + o.long_name) != std::string::npos, takes)
          << c.name << " --" << o.long_name;
    }
  }
}

// The completion script in bash: what it offers after a few lines.
TEST(Completion, BashOffersCommandsOptionsNamesAndSwitches) {
  struct Row {
    const char *line;  // the words typed; the last one is being completed
    const char *offered;
  };
  // A blank at the end means that a new, empty word is being completed. An empty offer is expected
  // where a free value is due, as after --unit or zoom set. An option's value is not taken for a
  // word: in "watch -i 0.5 zoom f" the 0.5 belongs to -i, and watch then offers field names with
  // underscores, not the hyphenated commands.
  const Row rows[] = {
      {"opticsctl zo", "zoom zoom-speed zoom-stop"},
      {"opticsctl -u 1 fo", "focus focus-window focus-search focus-stop focus-moving fov"},
      {"opticsctl --unit=1 daynight ", "state mode controllable"},
      {"opticsctl daynight state ", "day night"},
      {"opticsctl -j daynight mode ", "on off auto"},
      {"opticsctl trace-mode ", "off max const"},
      {"opticsctl fbc ", "on off"},
      {"opticsctl autofocus ", "on off status"},
      {"opticsctl reset-positions 1 ", "1 2 3 4 all"},
      {"opticsctl zoom --", "--unit --json --json=pretty --timeout --debug --help --wait --wait-timeout"},
      {"opticsctl fov --", "--unit --json --json=pretty --timeout --debug --help"},
      {"opticsctl --v", "--version"},
      {"opticsctl --unit ", ""},
      {"opticsctl zoom set ", ""},
      {"opticsctl --completion ", "bash zsh"},
      {"opticsctl watch --", "--unit --json --json=pretty --timeout --debug --help --interval --count"},
      {"opticsctl watch -i 0.5 zoom f", "focus focus_window focus_moving fov"},
      {"opticsctl watch --count ", ""},
      {"opticsctl help dio", "dioptre"},
      {"opticsctl help dioptre ", ""},
  };
  for (const Row &r : rows) {
    // Sets up by hand what bash passes to a completion function. Bash breaks words at '=', so
    // --unit=1 is split into three. read drops a trailing blank, so the empty last word is added
    // back. COMP_CWORD counts from 0: "opticsctl zo" has two words and gives 1. Status 3 means
    // that sourcing the file registered no completion.
    const std::string script = std::string("source '") + OPTICSCTL_COMPLETION_FILE +
                               "'\n"
                               "complete -p opticsctl >/dev/null || exit 3\n"
                               "line=$1\n"
                               "COMP_LINE=$line; COMP_POINT=${#line}\n"
                               "read -ra COMP_WORDS <<<\"${line//=/ = }\"\n"
                               "[[ $line == *' ' ]] && COMP_WORDS+=('')\n"
                               "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                               "_opticsctl\n"
                               "echo -n \"${COMPREPLY[*]}\"\n";
    // After bash -c and the script, the next argument becomes $0, so a placeholder is needed for
    // r.line to arrive as $1.
    optics_test::Ran ran = optics_test::run_program({"bash", "-c", script, "bash", r.line}, "");
    EXPECT_EQ(ran.status, 0) << r.line << ran.err;
    EXPECT_EQ(ran.out, r.offered) << r.line;
  }
}

// The zsh completion: compinit finds it in fpath by its #compdef line, and it
// offers what bash's offers. Completion's builtins work only inside a
// completion widget, so stand-ins print what is offered, matched as zsh
// matches: by the word's beginning.
TEST(Completion, ZshLoadsItAndOffersTheSameWords) {
  struct Row {
    const char *line;  // the words typed; the last one is being completed
    const char *offered;
  };
  const Row rows[] = {
      {"opticsctl zo", "zoom zoom-speed zoom-stop"},
      {"opticsctl --unit=1 daynight ", "state mode controllable"},
      {"opticsctl -u 1 daynight state ", "day night"},
      {"opticsctl -j daynight mode ", "on off auto"},
      {"opticsctl reset-positions 1 ", "1 2 3 4 all"},
      {"opticsctl zoom --", "--unit --json --json=pretty --timeout --debug --help --wait --wait-timeout"},
      {"opticsctl --v", "--version"},
      {"opticsctl watch -c 2 zoom f", "focus focus_window focus_moving fov"},
      {"opticsctl watch --interval ", ""},
      {"opticsctl --completion ", "bash zsh"},
      {"opticsctl help dio", "dioptre"},
      {"opticsctl help dioptre ", ""},
  };
  // fpath takes directories, not files, so compinit is pointed at the one that holds the
  // completion file.
  const optics::Owned<gchar> dir(g_path_get_dirname(OPTICSCTL_ZSH_COMPLETION_FILE));
  for (const Row &r : rows) {
    const std::string script =
        "fpath=('" + std::string(dir.get()) +
        "' $fpath)\n"
        "autoload -Uz compinit && compinit -u -D\n"
        "[[ $_comps[opticsctl] == _opticsctl ]] || exit 3\n"
        "offer() { print -rn -- ${(M)@:#${PREFIX}*} }\n"
        "compadd() { while [[ $1 == -* && $1 != -- ]]; do shift; done; shift; offer \"$@\" }\n"
        "_describe() { local -a list=(\"${(@P)${@[-1]}}\"); offer \"${list[@]%%:*}\" }\n"
        "words=(${(z)1}); [[ $1 == *' ' ]] && words+=('')\n"
        "CURRENT=${#words}; PREFIX=${words[CURRENT]}\n"
        "_opticsctl || :  # 1 is zsh's no match\n";
    // -f keeps the user's own startup files out of the result.
    optics_test::Ran ran = optics_test::run_program({"zsh", "-f", "-c", script, "zsh", r.line}, "");
    EXPECT_EQ(ran.status, 0) << r.line << ran.err;
    // Needed beside the status, because the script ends in "|| :" and so hides a failing
    // _opticsctl; its complaint on stderr is what gives it away.
    EXPECT_EQ(ran.err, "") << r.line;
    EXPECT_EQ(ran.out, r.offered) << r.line;
  }
}

}  // namespace
