// SPDX-License-Identifier: LGPL-2.1-or-later
// optics-sim's device files: what a good one describes, what a bad one is told.
#include "device_config.h"

#include <gtest/gtest.h>

#include <string>

#include "programs.h"

using optics_sim::Device;
using optics_sim::device_config_text;
using optics_sim::FocusKind;
using optics_sim::load_device_config;
using optics_sim::parse_device_config;
using optics_sim::Unit;

namespace {

TEST(DeviceConfig, GoodFileGivesTheDescribedDevice) {
  // Units are placed by the number in their header, not by position, so [Unit 1] may come first.
  // Comment lines, blank lines and blanks around a key or its "=" are skipped, as the
  // MaxMagnification line shows.
  const std::string text =
      "# two units, the second first\n"
      "[Unit 1]\n"
      "ZoomControllable=false\n"
      "FocusMode=installation\n"
      "DayNightControllable=false\n"
      "FBCSupported=false\n"
      "FieldOfView=90;50.5;90;50.5\n"
      "\n"
      "[Unit 0]\n"
      "  MaxMagnification = 32\n"
      "Magnification=4\n"
      "ZoomSpeed=0.25\n"
      "FocusControllable=true\n"
      "FocusMode=continuous\n"
      "Focus=0.75\n"
      "FocusWindow=0.1;0.2;0.3;0.4\n"
      "Autofocus=true\n"
      "MarginDioptres=-2;7.5\n"
      "FBCMaxMagnification=64\n"
      "DayNightState=night\n"
      "DayNightMode=auto\n"
      "LightLevel=0.2\n"
      "ResetStatus=error:zoom\n"
      "DriverStatus=65536\n"
      "ImageDaemon=true\n";
  Device d;
  std::string message;
  ASSERT_TRUE(parse_device_config(text, "test.conf", &d, &message)) << message;
  ASSERT_EQ(d.units.size(), 2u);
  const auto &u0 = d.units[0];
  EXPECT_TRUE(u0.zoom_controllable);
  EXPECT_EQ(u0.max_magnification, 32.0);
  EXPECT_EQ(u0.magnification, 4.0);
  EXPECT_EQ(u0.target_magnification, 4.0);  // at rest where it starts
  EXPECT_EQ(u0.zoom_speed, 0.25);
  EXPECT_EQ(u0.focus, FocusKind::Continuous);
  EXPECT_EQ(u0.focus_position, 0.75);
  EXPECT_EQ(u0.target_focus, 0.75);
  // The extra parentheses keep the macro from splitting the initializer at its commas. Exact
  // comparison holds for 0.1 because parser and compiler have to round the same decimal to the
  // same double.
  EXPECT_EQ(u0.focus_window, (std::array<double, 4>{0.1, 0.2, 0.3, 0.4}));
  EXPECT_TRUE(u0.autofocus_enabled);
  EXPECT_EQ(u0.min_margin_dioptre, -2.0);
  EXPECT_EQ(u0.max_margin_dioptre, 7.5);
  EXPECT_EQ(u0.fbc_max_magnification, 64.0);
  EXPECT_EQ(u0.daynight_state, "night");
  EXPECT_EQ(u0.daynight_mode, "auto");
  EXPECT_EQ(u0.light_level, 0.2);
  EXPECT_EQ(u0.reset_status, "error:zoom");
  EXPECT_EQ(u0.driver_status, 65536);
  EXPECT_TRUE(u0.has_pixd);
  const auto &u1 = d.units[1];
  EXPECT_FALSE(u1.zoom_controllable);
  EXPECT_EQ(u1.focus, FocusKind::Installation);
  EXPECT_FALSE(u1.daynight_controllable);
  EXPECT_FALSE(u1.fbc_supported);
  EXPECT_EQ(u1.fov, (std::array<double, 4>{90, 50.5, 90, 50.5}));
  // What the file leaves out keeps the defaults.
  EXPECT_EQ(u1.max_magnification, optics_sim::Unit().max_magnification);
  EXPECT_EQ(u1.daynight_mode, "on");
}

TEST(DeviceConfig, WrittenDeviceReadsBackTheSame) {
  Device standard = Device::standard(3);
  standard.units[2].focus = FocusKind::None;
  standard.units[2].has_pixd = false;
  standard.units[0].zoom_speed = 0.1;  // not exactly representable
  standard.units[0].fov = {61.3, 34.1, 6.2, 3.5};
  const std::string text = device_config_text(standard);
  Device back;
  std::string message;
  ASSERT_TRUE(parse_device_config(text, "written", &back, &message)) << message;
  // Equal texts alone would miss a field that the writer leaves out, since both would lack it; the
  // direct checks below catch that for the fields they read. They also show that 0.1 is written
  // with enough digits to give back the same double.
  EXPECT_EQ(device_config_text(back), text);
  EXPECT_EQ(back.units[0].zoom_speed, 0.1);
  EXPECT_EQ(back.units[2].focus, FocusKind::None);
  EXPECT_FALSE(back.units[2].has_pixd);
  EXPECT_EQ(back.units[1].max_magnification, 1.0);

  // A bare group is a default unit.
  ASSERT_TRUE(parse_device_config("[Unit 0]\n", "bare", &back, &message)) << message;
  // The device held three units until this parse, so matching a one-unit device also shows that
  // parsing replaces the old contents and doesn't add to them.
  EXPECT_EQ(device_config_text(back), device_config_text(Device::with_units(1)));
}

// A device without units is one a discovery must cope with: no group at all,
// and what is written for it reads back as it.
TEST(DeviceConfig, NoGroupIsADeviceWithoutUnits) {
  // It starts with two units so that an empty list afterwards can only come from the parse. It is
  // refilled before the second parse for the same reason.
  Device d = Device::standard(2);
  std::string message;
  ASSERT_TRUE(parse_device_config("# nothing\n", "dev.conf", &d, &message)) << message;
  EXPECT_TRUE(d.units.empty());
  const std::string text = device_config_text(Device::standard(0));
  EXPECT_EQ(text.find("[Unit"), std::string::npos) << text;
  d = Device::standard(2);
  ASSERT_TRUE(parse_device_config(text, "written", &d, &message)) << message;
  EXPECT_TRUE(d.units.empty());
  EXPECT_EQ(device_config_text(d), text);
}

// The names of the day/night states and modes and of the reset statuses are
// the library's: every one of them is accepted, and the refusal lists them.
TEST(DeviceConfig, EnumerationNamesAreTheLibrarys) {
  // Pairs a key with the library's own value-to-name function and, through a pointer to member,
  // the Unit field it sets, so one loop covers both enumerations.
  struct Key {
    const char *key;
    const gchar *(*name)(gint32);
    std::string Unit::*field;
  };
  for (const Key &k : {Key{"DayNightState", enum_utils_daynight_state_to_string,
                           &optics_sim::Unit::daynight_state},
                       Key{"DayNightMode", enum_utils_daynight_mode_to_string,
                           &optics_sim::Unit::daynight_mode}}) {
    std::string all;
    // Runs from 0 until the library returns null for a value without a name, so a name added there
    // is tried here with no edit. It relies on the values having no gap. For DayNightState it
    // yields day and night, and the joined list becomes "day, night", which the refusal has to
    // print.
    for (gint32 v = 0; const gchar *name = k.name(v); v++) {
      Device d;
      std::string message;
      ASSERT_TRUE(parse_device_config(std::string("[Unit 0]\n") + k.key + "=" + name + "\n",
                                      "dev.conf", &d, &message))
          << message;
      EXPECT_EQ(d.units[0].*k.field, name);
      all += std::string(all.empty() ? "" : ", ") + name;
    }
    Device d;
    std::string message;
    EXPECT_FALSE(
        parse_device_config(std::string("[Unit 0]\n") + k.key + "=x\n", "dev.conf", &d, &message));
    EXPECT_EQ(message,
              std::string("dev.conf:2: invalid ") + k.key + " 'x': expected one of " + all);
  }
  // The reset statuses, every one the library converts and in its order.
  const char *statuses[] = {"ready",       "progressing", "error:zoom", "error:focus",
                            "temperature", "not_ready",   "cancelled"};
  for (gint32 v = 0; v < gint32(G_N_ELEMENTS(statuses)); v++) {
    // The list is written out here, so each entry is tied to the library by its position:
    // "error:zoom" at 2 must convert to 2. This catches a renamed or reordered status before the
    // parser is asked.
    ASSERT_EQ(enum_utils_string_to_reset_status(statuses[v]), v);
    Device d;
    std::string message;
    ASSERT_TRUE(parse_device_config(std::string("[Unit 0]\nResetStatus=") + statuses[v] + "\n",
                                    "dev.conf", &d, &message))
        << message;
    EXPECT_EQ(d.units[0].reset_status, statuses[v]);
  }
  Device d;
  std::string message;
  // A hyphen in place of the underscore is enough for a refusal; the name has to match exactly and
  // isn't normalised.
  EXPECT_FALSE(parse_device_config("[Unit 0]\nResetStatus=not-ready\n", "dev.conf", &d, &message));
  EXPECT_EQ(message,
            "dev.conf:2: invalid ResetStatus 'not-ready': expected one of ready, progressing, "
            "error:zoom, error:focus, temperature, not_ready, cancelled");
}

// The text is the whole file and the message the whole refusal, compared character for character,
// so rewording a message in the parser means changing its row.
struct BadFile {
  const char *name;
  const char *text;
  const char *message;
};

void PrintTo(const BadFile &c, std::ostream *os) { *os << c.name; }

class DeviceConfigBadTest : public ::testing::TestWithParam<BadFile> {};

TEST_P(DeviceConfigBadTest, NamesTheLineAndLeavesTheDevice) {
  // The device starts with three units so that damage would show. Rows such as UnknownKey hold a
  // good line before the bad one, so a parser that wrote into the device as it read would fail the
  // last check; the result may be stored only after the whole file has passed.
  Device d = Device::standard(3);
  const std::string before = device_config_text(d);
  std::string message;
  EXPECT_FALSE(parse_device_config(GetParam().text, "dev.conf", &d, &message));
  EXPECT_EQ(message, GetParam().message);
  EXPECT_EQ(device_config_text(d), before);
}

const BadFile kBadFiles[] = {
    {"NotAPair", "[Unit 0]\nZoomControllable\n",
     "dev.conf:2: not a group header, a KEY=VALUE line or a comment: ZoomControllable"},
    {"OpenGroup", "[Unit 0\n", "dev.conf:1: a group header is a name in brackets, like [Unit 0]"},
    {"KeyFirst", "# c\nZoomSpeed=1\n[Unit 0]\n",
     "dev.conf:2: key ZoomSpeed before the first group"},
    {"NoKey", "[Unit 0]\n=1\n", "dev.conf:2: a line with a value but no key"},
    {"UnknownKey", "[Unit 0]\nZoomSpeed=1\nZomSpeed=1\n",
     "dev.conf:3: unknown key ZomSpeed in [Unit 0]"},
    {"LocalisedKey", "[Unit 0]\nFocusMode[de]=none\n",
     "dev.conf:2: unknown key FocusMode[de] in [Unit 0]"},
    {"UnknownGroup", "[Unit 0]\n\n[Camera]\n",
     "dev.conf:3: unknown group [Camera]; units are [Unit 0], [Unit 1], ..."},
    {"LeadingZero", "[Unit 00]\n",
     "dev.conf:1: unknown group [Unit 00]; units are [Unit 0], [Unit 1], ..."},
    {"Gap", "[Unit 0]\n[Unit 3]\n[Unit 1]\n",
     "dev.conf:2: [Unit 3] given without [Unit 2]; units are numbered from 0 without gaps"},
    {"GroupTwice", "[Unit 0]\n[Unit 1]\n[Unit 0]\n",
     "dev.conf:3: group [Unit 0] given twice, first on line 1"},
    {"KeyTwice", "[Unit 0]\nFocus=0.1\n#\nFocus=0.2\n",
     "dev.conf:4: key Focus given twice in [Unit 0], first on line 2"},
    {"NotABoolean", "[Unit 0]\nFBCSupported=maybe\n",
     "dev.conf:2: invalid FBCSupported 'maybe': expected true or false"},
    {"NotANumber", "[Unit 0]\nZoomSpeed=fast\n",
     "dev.conf:2: invalid ZoomSpeed 'fast': expected a number from 0 to 1"},
    {"NumberAbove", "[Unit 0]\nZoomSpeed=1.5\n",
     "dev.conf:2: invalid ZoomSpeed '1.5': expected a number from 0 to 1"},
    {"NumberNaN", "[Unit 0]\nMaxMagnification=nan\n",
     "dev.conf:2: invalid MaxMagnification 'nan': expected a number from 1 to 1000"},
    {"Dioptre", "[Unit 0]\nDioptre=-1000.5\n",
     "dev.conf:2: invalid Dioptre '-1000.5': expected a number from -1000 to 1000"},
    {"ShortList", "[Unit 0]\nFieldOfView=60;34;6\n",
     "dev.conf:2: invalid FieldOfView '60;34;6': expected 4 numbers from 0 to 360, separated by "
     "';'"},
    {"ListEntry", "[Unit 0]\nFieldOfView=60;34;6;400\n",
     "dev.conf:2: invalid FieldOfView '60;34;6;400': expected 4 numbers from 0 to 360, separated "
     "by ';'"},
    {"UnknownName", "[Unit 1]\n[Unit 0]\nFocusMode=auto\n",
     "dev.conf:3: invalid FocusMode 'auto': expected one of continuous, installation, none, both"},
    {"NameCase", "[Unit 0]\nDayNightState=Night\n",
     "dev.conf:2: invalid DayNightState 'Night': expected one of day, night"},
    {"Integer", "[Unit 0]\nDriverStatus=65537\n",
     "dev.conf:2: invalid DriverStatus '65537': expected a whole number from 0 to 65536"},
    {"IntegerFraction", "[Unit 0]\nDriverStatus=1.5\n",
     "dev.conf:2: invalid DriverStatus '1.5': expected a whole number from 0 to 65536"},
    {"AboveMaximum", "[Unit 0]\nMagnification=12\nMaxMagnification=10\n",
     "dev.conf:2: Magnification 12 is above the maximum 10"},
    {"AboveFbcMaximum", "[Unit 0]\nFBCEnabled=true\nMagnification=25\n",
     "dev.conf:3: Magnification 25 is above the maximum 20"},
    {"WindowOutside", "[Unit 0]\nFocusWindow=0.5;0;0.6;1\n",
     "dev.conf:2: the focus window reaches outside the image"},
    {"MarginOrder", "[Unit 0]\nMarginDioptres=5;-3\n",
     "dev.conf:2: the minimum margin dioptre is above the maximum"},
};

// The names become test name suffixes, so a new row needs a unique one made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Files, DeviceConfigBadTest, ::testing::ValuesIn(kBadFiles),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DeviceConfig, UnreadableFileIsNamed) {
  Device d;
  std::string message;
  // Only the path is looked for, as the rest of the text may depend on the system.
  EXPECT_FALSE(load_device_config("/nonexistent/dev.conf", &d, &message));
  EXPECT_NE(message.find("/nonexistent/dev.conf"), std::string::npos) << message;
}

TEST(DeviceConfig, ShippedDefaultFileIsTheBuiltInDevice) {
  Device d;
  std::string message;
  ASSERT_TRUE(load_device_config(OPTICS_SOURCE_DIR "/sim/default-device.conf", &d, &message))
      << message;
  // The shipped file and Device::standard(2) describe the same device in two places; changing one
  // without the other fails here. Comparing the written text ignores the file's comments and
  // layout.
  EXPECT_EQ(device_config_text(d), device_config_text(Device::standard(2)));
}

}  // namespace
