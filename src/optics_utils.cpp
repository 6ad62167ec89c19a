// SPDX-License-Identifier: LGPL-2.1-or-later
// The checks every public function begins with, and the value validators.

#include "optics_utils.h"

#include "dbus_opticsd.h"
#include "exchange.h"
#include "optics_assert.h"
#include "optics_error.h"
#include "validators.h"

using optics::block;
using optics::Op;
using optics::within;
using optics::co::Relied;

namespace {

gboolean require(gboolean supported, const gchar *detail, GError **error) {
  if (!supported) set_detailed_optics_error(error, OPTICS_ERROR_NOT_SUPPORTED, detail);
  return supported;
}

}  // namespace

namespace optics::co {

Op<gboolean> utils_validate_common_input(guint32 unit, GError **error) {
  // Every public function begins here: this is where its location is checked.
  OPTICS_ASSERT_AS("optics_utils_validate_common_input", error != NULL && *error == NULL);
  const guint64 read_under = optics::daemon_generation(optics::kOpticsdBusName);
  gint32 n = co_await opticsd_optics_get_nbr_of_optics(error);
  if (n < 0) co_return FALSE;
  if (unit < static_cast<guint32>(n)) co_return TRUE;
  // A refusal from the cached count alone: a new daemon may have more units,
  // and the count is read again once one answers.
  const bool replaced = co_await opticsd_confirm_cached(unit, Relied::kCount, false);
  if (replaced || optics::daemon_generation(optics::kOpticsdBusName) != read_under) {
    n = co_await opticsd_optics_get_nbr_of_optics(error);
    if (n < 0) co_return FALSE;
    if (unit < static_cast<guint32>(n)) co_return TRUE;
  }
  set_detailed_optics_error(error, OPTICS_ERROR_INVALID_PARAMETER, "Invalid optics index");
  co_return FALSE;
}

namespace {

// The unit's record for a gate; when the gate would refuse on a record from
// the caches, the owners it came from are confirmed first, and a record from
// a replaced daemon is read again.
Op<bool> gate_record(guint32 unit, OpticsCapabilities *caps, bool focus_needed,
                     bool (*passes)(const OpticsCapabilities &), GError **error) {
  if (const auto ok = co_await opticsd_optics_get_capabilities(unit, caps, error, focus_needed);
      !ok)
    co_return false;
  if (passes(*caps)) co_return true;
  // The record is read again: from the cache while it is current.
  co_await opticsd_confirm_cached(unit, Relied::kRecord, focus_needed);
  co_return co_await opticsd_optics_get_capabilities(unit, caps, error, focus_needed);
}

bool zoom_passes(const OpticsCapabilities &caps) { return caps.zoom_supported; }
bool focus_passes(const OpticsCapabilities &caps) { return caps.focus_supported; }

}  // namespace

Op<gboolean> utils_is_zoom_supported(guint32 unit, GError **error) {
  OpticsCapabilities caps;
  if (const auto ok = co_await gate_record(unit, &caps, false, zoom_passes, error); !ok)
    co_return FALSE;
  co_return require(caps.zoom_supported, "Zoom control is not provided", error);
}

Op<gboolean> utils_is_focus_supported(guint32 unit, GError **error) {
  OpticsCapabilities caps;
  if (const auto ok = co_await gate_record(unit, &caps, true, focus_passes, error); !ok)
    co_return FALSE;
  co_return require(caps.focus_supported, "Focus control is not provided", error);
}

Op<OpticsFocusMode> utils_get_supported_focus_mode(guint32 unit, GError **error) {
  OpticsCapabilities caps;
  if (const auto ok = co_await gate_record(unit, &caps, true, focus_passes, error); !ok)
    co_return OPTICS_FOCUS_MODE_NONE;
  if (!require(caps.focus_supported, "Focus control is not provided", error))
    co_return OPTICS_FOCUS_MODE_NONE;
  if (caps.installation_focus_supported) co_return OPTICS_FOCUS_MODE_INSTALLATION;
  if (caps.continuous_focus_supported) co_return OPTICS_FOCUS_MODE_CONTINUOUS;
  set_optics_error(error, OPTICS_ERROR_INTERNAL);
  co_return OPTICS_FOCUS_MODE_NONE;
}

}  // namespace optics::co

extern "C" {

gboolean optics_utils_validate_common_input(guint32 unit, GError **error) {
  return block(optics::co::confirmed(unit, optics::co::Relied::kCount, false,
                                     optics::co::utils_validate_common_input(unit, error)));
}

gboolean optics_utils_is_zoom_supported(guint32 unit, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(optics::co::confirmed(unit, optics::co::Relied::kRecord, false,
                                     optics::co::utils_is_zoom_supported(unit, error)));
}

gboolean optics_utils_is_focus_supported(guint32 unit, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(optics::co::confirmed(unit, optics::co::Relied::kRecord, true,
                                     optics::co::utils_is_focus_supported(unit, error)));
}

OpticsFocusMode optics_utils_get_supported_focus_mode(guint32 unit, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(optics::co::confirmed(unit, optics::co::Relied::kRecord, true,
                                     optics::co::utils_get_supported_focus_mode(unit, error)));
}

gboolean optics_utils_validate_focus_window(gdouble upper_left_x, gdouble upper_left_y,
                                            gdouble width, gdouble height) {
  return upper_left_x >= 0 && upper_left_y >= 0 && width >= 0 && height >= 0 &&
         upper_left_x + width <= 1 && upper_left_y + height <= 1;
}

gboolean optics_utils_validate_dioptre(gdouble dioptre) { return within(dioptre, -1000, 1000); }

gboolean optics_utils_validate_fov(gdouble angle) { return within(angle, 0, 360); }

gboolean optics_utils_validate_autofocus_limit(gdouble limit) { return within(limit, 0, 1); }

}  // extern "C"
