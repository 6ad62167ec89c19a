// SPDX-License-Identifier: LGPL-2.1-or-later
// The error domain, the validators, the gates and the programming-error assertions.
#include <cmath>

#include "bus_fixture.h"
#include "glib_owners.h"
#include "members.h"

using namespace optics_test;
using optics_sim::Answer;
using optics_sim::Device;
using optics_sim::FocusKind;
using optics_sim::Match;

namespace {

// The raw codes 4, 7 and 9 tie the numeric values to the enum: 4 must come back as
// OPTICS_ERROR_RESET_POSITIONS. A detailed error reads as the base message, a colon and a space,
// then the detail.
TEST(ErrorDomain, PlainAndDetailedMessages) {
  ErrorSlot error;
  set_optics_error(&error, 4);
  EXPECT_TRUE(IsOpticsError(error.get(), OPTICS_ERROR_RESET_POSITIONS, "Failed to reset positions"));
  error.clear();
  set_detailed_optics_error(&error, 7, "Invalid optics index");
  EXPECT_TRUE(IsOpticsError(error.get(), OPTICS_ERROR_INVALID_PARAMETER, "Invalid parameter value: Invalid optics index"));
  EXPECT_EQ(error.get()->domain, OPTICS_ERROR);
  error.clear();
  // The percent signs must come out unchanged, so the detail is plain text and not a format. Used
  // as a format, %s and %d would read arguments that nobody passed.
  set_detailed_optics_error(&error, 9, "%s %d 100%");
  EXPECT_TRUE(IsOpticsError(error.get(), OPTICS_ERROR_UNEXPECTED_RETURN, "Unexpected DBus return value: %s %d 100%"));
  error.clear();
}

// Messages are compared in full, so rewording a base text in the library means changing its row
// here as well.
TEST(ErrorDomain, EveryCodeHasItsBaseMessage) {
  const struct {
    OpticsError code;
    const char *message;
  } want[] = {
      {OPTICS_ERROR_DBUS_CONNECTION, "Failed to obtain dbus connection"},
      {OPTICS_ERROR_DBUS_CALL, "Error when making dbus call"},
      {OPTICS_ERROR_INTERNAL, "Unspecified internal error"},
      {OPTICS_ERROR_RESET_POSITIONS, "Failed to reset positions"},
      {OPTICS_ERROR_SET_FOCUS, "Failed to set focus"},
      {OPTICS_ERROR_SET_DIOPTRE, "Failed to set dioptre"},
      {OPTICS_ERROR_INVALID_PARAMETER, "Invalid parameter value"},
      {OPTICS_ERROR_NOT_SUPPORTED, "Function not supported"},
      {OPTICS_ERROR_UNEXPECTED_RETURN, "Unexpected DBus return value"},
      {OPTICS_ERROR_SET_FOCUS_NEAR_LIMIT, "Failed to set focus near limit"},
      {OPTICS_ERROR_SET_FOCUS_FAR_LIMIT, "Failed to set focus far limit"},
  };
  for (const auto &w : want) {
    ErrorSlot error;
    set_optics_error(&error, w.code);
    EXPECT_TRUE(IsOpticsError(error.get(), w.code, w.message));
    error.clear();
  }
}

TEST(ErrorDomain, CodesOutsideTheTableStillSetAnError) {
  // One code below the table, the first one above its eleven entries, and the largest guint32,
  // which would be -1 if read as signed.
  for (guint32 code : {0u, 12u, 0xffffffffu}) {
    ErrorSlot error;
    set_detailed_optics_error(&error, code, "x");
    // A fatal check, because the next line dereferences the error.
    ASSERT_NE(error.get(), nullptr);
    EXPECT_STREQ(error.get()->message, "Unknown error: x");
    error.clear();
  }
  set_optics_error(nullptr, OPTICS_ERROR_INTERNAL);  // GLib's rule: a NULL location is ignored
  set_detailed_optics_error(nullptr, OPTICS_ERROR_INTERNAL, "ignored");
}

TEST(Validators, FocusWindow) {
  struct {
    double x, y, w, h;
    gboolean ok;
  } rows[] = {
      {0.5, 0.5, 0.5, 0.5, TRUE},  {0.3, 0.3, 0, 0, TRUE},     {0, 0, 1, 1, TRUE},
      {0.6, 0, 0.5, 0.5, FALSE},   {-0.1, 0, 0.5, 0.5, FALSE}, {0, -0.1, 0.5, 0.5, FALSE},
      {0, 0, -0.1, 0.5, FALSE},    {0, 0, 0.5, -0.1, FALSE},   {0, 0.6, 0.5, 0.5, FALSE},
      {NAN, 0, 0.5, 0.5, FALSE},   {0, 0, 0.5, NAN, FALSE},
  };
  for (const auto &r : rows)
    EXPECT_EQ(optics_utils_validate_focus_window(r.x, r.y, r.w, r.h), r.ok)
        << r.x << ", " << r.y << ", " << r.w << ", " << r.h;
}

// The accepted ranges are -1000 to 1000 for the dioptre, 0 to 360 for the field of view and 0 to 1
// for the autofocus limit. Each row calls its validator through the function pointer.
TEST(Validators, RangesAreInclusiveAndRefuseNaN) {
  struct {
    gboolean (*check)(gdouble);
    double value;
    gboolean ok;
  } rows[] = {
      {optics_utils_validate_dioptre, -1000, TRUE},       {optics_utils_validate_dioptre, 1000, TRUE},
      {optics_utils_validate_dioptre, -1000.5, FALSE},    {optics_utils_validate_dioptre, 1000.5, FALSE},
      {optics_utils_validate_dioptre, NAN, FALSE},        {optics_utils_validate_fov, 0, TRUE},
      {optics_utils_validate_fov, 360, TRUE},             {optics_utils_validate_fov, 360.5, FALSE},
      {optics_utils_validate_fov, -0.001, FALSE},         {optics_utils_validate_fov, NAN, FALSE},
      {optics_utils_validate_autofocus_limit, 0, TRUE},   {optics_utils_validate_autofocus_limit, 1, TRUE},
      {optics_utils_validate_autofocus_limit, 1.2, FALSE}, {optics_utils_validate_autofocus_limit, -0.1, FALSE},
      {optics_utils_validate_autofocus_limit, NAN, FALSE}, {optics_utils_validate_fov, INFINITY, FALSE},
  };
  for (const auto &r : rows) EXPECT_EQ(r.check(r.value), r.ok) << r.value;
}

// Gates: codes and details per unit kind.
class GateTest : public BusTest {
 protected:
  // The simulated device has a single unit, so these tests use index 0. Its properties are set
  // before the simulator starts with them.
  void start_unit(bool zoom, bool focus, FocusKind kind) {
    Device d = Device::with_units(1);
    d.units[0].zoom_controllable = zoom;
    d.units[0].focus_controllable = focus;
    d.units[0].focus = kind;
    start_sim(d);
  }
};

TEST_F(GateTest, UnitWithEverything) {
  start_unit(true, true, FocusKind::Installation);
  // One slot serves all three calls because success must leave it unset.
  ErrorSlot err;
  EXPECT_TRUE(optics_utils_is_zoom_supported(0, &err));
  EXPECT_TRUE(optics_utils_is_focus_supported(0, &err));
  EXPECT_EQ(optics_utils_get_supported_focus_mode(0, &err), OPTICS_FOCUS_MODE_INSTALLATION);
  EXPECT_EQ(err.get(), nullptr);
}

TEST_F(GateTest, UnitWithoutZoomOrFocus) {
  start_unit(false, false, FocusKind::Continuous);
  // Each refusal fills its own slot, since an error may only be written to an empty location.
  ErrorSlot zoom, focus, mode;
  EXPECT_FALSE(optics_utils_is_zoom_supported(0, &zoom));
  EXPECT_TRUE(IsOpticsError(zoom.get(), OPTICS_ERROR_NOT_SUPPORTED, "Function not supported: Zoom control is not provided"));
  EXPECT_FALSE(optics_utils_is_focus_supported(0, &focus));
  EXPECT_TRUE(IsOpticsError(focus.get(), OPTICS_ERROR_NOT_SUPPORTED, "Function not supported: Focus control is not provided"));
  // The unit was given a continuous focus object, yet the mode is NONE: missing focus control
  // decides first.
  EXPECT_EQ(optics_utils_get_supported_focus_mode(0, &mode), OPTICS_FOCUS_MODE_NONE);
  EXPECT_TRUE(IsOpticsError(mode.get(), OPTICS_ERROR_NOT_SUPPORTED, "Function not supported: Focus control is not provided"));
}

TEST_F(GateTest, ContinuousModeAndQueryFailure) {
  start_unit(true, true, FocusKind::Continuous);
  // Only one answer is scripted, so the first zoom query fails. It must be reported as a failed
  // call and not as missing zoom, and it must not be remembered: the mode query after it succeeds
  // on the same unit.
  sim().script(kControllableZoom, {Answer::error("com.vorn.Error.Busy", "busy")});
  ErrorSlot failed, ok;
  EXPECT_FALSE(optics_utils_is_zoom_supported(0, &failed));
  EXPECT_TRUE(IsOpticsError(failed.get(), OPTICS_ERROR_DBUS_CALL, "Error when making dbus call: GDBus.Error:com.vorn.Error.Busy: busy"));
  EXPECT_EQ(optics_utils_get_supported_focus_mode(0, &ok), OPTICS_FOCUS_MODE_CONTINUOUS);
  EXPECT_EQ(ok.get(), nullptr);
}

// Programming errors abort through GLib's assertion facility.
TEST(Assertions, ErrorLocationNullOrSet) {
  OpticsCapabilities caps;
  // The assertion names the shared input check, not the public function that was called. The line
  // number is matched by a pattern so that edits to the source don't break the test.
  const char *expr =
      "optics_utils.cpp:[0-9]+:optics_utils_validate_common_input: assertion failed: "
      "\\(error != NULL && \\*error == NULL\\)";
  EXPECT_DEATH(optics_get_capabilities(0, &caps, nullptr), expr);
  // The owner keeps and frees the error; the plain pointer below only provides a location that is
  // already set.
  optics::Owned<GError> earlier(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "earlier"));
  GError *set = earlier.get();
  EXPECT_DEATH(optics_get_capabilities(0, &caps, &set), expr);
}

}  // namespace
