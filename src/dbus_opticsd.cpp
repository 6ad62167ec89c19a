// SPDX-License-Identifier: LGPL-2.1-or-later
// Bindings of the optics daemon: unit discovery, the capability record, and
// the members of each family, most of them one row of a table below.
#include "dbus_opticsd.h"

#include <cstring>
#include <memory>
#include <utility>

#include "dbus_pixd.h"
#include "dbus_utils.h"
#include "enum_utils.h"
#include "log.h"
#include "optics_assert.h"
#include "validators.h"

using optics::Access;
using optics::adopt;
using optics::Binding;
using optics::block;
using optics::Daemon;
using optics::Op;
using optics::out;
using optics::Owned;

// Cache records are plain C memory of the exported array.
OPTICS_OWNED_RELEASE(OpticsCapabilities, g_free)

namespace {

constexpr gchar kOptics[] = "com.vorn.Optics2";
constexpr gchar kZoom[] = "com.vorn.Zoom1";
constexpr gchar kFocus[] = "com.vorn.Focus1";
constexpr gchar kDayNight[] = "com.vorn.DayNight1";

constexpr Daemon D = Daemon::Opticsd;
constexpr Access M = Access::Method;
constexpr Access P = Access::Property;

// clang-format off
// One row per member or property: daemon, image-daemon object, interface,
// member, method or property, the answer's type, its range, the
// OPTICS_ERROR_UNEXPECTED_RETURN text.
constexpr Binding kControllableZoom    {D, nullptr, kZoom,     "ControllableZoom",          P, "b"};
constexpr Binding kControllableFocus   {D, nullptr, kFocus,    "ControllableFocus",         P, "b"};
constexpr Binding kSetZoomTraceMode    {D, nullptr, kZoom,     "SetZoomTraceMode",          M, nullptr};
constexpr Binding kSetZoomSpeed        {D, nullptr, kZoom,     "SetZoomSpeed",              M, nullptr};
constexpr Binding kGetZoomSpeed        {D, nullptr, kZoom,     "GetZoomSpeed",              M, "d", 0, 1,    "Invalid zoom speed"};
constexpr Binding kSetMagnification    {D, nullptr, kZoom,     "SetMagnification",          M, nullptr};
constexpr Binding kGetMagnification    {D, nullptr, kZoom,     "GetMagnification",          M, "d", 0, 1000, "Invalid magnification"};
constexpr Binding kMaxMagnification    {D, nullptr, kZoom,     "MaxMagnification",          P, "d", 1, 1000, "Invalid max magnification"};
constexpr Binding kStopZoom            {D, nullptr, kZoom,     "Stop",                      M, nullptr};
constexpr Binding kSetIrCompensation   {D, nullptr, kFocus,    "SetEnabledIrCompensation",  M, nullptr};
constexpr Binding kStopFocus           {D, nullptr, kFocus,    "Stop",                      M, nullptr};
constexpr Binding kFocusMoving         {D, nullptr, kFocus,    "isMoving",                  P, "b"};
constexpr Binding kSetFBCEnabled       {D, nullptr, kFocus,    "SetFBCEnabled",             M, nullptr};
constexpr Binding kFBCSupported        {D, nullptr, kFocus,    "FBCSupported",              P, "b"};
constexpr Binding kSetDayNight         {D, nullptr, kDayNight, "SetDayNight",               M, nullptr};
constexpr Binding kGetDayNight         {D, nullptr, kDayNight, "GetDayNight",               M, "s", 0, 0,    "Invalid daynight state: %s"};
constexpr Binding kSetDayNightMode     {D, nullptr, kDayNight, "SetDayNightMode",           M, nullptr};
constexpr Binding kGetDayNightMode     {D, nullptr, kDayNight, "GetDayNightMode",           M, "s", 0, 0,    "Invalid daynight mode: %s"};
constexpr Binding kControllableDayNight{D, nullptr, kDayNight, "ControllableDayNight",      P, "b"};
constexpr Binding kReset               {D, nullptr, kOptics,   "Reset",                     M, nullptr};
constexpr Binding kResetPositions      {D, nullptr, kOptics,   "ResetPositions",            M, "b"};
constexpr Binding kGetDriverStatus     {D, nullptr, kOptics,   "GetDriverStatus",           M, "i"};
constexpr Binding kResetStatus         {D, nullptr, kOptics,   "ResetStatus",               P, "s", 0, 0,    "Invalid reset status: %s"};
// clang-format on

// Units found by the object manager; negative until a discovery finds one.
// Read and set atomically: the first count above 0 stays, since the cache
// arrays are sized from it.
gint32 nbr_of_optics = -1;

constexpr gchar kUnitPathStem[] = "/com/vorn/Optics";

// A unit's path is the stem plus exactly one character; the digit is not read.
bool is_unit_path(const gchar *path) {
  const gsize stem = sizeof(kUnitPathStem) - 1;
  return strlen(path) == stem + 1 && memcmp(path, kUnitPathStem, stem) == 0;
}

// Only the object manager's own reply counts: "(a{oa{sa{sv}}})" and nothing more.
gint32 count_units(GVariant *reply, GError **error) {
  if (!g_variant_is_of_type(reply, G_VARIANT_TYPE("(a{oa{sa{sv}}})"))) {
    set_optics_error(error, OPTICS_ERROR_INTERNAL);
    return -1;
  }
  Owned<GVariant> objects(g_variant_get_child_value(reply, 0));
  gint32 count = 0;
  const gsize n = g_variant_n_children(objects.get());
  for (gsize i = 0; i < n; i++) {
    Owned<GVariant> entry(g_variant_get_child_value(objects.get(), i));
    Owned<GVariant> path(g_variant_get_child_value(entry.get(), 0));
    if (is_unit_path(g_variant_get_string(path.get(), nullptr))) count++;
  }
  return count;
}

// Sends an enumeration value as its name; OPTICS_ERROR_INTERNAL, and no call,
// for a value the enumeration does not have.
Op<gboolean> send_name(guint32 unit, Binding b, const gchar *name, GError **error) {
  if (name == nullptr) {
    set_optics_error(error, OPTICS_ERROR_INTERNAL);
    co_return FALSE;
  }
  co_return co_await optics::co::send(unit, b, adopt(g_variant_new("(s)", name)), error);
}

// The count check of the bindings that index the caches: OPTICS_ERROR_INTERNAL
// when the index names no unit (the public functions have given
// OPTICS_ERROR_INVALID_PARAMETER before).
Op<bool> unit_count(guint32 unit, gint32 *count, GError **error) {
  const gint32 n = co_await optics::co::opticsd_optics_get_nbr_of_optics(error);
  if (n < 0) co_return false;
  if (n == 0 || unit >= static_cast<guint32>(n)) {
    set_optics_error(error, OPTICS_ERROR_INTERNAL);
    co_return false;
  }
  *count = n;
  co_return true;
}

// A record built for the cache, released unless it is published.
using CapabilitiesOwner = Owned<OpticsCapabilities>;

// The array of slots, allocated once; a thread that arrives while another
// allocates waits for it (no D-Bus call happens inside).
OpticsCapabilities **capability_slots(gint32 count) {
  if (g_once_init_enter(&capabilities_list))
    g_once_init_leave(&capabilities_list, g_new0(OpticsCapabilities *, count));
  return capabilities_list;
}

// Stores `record` in the unit's slot unless another call did first; either
// way the slot's record is the one every caller gets from now on.
const OpticsCapabilities *publish_capabilities(OpticsCapabilities **slot,
                                               CapabilitiesOwner record) {
  if (g_atomic_pointer_compare_and_exchange(slot, nullptr, record.get())) return record.release();
  return static_cast<const OpticsCapabilities *>(g_atomic_pointer_get(slot));
}

// Unload comes after the last call, so nothing races with it. The caches are
// plain C memory of the exported names, freed with g_free as they were got.
__attribute__((destructor)) void free_capabilities_list() {
  if (capabilities_list == nullptr) return;
  for (gint32 i = 0; i < nbr_of_optics; i++) {
    g_free(capabilities_list[i]);  // exported cache record, owned by the library
    capabilities_list[i] = nullptr;
  }
  g_free(capabilities_list);  // exported cache array, owned by the library
  capabilities_list = nullptr;
}

}  // namespace

extern "C" {
OpticsCapabilities **capabilities_list = nullptr;
gdouble *max_magnifications = nullptr;
}

namespace {

// The array of maxima, allocated once, all entries empty (0).
gdouble *magnification_slots(gint32 count) {
  if (g_once_init_enter(&max_magnifications))
    g_once_init_leave(&max_magnifications, g_new0(gdouble, count));
  return max_magnifications;
}

// The entries are read and written whole from any thread. GLib has no atomic
// double; the compiler's generic atomic builtins are defined for any 8-byte
// type and compile to plain aligned 64-bit moves here, so readers that go
// through the exported array unsynchronised still see whole values.
gdouble load_maximum(const gdouble *entry) {
  gdouble value;
  __atomic_load(entry, &value, __ATOMIC_ACQUIRE);
  return value;
}

void store_maximum(gdouble *entry, gdouble value) {
  __atomic_store(entry, &value, __ATOMIC_RELEASE);
}

__attribute__((destructor)) void free_max_magnifications() {
  g_free(max_magnifications);  // exported cache array, owned by the library
  max_magnifications = nullptr;
}

}  // namespace

namespace optics::co {

// ---- Discovery and the capability record ----

Op<gint32> opticsd_optics_get_nbr_of_optics(GError **error) {
  const gint32 known = g_atomic_int_get(&nbr_of_optics);
  if (known >= 0) co_return known;
  Owned<GVariant> reply = co_await object_manager_exchange(error);
  if (!reply) co_return -1;
  const gint32 count = count_units(reply.get(), error);
  // A daemon that lists no unit yet (as at boot) is asked again next time.
  if (count == 0 && optics::logging())
    optics::log_event("cache-drop", "the optics daemon lists no unit yet: not kept, asked again");
  if (count <= 0) co_return count;
  // Two first discoveries may race; the count stored first is the one kept.
  if (g_atomic_int_compare_and_exchange(&nbr_of_optics, -1, count) && optics::logging())
    optics::log_event("cache-fill", "%d units found by the optics daemon's object manager", count);
  co_return g_atomic_int_get(&nbr_of_optics);
}

Op<gboolean> opticsd_optics_get_capabilities(guint32 unit, OpticsCapabilities *capabilities,
                                             GError **error) {
  gint32 n = 0;
  OPTICS_CO_REQUIRE(unit_count(unit, &n, error), FALSE);
  OpticsCapabilities **slot = &capability_slots(n)[unit];
  if (auto *known = static_cast<const OpticsCapabilities *>(g_atomic_pointer_get(slot))) {
    *capabilities = *known;
    co_return TRUE;
  }

  // The three questions answer FALSE also on failure: each is caught apart.
  Owned<GError> failure;
  const gboolean zoom = co_await opticsd_zoom_is_zoom_controllable(unit, out(failure));
  if (propagate(failure, error)) co_return FALSE;
  const gboolean focus = co_await opticsd_focus_is_focus_controllable(unit, out(failure));
  if (propagate(failure, error)) co_return FALSE;
  OpticsFocusMode mode = OPTICS_FOCUS_MODE_NONE;
  if (focus) {
    mode = co_await pixd_autofocus_get_focus_mode(unit, out(failure));
    if (propagate(failure, error)) co_return FALSE;
  }

  CapabilitiesOwner record(g_new0(OpticsCapabilities, 1));
  record->zoom_supported = zoom;
  record->focus_supported = mode != OPTICS_FOCUS_MODE_NONE;
  record->continuous_focus_supported = mode == OPTICS_FOCUS_MODE_CONTINUOUS;
  record->installation_focus_supported = mode == OPTICS_FOCUS_MODE_INSTALLATION;
  record->autofocus_supported = record->focus_supported;
  if (optics::logging())
    optics::log_event("cache-fill", "capabilities of unit %u: zoom %s, focus %s", unit,
                      zoom ? "yes" : "no",
                      mode == OPTICS_FOCUS_MODE_CONTINUOUS     ? "continuous"
                      : mode == OPTICS_FOCUS_MODE_INSTALLATION ? "installation"
                                                               : "no");
  *capabilities = *publish_capabilities(slot, std::move(record));
  co_return TRUE;
}

Op<gboolean> opticsd_zoom_is_zoom_controllable(guint32 unit, GError **error) {
  return read_answer(unit, kControllableZoom, error);
}

Op<gboolean> opticsd_focus_is_focus_controllable(guint32 unit, GError **error) {
  return read_answer(unit, kControllableFocus, error);
}

// ---- Zoom ----

Op<gboolean> opticsd_zoom_set_zoom_based_trace_mode(guint32 unit, gint32 mode, GError **error) {
  return send_name(unit, kSetZoomTraceMode, enum_utils_trace_mode_to_string(mode), error);
}

Op<gboolean> opticsd_zoom_set_zoom_speed(guint32 unit, gdouble speed, GError **error) {
  return send(unit, kSetZoomSpeed, adopt(g_variant_new("(d)", speed)), error);
}

Op<gboolean> opticsd_zoom_get_zoom_speed(guint32 unit, gdouble *speed, GError **error) {
  return read_double(unit, kGetZoomSpeed, nullptr, speed, error);
}

Op<gboolean> opticsd_zoom_set_magnification(guint32 unit, gdouble magnification, GError **error) {
  return send(unit, kSetMagnification, adopt(g_variant_new("(d)", magnification)), error);
}

Op<gboolean> opticsd_zoom_get_magnification(guint32 unit, gdouble *magnification, GError **error) {
  return read_double(unit, kGetMagnification, nullptr, magnification, error);
}

Op<gboolean> opticsd_zoom_update_magnification_limits(guint32 unit, gdouble *min_magnification,
                                                      gdouble *max_magnification, GError **error) {
  gint32 count = 0;
  OPTICS_CO_REQUIRE(unit_count(unit, &count, error), FALSE);
  // A refused maximum (NaN included) leaves the cache as it was.
  gdouble maximum = 0;
  OPTICS_CO_REQUIRE(read_double(unit, kMaxMagnification, nullptr, &maximum, error), FALSE);
  // A later read replaces the entry (an FBC switch changes the maximum).
  gdouble *entry = &magnification_slots(count)[unit];
  if (optics::logging())
    optics::log_event("cache-fill", "maximum magnification of unit %u: %g (was %g)", unit, maximum,
                      load_maximum(entry));
  store_maximum(entry, maximum);
  *min_magnification = 1.0;
  *max_magnification = maximum;
  co_return TRUE;
}

Op<gboolean> opticsd_zoom_get_magnification_limits(guint32 unit, gdouble *min_magnification,
                                                   gdouble *max_magnification, bool *cached,
                                                   GError **error) {
  gint32 count = 0;
  OPTICS_CO_REQUIRE(unit_count(unit, &count, error), FALSE);
  const gdouble *maxima = static_cast<const gdouble *>(g_atomic_pointer_get(&max_magnifications));
  const gdouble known = maxima != nullptr ? load_maximum(&maxima[unit]) : 0;
  *cached = known > 0;
  if (*cached) {
    *min_magnification = 1.0;
    *max_magnification = known;
    co_return TRUE;
  }
  co_return co_await opticsd_zoom_update_magnification_limits(unit, min_magnification,
                                                              max_magnification, error);
}

Op<gboolean> opticsd_zoom_stop_zoom(guint32 unit, GError **error) {
  return send(unit, kStopZoom, nullptr, error);
}

// ---- Focus drive and compensation ----

Op<gboolean> opticsd_focus_get_uncompensated_margin_dioptre_limits(guint32 unit,
                                                                   gdouble *min_margin_dioptre,
                                                                   gdouble *max_margin_dioptre,
                                                                   GError **error) {
  // Both are read before either is checked, so both reads are always made.
  Owned<GVariant> min_value =
      co_await get_property_opticsd(unit, kFocus, "MinMarginDioptre", error);
  if (!min_value) co_return FALSE;
  Owned<GVariant> max_value =
      co_await get_property_opticsd(unit, kFocus, "MaxMarginDioptre", error);
  if (!max_value) co_return FALSE;
  if (!value_has_type(min_value.get(), G_VARIANT_TYPE_DOUBLE, error) ||
      !value_has_type(max_value.get(), G_VARIANT_TYPE_DOUBLE, error))
    co_return FALSE;
  const gdouble min = g_variant_get_double(min_value.get());
  const gdouble max = g_variant_get_double(max_value.get());
  if (!optics_utils_validate_dioptre(min)) {
    set_unexpected_return(error, "Invalid min margin dioptre: %f", min);
    co_return FALSE;
  }
  // An order fault is reported on the maximum, which may itself be in range.
  if (!optics_utils_validate_dioptre(max) || min > max) {
    set_unexpected_return(error, "Invalid max margin dioptre: %f", max);
    co_return FALSE;
  }
  *min_margin_dioptre = min;
  *max_margin_dioptre = max;
  co_return TRUE;
}

Op<gboolean> opticsd_focus_enable_ir_compensation(guint32 unit, gboolean enabled, GError **error) {
  return send(unit, kSetIrCompensation, boolean_parameters(enabled), error);
}

Op<gboolean> opticsd_focus_stop_focus(guint32 unit, GError **error) {
  return send(unit, kStopFocus, nullptr, error);
}

Op<gboolean> opticsd_focus_get_focus_moving(guint32 unit, gboolean *moving, GError **error) {
  return read_boolean(unit, kFocusMoving, moving, error);
}

// ---- FBC ----

Op<gboolean> opticsd_focus_enable_FBC(guint32 unit, gboolean enabled, GError **error) {
  return send(unit, kSetFBCEnabled, boolean_parameters(enabled), error);
}

Op<gboolean> opticsd_focus_get_FBC_supported(guint32 unit, GError **error) {
  return read_answer(unit, kFBCSupported, error);
}

// ---- Day/night ----

Op<gboolean> opticsd_daynight_set_daynight_state(guint32 unit, gint32 state, GError **error) {
  return send_name(unit, kSetDayNight, enum_utils_daynight_state_to_string(state), error);
}

Op<gboolean> opticsd_daynight_get_daynight_state(guint32 unit, OpticsDaynightState *state,
                                                 GError **error) {
  gint32 value = 0;
  OPTICS_CO_REQUIRE(
      read_name(unit, kGetDayNight, enum_utils_string_to_daynight_state, &value, error), FALSE);
  *state = static_cast<OpticsDaynightState>(value);
  co_return TRUE;
}

Op<gboolean> opticsd_daynight_set_daynight_mode(guint32 unit, gint32 mode, GError **error) {
  return send_name(unit, kSetDayNightMode, enum_utils_daynight_mode_to_string(mode), error);
}

Op<gboolean> opticsd_daynight_get_daynight_mode(guint32 unit, OpticsDaynightMode *mode,
                                                GError **error) {
  gint32 value = 0;
  OPTICS_CO_REQUIRE(
      read_name(unit, kGetDayNightMode, enum_utils_string_to_daynight_mode, &value, error), FALSE);
  *mode = static_cast<OpticsDaynightMode>(value);
  co_return TRUE;
}

Op<gboolean> opticsd_is_daynight_controllable(guint32 unit, GError **error) {
  return read_answer(unit, kControllableDayNight, error);
}

// ---- Maintenance and status ----

Op<gboolean> opticsd_optics_calibrate_optics(guint32 unit, GError **error) {
  return send(unit, kReset, nullptr, error);
}

Op<gboolean> opticsd_optics_reset_optics_positions(guint32 unit, gboolean selector_1,
                                                   gboolean selector_2, gboolean selector_3,
                                                   gboolean selector_4, GError **error) {
  // Any non-zero selector is set; a GVariant boolean would keep only its low byte.
  return send_confirmed(unit, kResetPositions,
                        adopt(g_variant_new("(bbbb)", selector_1 != FALSE, selector_2 != FALSE,
                                            selector_3 != FALSE, selector_4 != FALSE)),
                        OPTICS_ERROR_RESET_POSITIONS, error);
}

Op<gboolean> opticsd_optics_get_camerablock_status(guint32 unit, gint32 *status, GError **error) {
  Owned<GVariant> answer = co_await ask(unit, kGetDriverStatus, nullptr, error);
  if (!answer) co_return FALSE;
  const gint32 value = g_variant_get_int32(answer.get());
  // Taken as unsigned, so every negative value lies above the bound too.
  if (static_cast<guint32>(value) > 65536u) {
    set_unexpected_return(error, "Invalid camblock status: %d", value);
    co_return FALSE;
  }
  *status = value;
  co_return TRUE;
}

Op<gboolean> opticsd_optics_get_reset_status(guint32 unit, OpticsResetStatus *status,
                                             GError **error) {
  gint32 value = 0;
  OPTICS_CO_REQUIRE(read_name(unit, kResetStatus, enum_utils_string_to_reset_status, &value, error),
                    FALSE);
  *status = static_cast<OpticsResetStatus>(value);
  co_return TRUE;
}

}  // namespace optics::co

// The exported bindings: each operation above, carried out blocking.
extern "C" {

namespace co = optics::co;

gint32 dbus_opticsd_optics_get_nbr_of_optics(GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::opticsd_optics_get_nbr_of_optics(error));
}

gboolean dbus_opticsd_optics_get_capabilities(guint32 unit, OpticsCapabilities *capabilities,
                                              GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::opticsd_optics_get_capabilities(unit, capabilities, error));
}

gboolean dbus_opticsd_zoom_is_zoom_controllable(guint32 unit, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::opticsd_zoom_is_zoom_controllable(unit, error));
}

gboolean dbus_opticsd_focus_is_focus_controllable(guint32 unit, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::opticsd_focus_is_focus_controllable(unit, error));
}

gboolean dbus_opticsd_zoom_set_zoom_based_trace_mode(guint32 unit, OpticsZoomTraceMode mode,
                                                     GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::opticsd_zoom_set_zoom_based_trace_mode(unit, mode, error));
}

gboolean dbus_opticsd_zoom_set_zoom_speed(guint32 unit, gdouble speed, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::opticsd_zoom_set_zoom_speed(unit, speed, error));
}

gboolean dbus_opticsd_zoom_get_zoom_speed(guint32 unit, gdouble *speed, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::opticsd_zoom_get_zoom_speed(unit, speed, error));
}

gboolean dbus_opticsd_zoom_set_magnification(guint32 unit, gdouble magnification, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::opticsd_zoom_set_magnification(unit, magnification, error));
}

gboolean dbus_opticsd_zoom_get_magnification(guint32 unit, gdouble *magnification, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::opticsd_zoom_get_magnification(unit, magnification, error));
}

gboolean dbus_opticsd_zoom_update_magnification_limits(guint32 unit, gdouble *min_magnification,
                                                       gdouble *max_magnification, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::opticsd_zoom_update_magnification_limits(unit, min_magnification,
                                                            max_magnification, error));
}

gboolean dbus_opticsd_zoom_get_magnification_limits(guint32 unit, gdouble *min_magnification,
                                                    gdouble *max_magnification, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  bool cached = false;
  return block(co::opticsd_zoom_get_magnification_limits(unit, min_magnification, max_magnification,
                                                         &cached, error));
}

gboolean dbus_opticsd_zoom_stop_zoom(guint32 unit, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::opticsd_zoom_stop_zoom(unit, error));
}

gboolean dbus_opticsd_focus_get_uncompensated_margin_dioptre_limits(guint32 unit,
                                                                    gdouble *min_margin_dioptre,
                                                                    gdouble *max_margin_dioptre,
                                                                    GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::opticsd_focus_get_uncompensated_margin_dioptre_limits(
      unit, min_margin_dioptre, max_margin_dioptre, error));
}

gboolean dbus_opticsd_focus_enable_ir_compensation(guint32 unit, gboolean enabled, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::opticsd_focus_enable_ir_compensation(unit, enabled, error));
}

gboolean dbus_opticsd_focus_stop_focus(guint32 unit, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::opticsd_focus_stop_focus(unit, error));
}

gboolean dbus_opticsd_focus_get_focus_moving(guint32 unit, gboolean *moving, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::opticsd_focus_get_focus_moving(unit, moving, error));
}

gboolean dbus_opticsd_focus_enable_FBC(guint32 unit, gboolean enabled, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::opticsd_focus_enable_FBC(unit, enabled, error));
}

gboolean dbus_opticsd_focus_get_FBC_supported(guint32 unit, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::opticsd_focus_get_FBC_supported(unit, error));
}

gboolean dbus_opticsd_daynight_set_daynight_state(guint32 unit, OpticsDaynightState state,
                                                  GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::opticsd_daynight_set_daynight_state(unit, state, error));
}

gboolean dbus_opticsd_daynight_get_daynight_state(guint32 unit, OpticsDaynightState *state,
                                                  GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::opticsd_daynight_get_daynight_state(unit, state, error));
}

gboolean dbus_opticsd_daynight_set_daynight_mode(guint32 unit, OpticsDaynightMode mode,
                                                 GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::opticsd_daynight_set_daynight_mode(unit, mode, error));
}

gboolean dbus_opticsd_daynight_get_daynight_mode(guint32 unit, OpticsDaynightMode *mode,
                                                 GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::opticsd_daynight_get_daynight_mode(unit, mode, error));
}

gboolean dbus_opticsd_is_daynight_controllable(guint32 unit, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::opticsd_is_daynight_controllable(unit, error));
}

gboolean dbus_opticsd_optics_calibrate_optics(guint32 unit, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::opticsd_optics_calibrate_optics(unit, error));
}

gboolean dbus_opticsd_optics_reset_optics_positions(guint32 unit, gboolean selector_1,
                                                    gboolean selector_2, gboolean selector_3,
                                                    gboolean selector_4, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::opticsd_optics_reset_optics_positions(unit, selector_1, selector_2, selector_3,
                                                         selector_4, error));
}

gboolean dbus_opticsd_optics_get_camerablock_status(guint32 unit, gint32 *status, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::opticsd_optics_get_camerablock_status(unit, status, error));
}

gboolean dbus_opticsd_optics_get_reset_status(guint32 unit, OpticsResetStatus *status,
                                              GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::opticsd_optics_get_reset_status(unit, status, error));
}

}  // extern "C"
