// SPDX-License-Identifier: LGPL-2.1-or-later
// The four enumerations: conversions between values and wire names, and
// their lazy registration with GLib's type system.
#include <gtest/gtest.h>

#include <string>

#include "enum_names.h"
#include "glib_owners.h"
#include "optics_lowlevel.h"

// Tells optics::Owned how to release a GEnumClass, which the registration test below needs for the
// class reference it takes.
OPTICS_OWNED_RELEASE(GEnumClass, g_type_class_unref)

namespace {

TEST(EnumUtils, ConversionsBothWays) {
  struct ToName {
    const char *fn;
    // Taking a plain gint32 lets one pointer type serve the three converters, and lets the rows
    // pass numbers outside the enumerations.
    const gchar *(*convert)(gint32);
    gint32 value;
    const char *want;  // nullptr: not a value of the enumeration
  } to_name[] = {
      {"daynight_state", enum_utils_daynight_state_to_string, 0, "day"},
      {"daynight_state", enum_utils_daynight_state_to_string, 1, "night"},
      {"daynight_state", enum_utils_daynight_state_to_string, 2, nullptr},
      {"daynight_state", enum_utils_daynight_state_to_string, -1, nullptr},
      {"daynight_mode", enum_utils_daynight_mode_to_string, 0, "on"},
      {"daynight_mode", enum_utils_daynight_mode_to_string, 1, "off"},
      {"daynight_mode", enum_utils_daynight_mode_to_string, 2, "auto"},
      {"daynight_mode", enum_utils_daynight_mode_to_string, 3, nullptr},
      {"trace_mode", enum_utils_trace_mode_to_string, 0, "off"},
      {"trace_mode", enum_utils_trace_mode_to_string, 1, "max"},
      {"trace_mode", enum_utils_trace_mode_to_string, 2, "const"},
      {"trace_mode", enum_utils_trace_mode_to_string, 3, nullptr},
      {"trace_mode", enum_utils_trace_mode_to_string, -1, nullptr},
  };
  for (const auto &r : to_name) {
    // Adds the converter and value to any failure in this pass, since the expectations below do
    // not name them.
    SCOPED_TRACE(std::string(r.fn) + " " + std::to_string(r.value));
    const gchar *name = r.convert(r.value);
    // A null pointer cannot be streamed or compared as text, so rows for unknown values check the
    // pointer itself.
    if (r.want == nullptr) {
      EXPECT_EQ(name, nullptr);
    } else {
      EXPECT_STREQ(name, r.want);
      // This compares addresses, not text: a second conversion must return the very same string.
      EXPECT_EQ(r.convert(r.value), name);  // the table's own string, every time
    }
  }

  struct FromName {
    const char *fn;
    gint32 (*convert)(const gchar *);
    const char *text;
    // -1 covers an unknown text and a null one alike. Matching is exact, so "Night" and "auto "
    // with a trailing space both miss, and so does "const", which is a name in another
    // enumeration.
    gint32 want;
  } from_name[] = {
      {"daynight_state", enum_utils_string_to_daynight_state, "day", 0},
      {"daynight_state", enum_utils_string_to_daynight_state, "night", 1},
      {"daynight_state", enum_utils_string_to_daynight_state, "Night", -1},
      {"daynight_state", enum_utils_string_to_daynight_state, nullptr, -1},
      {"daynight_mode", enum_utils_string_to_daynight_mode, "on", 0},
      {"daynight_mode", enum_utils_string_to_daynight_mode, "off", 1},
      {"daynight_mode", enum_utils_string_to_daynight_mode, "auto", 2},
      {"daynight_mode", enum_utils_string_to_daynight_mode, "Auto", -1},
      {"daynight_mode", enum_utils_string_to_daynight_mode, "auto ", -1},
      {"daynight_mode", enum_utils_string_to_daynight_mode, "", -1},
      {"daynight_mode", enum_utils_string_to_daynight_mode, "const", -1},
      {"daynight_mode", enum_utils_string_to_daynight_mode, nullptr, -1},
      {"reset_status", enum_utils_string_to_reset_status, "ready", 0},
      {"reset_status", enum_utils_string_to_reset_status, "progressing", 1},
      {"reset_status", enum_utils_string_to_reset_status, "error:zoom", 2},
      {"reset_status", enum_utils_string_to_reset_status, "error:focus", 3},
      {"reset_status", enum_utils_string_to_reset_status, "temperature", 4},
      {"reset_status", enum_utils_string_to_reset_status, "not_ready", 5},
      {"reset_status", enum_utils_string_to_reset_status, "cancelled", 6},
      {"reset_status", enum_utils_string_to_reset_status, "not-ready", -1},
      {"reset_status", enum_utils_string_to_reset_status, "day", -1},
      {"reset_status", enum_utils_string_to_reset_status, nullptr, -1},
  };
  for (const auto &r : from_name)
    EXPECT_EQ(r.convert(r.text), r.want) << r.fn << " \"" << (r.text ? r.text : "(null)") << "\"";

  // The rows sit at the edges of each range: the last value, the one after it, and -1 for the two
  // mode checks.
  struct Validity {
    const char *fn;
    gboolean (*check)(gint32);
    gint32 value;
    gboolean want;
  } validity[] = {
      {"daynight_state", enum_utils_is_valid_daynight_state, 0, TRUE},
      {"daynight_state", enum_utils_is_valid_daynight_state, 1, TRUE},
      {"daynight_state", enum_utils_is_valid_daynight_state, 2, FALSE},
      {"daynight_mode", enum_utils_is_valid_daynight_mode, 0, TRUE},
      {"daynight_mode", enum_utils_is_valid_daynight_mode, 2, TRUE},
      {"daynight_mode", enum_utils_is_valid_daynight_mode, 3, FALSE},
      {"daynight_mode", enum_utils_is_valid_daynight_mode, -1, FALSE},
      {"trace_mode", enum_utils_is_valid_trace_mode, 2, TRUE},
      {"trace_mode", enum_utils_is_valid_trace_mode, 3, FALSE},
      {"trace_mode", enum_utils_is_valid_trace_mode, -1, FALSE},
  };
  for (const auto &r : validity) EXPECT_EQ(r.check(r.value), r.want) << r.fn << " " << r.value;

  // "off" is a name in two enumerations; each lookup stays within its own.
  EXPECT_EQ(enum_utils_string_to_daynight_mode(enum_utils_trace_mode_to_string(0)), 1);
}

// GLib keeps a static type until the process ends, so this test needs a process in which no
// conversion has run yet. After ConversionsBothWays in the same process, the first check for an
// empty list would fail.
TEST(EnumUtils, FirstConversionRegistersThatTypeAndNoOther) {
  // The result of registered() follows the order of this array and not the order of registration:
  // DaynightModes is registered third below but is printed ahead of the two before it.
  const char *names[] = {"DaynightStates", "DaynightModes", "ZoomTraceModes", "ResetStatuses"};
  // g_type_from_name returns 0 for an unknown name and registers nothing itself, so looking does
  // not disturb what is being measured.
  auto registered = [&] {
    std::string out;
    for (const char *n : names)
      if (g_type_from_name(n) != 0) out += std::string(out.empty() ? "" : " ") + n;
    return out;
  };
  EXPECT_EQ(registered(), "");
  // A NULL text is refused before any registration.
  EXPECT_EQ(enum_utils_string_to_reset_status(nullptr), -1);
  EXPECT_EQ(enum_utils_string_to_daynight_state(nullptr), -1);
  EXPECT_EQ(enum_utils_string_to_daynight_mode(nullptr), -1);
  EXPECT_EQ(registered(), "");

  // A validity check is enough to register its type, with no name lookup involved.
  EXPECT_TRUE(enum_utils_is_valid_trace_mode(1));
  EXPECT_EQ(registered(), "ZoomTraceModes");
  EXPECT_EQ(enum_utils_string_to_reset_status("cancelled"), 6);
  EXPECT_EQ(registered(), "ZoomTraceModes ResetStatuses");
  EXPECT_EQ(enum_utils_daynight_mode_to_string(5), nullptr);  // a miss registers too
  EXPECT_EQ(registered(), "DaynightModes ZoomTraceModes ResetStatuses");
  EXPECT_TRUE(enum_utils_is_valid_daynight_state(0));
  EXPECT_EQ(registered(), "DaynightStates DaynightModes ZoomTraceModes ResetStatuses");

  // Registered as enumerations, with the value names the daemon uses.
  GType type = g_type_from_name("ResetStatuses");
  EXPECT_TRUE(G_TYPE_IS_ENUM(type));
  // Values can be read only from a class, and g_type_class_ref creates it if needed and hands back
  // a reference. The owner drops that reference when the test ends.
  optics::Owned<GEnumClass> owner(static_cast<GEnumClass *>(g_type_class_ref(type)));
  GEnumClass *klass = owner.get();
  // The count leaves out the entry that terminates the table, so 7 matches the values 0 to 6.
  EXPECT_EQ(klass->n_values, 7u);
  EXPECT_STREQ(g_enum_get_value(klass, 2)->value_name, "error:zoom");
  // No nick is set, so the wire text has to be looked up through value_name.
  EXPECT_EQ(g_enum_get_value(klass, 2)->value_nick, nullptr);
}

// The names the simulator and opticsctl use come from the classes the
// library registered, found by type, and read by value, gaps and all.
TEST(EnumNames, ReadTheLibrarysRegisteredClasses) {
  // The getters must run ahead of the lookups by name: in a fresh process those find a type only
  // after something has registered it.
  const GType types[] = {optics_names::daynight_state_type(), optics_names::daynight_mode_type(),
                         optics_names::trace_mode_type(), optics_names::reset_status_type()};
  EXPECT_EQ(types[0], g_type_from_name("DaynightStates"));
  EXPECT_EQ(types[1], g_type_from_name("DaynightModes"));
  EXPECT_EQ(types[2], g_type_from_name("ZoomTraceModes"));
  EXPECT_EQ(types[3], g_type_from_name("ResetStatuses"));
  // The names are expected in value order, from 0 for "ready" to 6 for "cancelled".
  EXPECT_EQ(optics_names::reset_status_names(),
            (std::vector<std::string>{"ready", "progressing", "error:zoom", "error:focus",
                                      "temperature", "not_ready", "cancelled"}));
  EXPECT_EQ(optics_names::trace_mode_names(), (std::vector<std::string>{"off", "max", "const"}));
  EXPECT_EQ(optics_names::reset_status_name(OPTICS_RESET_STATUS_CANCELLED), "cancelled");
  // The library's own strings, not copies of them.
  EXPECT_EQ(optics_names::name_of(optics_names::daynight_mode_type(), OPTICS_DAYNIGHT_MODE_AUTO),
            enum_utils_daynight_mode_to_string(OPTICS_DAYNIGHT_MODE_AUTO));
  // 2 lies one past "night". This accessor throws for it, where name_of returns a null pointer for
  // a value it does not know.
  EXPECT_THROW(optics_names::daynight_state_name(static_cast<OpticsDaynightState>(2)),
               std::out_of_range);

  // An enumeration with a gap and out of order: every value is named, none is invented.
  static const GEnumValue gapped[] = {
      {5, "five", nullptr}, {0, "zero", nullptr}, {2, "two", nullptr}, {0, nullptr, nullptr}};
  // GLib keeps a pointer to the table instead of copying it, hence the static array. The type name
  // also has to be unused in this process, and the entry with a null name ends the table.
  const GType type = g_enum_register_static("OpticsTestGapped", gapped);
  // The table lists 5, 0, 2 and the result is sorted by value to 0, 2, 5. The missing 1, 3 and 4
  // leave no placeholder behind.
  EXPECT_EQ(optics_names::names_of(type), (std::vector<std::string>{"zero", "two", "five"}));
  EXPECT_STREQ(optics_names::name_of(type, 5), "five");
  // 1 falls in a gap. Treating the value as a position in the table would return "zero" here, so
  // the lookup has to go by value.
  EXPECT_EQ(optics_names::name_of(type, 1), nullptr);
  EXPECT_EQ(optics_names::name_of(type, 3), nullptr);
  EXPECT_EQ(optics_names::value_of(type, "two"), 2);
  // Unknown and null texts both give -1, the same answer the library's own conversions give.
  EXPECT_EQ(optics_names::value_of(type, "one"), -1);
  EXPECT_EQ(optics_names::value_of(type, nullptr), -1);
}

}  // namespace
