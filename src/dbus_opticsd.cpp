// SPDX-License-Identifier: LGPL-2.1-or-later
// Bindings of the optics daemon: unit discovery, the capability record, and
// the members of each family, most of them one row of a table below.
#include "dbus_opticsd.h"

#include <pthread.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "dbus_pixd.h"
#include "dbus_utils.h"
#include "enum_utils.h"
#include "exchange.h"
#include "shared_fill.h"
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

// ---- The caches ----
//
// The unit count, each unit's capability record and its maximum are kept
// with the generation of the daemons they were learnt from (see exchange.h):
// while it is current they answer without an exchange, once it is not they
// are dropped and asked again as a first call would. One lock guards them,
// never held across an exchange. The exported arrays grow with the count; an
// array replaced and every record stay until unload, since a reader outside
// the library may hold them.

// One record per distinct content, shared by every slot that has it: there
// are few (zoom or not, times three focus modes), so a record replaced stays
// readable and memory stays bounded however often the daemons restart.
constexpr gsize kRecordKinds = 2 * 3;

// A unit's path has one character after the stem: no more units than that.
constexpr gint32 kMaxUnits = 256;

// Plain memory without destructors, so the destructor below may run after
// the C++ objects of the library are gone.
struct Caches {
  std::mutex lock;
  gint32 count = -1;  // above 0 when known
  guint64 count_generation = 0;
  gint32 records_size = 0;  // entries of capabilities_list
  gint32 maxima_size = 0;   // entries of max_magnifications
  // Per slot: the generations its record was filled under (0: empty; the
  // image daemon's only when the focus is controllable), and its maximum's.
  guint64 record_opticsd[kMaxUnits], record_pixd[kMaxUnits], maximum_generation[kMaxUnits];
  OpticsCapabilities *kinds[kRecordKinds];
  GSList *retired;  // arrays replaced by larger ones
};

Caches caches;

// A forked child reads the caches without any exchange (it makes none): a
// lock that a thread of the parent held at the fork is held by nobody there.
__attribute__((constructor)) void free_cache_lock_in_forked_children() {
  pthread_atfork(nullptr, nullptr, +[] { new (&caches.lock) std::mutex; });
}

// Grows an exported array to `count` entries: a larger copy is published and
// the old one retired. Under the lock.
template <typename T>
void grow_locked(T **exported, gint32 *size, gint32 count) {
  if (*exported != nullptr && *size >= count) return;
  T *bigger = g_new0(T, count);
  T *old = *exported;
  if (old != nullptr) memcpy(bigger, old, sizeof(T) * static_cast<gsize>(*size));
  g_atomic_pointer_set(exported, bigger);
  if (old != nullptr) caches.retired = g_slist_prepend(caches.retired, old);
  *size = count;
}

// Whether the unit's record and maximum can be kept.
bool cacheable(guint32 unit) { return unit < static_cast<guint32>(kMaxUnits); }

// The shared record with this content.
const OpticsCapabilities *record_of_kind_locked(gboolean zoom, OpticsFocusMode mode) {
  const gsize focus = mode == OPTICS_FOCUS_MODE_CONTINUOUS     ? 1
                      : mode == OPTICS_FOCUS_MODE_INSTALLATION ? 2
                                                               : 0;
  OpticsCapabilities *&kind = caches.kinds[(zoom ? 3 : 0) + focus];
  if (kind == nullptr) {
    kind = g_new0(OpticsCapabilities, 1);
    kind->zoom_supported = zoom;
    kind->focus_supported = mode != OPTICS_FOCUS_MODE_NONE;
    kind->continuous_focus_supported = mode == OPTICS_FOCUS_MODE_CONTINUOUS;
    kind->installation_focus_supported = mode == OPTICS_FOCUS_MODE_INSTALLATION;
    kind->autofocus_supported = kind->focus_supported;
  }
  return kind;
}

}  // namespace

extern "C" {
OpticsCapabilities **capabilities_list = nullptr;
gdouble *max_magnifications = nullptr;
}

namespace {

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

// Unload comes after the last call, so nothing races with it. The caches are
// plain C memory of the exported names, freed with g_free as they were got.
__attribute__((destructor)) void free_caches() {
  for (OpticsCapabilities *&kind : caches.kinds) {
    g_free(kind);  // exported cache record, owned by the library
    kind = nullptr;
  }
  g_slist_free_full(caches.retired, g_free);  // replaced exported arrays
  caches.retired = nullptr;
  g_free(capabilities_list);  // exported cache array, owned by the library
  capabilities_list = nullptr;
  g_free(max_magnifications);  // exported cache array, owned by the library
  max_magnifications = nullptr;
}

}  // namespace

namespace optics::co {

// ---- Discovery and the capability record ----

namespace {

// The unit count as the object manager gives it now (0 too), kept when above 0.
Op<gboolean> fill_count(gint32 *out_count, GError **error) {
  const guint64 now = optics::daemon_generation(optics::kOpticsdBusName);
  const bool watched = optics::owner_watched(optics::kOpticsdBusName);
  Owned<GVariant> reply = co_await object_manager_exchange(error);
  if (!reply) co_return FALSE;
  const guint64 generation = optics::fill_generation(optics::kOpticsdBusName, now, watched);
  const gint32 count = count_units(reply.get(), error);
  *out_count = count;
  // A daemon that lists no unit yet (as at boot) is asked again next time.
  if (count == 0 && optics::logging())
    optics::log_event("cache-drop", "the optics daemon lists no unit yet: not kept, asked again");
  if (count < 0) co_return FALSE;
  if (count == 0) co_return TRUE;
  {
    std::lock_guard<std::mutex> hold(caches.lock);
    caches.count = count;
    caches.count_generation = generation;
    // Slots past the count name no unit any more.
    for (gint32 i = count; i < caches.records_size; i++) {
      g_atomic_pointer_set(&capabilities_list[i], nullptr);
      if (cacheable(i)) caches.record_opticsd[i] = caches.record_pixd[i] = 0;
    }
    for (gint32 i = count; i < caches.maxima_size; i++) {
      store_maximum(&max_magnifications[i], 0);
      if (cacheable(i)) caches.maximum_generation[i] = 0;
    }
  }
  if (optics::logging())
    optics::log_event("cache-fill", "%d units found by the optics daemon's object manager", count);
  co_return TRUE;
}

}  // namespace

Op<gint32> opticsd_optics_get_nbr_of_optics(GError **error) {
  // Trusted as it is: a call that goes on to the optics daemon learns of a new
  // owner from its reply, and an answer from the caches alone confirms first.
  const guint64 now = optics::daemon_generation(optics::kOpticsdBusName);
  bool dropped = false;
  {
    std::lock_guard<std::mutex> hold(caches.lock);
    if (caches.count > 0 && caches.count_generation == now) co_return caches.count;
    dropped = caches.count > 0;
    caches.count = -1;
  }
  if (dropped && optics::logging())
    optics::log_event("cache-drop", "unit count: the optics daemon changed, asked again");
  // Asynchronous callers that miss together share one question.
  optics::FillOutcome<gint32> filled = co_await optics::shared_fill<gint32>(
      "unit count", [](gint32 *count, GError **e) { return fill_count(count, e); });
  if (!filled.ok) {
    if (filled.error) g_propagate_error(error, filled.error.release());
    co_return -1;
  }
  co_return filled.value;
}

Op<bool> opticsd_confirm_cached(guint32 unit, Relied what, bool image_daemon, bool optics_daemon) {
  bool opticsd = false, pixd = false;
  {
    std::lock_guard<std::mutex> hold(caches.lock);
    const bool count = caches.count > 0;
    const bool record = count && cacheable(unit) &&
                        unit < static_cast<guint32>(caches.records_size) &&
                        capabilities_list[unit] != nullptr;
    const bool maximum = record && unit < static_cast<guint32>(caches.maxima_size) &&
                         load_maximum(&max_magnifications[unit]) > 0;
    // An index past the count is refused from it.
    const bool past = count && unit >= static_cast<guint32>(caches.count);
    // Only what would answer without an exchange: a fill asks the daemon anyway.
    opticsd = past || (what == Relied::kCount ? count : what == Relied::kRecord ? record : maximum);
    opticsd = opticsd && optics_daemon;
    pixd = image_daemon && record && caches.record_pixd[unit] != 0;
  }
  bool replaced = false;
  if (opticsd) replaced = co_await optics::owner_replaced(optics::kOpticsdBusName);
  if (pixd) {
    Owned<gchar> name = optics::pixd_bus_name(unit);
    const bool pixd_replaced = co_await optics::owner_replaced(name.get());
    replaced = replaced || pixd_replaced;
  }
  co_return replaced;
}

}  // namespace optics::co

namespace {

using namespace optics::co;

// A unit's capability record as its daemons give it now, kept for the unit.
Op<gboolean> fill_capabilities(guint32 unit, OpticsCapabilities *capabilities, GError **error) {
  Owned<gchar> pixd = optics::pixd_bus_name(unit);
  const guint64 opticsd_before = optics::daemon_generation(optics::kOpticsdBusName);
  const bool opticsd_watched = optics::owner_watched(optics::kOpticsdBusName);
  // The three questions answer FALSE also on failure: each is caught apart.
  // The first two are independent: sent together where replies are awaited
  // asynchronously, one after the other where each call blocks.
  // Plain locations, written as each step ends, not when the statement does.
  GError *zoom_error = nullptr, *focus_error = nullptr;
  const auto [zoom, focus] = co_await optics::Both<gboolean, gboolean>(
      opticsd_zoom_is_zoom_controllable(unit, &zoom_error),
      opticsd_focus_is_focus_controllable(unit, &focus_error), &zoom_error);
  Owned<GError> failure(zoom_error), focus_failure(focus_error);
  if (propagate(failure, error) || propagate(focus_failure, error)) co_return FALSE;
  const guint64 opticsd_generation =
      optics::fill_generation(optics::kOpticsdBusName, opticsd_before, opticsd_watched);
  OpticsFocusMode mode = OPTICS_FOCUS_MODE_NONE;
  guint64 pixd_generation = 0;
  if (focus) {
    const guint64 pixd_before = optics::daemon_generation(pixd.get());
    const bool pixd_watched = optics::owner_watched(pixd.get());
    mode = co_await pixd_autofocus_get_focus_mode(unit, out(failure));
    if (propagate(failure, error)) co_return FALSE;
    pixd_generation = optics::fill_generation(pixd.get(), pixd_before, pixd_watched);
  }
  if (optics::logging())
    optics::log_event("cache-fill", "capabilities of unit %u: zoom %s, focus %s", unit,
                      zoom ? "yes" : "no",
                      mode == OPTICS_FOCUS_MODE_CONTINUOUS     ? "continuous"
                      : mode == OPTICS_FOCUS_MODE_INSTALLATION ? "installation"
                                                               : "no");
  {
    std::lock_guard<std::mutex> hold(caches.lock);
    const OpticsCapabilities *record = record_of_kind_locked(zoom, mode);
    // The count may have changed meanwhile: a slot is kept only for a unit it names.
    if (cacheable(unit) && unit < static_cast<guint32>(caches.records_size) && caches.count > 0 &&
        unit < static_cast<guint32>(caches.count)) {
      g_atomic_pointer_set(&capabilities_list[unit], const_cast<OpticsCapabilities *>(record));
      caches.record_opticsd[unit] = opticsd_generation;
      caches.record_pixd[unit] = pixd_generation;
    }
    *capabilities = *record;
  }
  co_return TRUE;
}

}  // namespace

namespace optics::co {

Op<gboolean> opticsd_optics_get_capabilities(guint32 unit, OpticsCapabilities *capabilities,
                                             GError **error, bool focus_needed) {
  gint32 n = 0;
  if (const auto ok = co_await unit_count(unit, &n, error); !ok) co_return FALSE;
  Owned<gchar> pixd = optics::pixd_bus_name(unit);
  const OpticsCapabilities *known = nullptr;
  {
    std::lock_guard<std::mutex> hold(caches.lock);
    grow_locked(&capabilities_list, &caches.records_size, n);
    if (cacheable(unit)) known = static_cast<const OpticsCapabilities *>(capabilities_list[unit]);
  }
  if (known != nullptr) {
    const guint64 opticsd_now = optics::daemon_generation(optics::kOpticsdBusName);
    const guint64 pixd_now = optics::daemon_generation(pixd.get());
    bool valid = false;
    {
      std::lock_guard<std::mutex> hold(caches.lock);
      known = static_cast<const OpticsCapabilities *>(capabilities_list[unit]);
      valid =
          known != nullptr && caches.record_opticsd[unit] == opticsd_now &&
          (!focus_needed || caches.record_pixd[unit] == 0 || caches.record_pixd[unit] == pixd_now);
    }
    if (valid) {
      *capabilities = *known;
      co_return TRUE;
    }
    if (known != nullptr && optics::logging())
      optics::log_event("cache-drop", "capabilities of unit %u: a daemon changed, asked again",
                        unit);
  }

  // Asynchronous callers that miss together share one fill.
  Owned<gchar> key(g_strdup_printf("capabilities of unit %u", unit));
  optics::FillOutcome<OpticsCapabilities> filled =
      co_await optics::shared_fill<OpticsCapabilities>(
          key.get(), [unit](OpticsCapabilities *record, GError **e) {
            return fill_capabilities(unit, record, e);
          });
  if (!filled.ok) {
    if (filled.error) g_propagate_error(error, filled.error.release());
    co_return FALSE;
  }
  *capabilities = filled.value;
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

}  // namespace optics::co

namespace {

// A unit's maximum magnification as the optics daemon gives it now, kept.
Op<gboolean> fill_maximum(guint32 unit, gdouble *max_magnification, GError **error) {
  gint32 count = 0;
  if (const auto ok = co_await unit_count(unit, &count, error); !ok) co_return FALSE;
  const guint64 before = optics::daemon_generation(optics::kOpticsdBusName);
  const bool watched = optics::owner_watched(optics::kOpticsdBusName);
  // A refused maximum (NaN included) leaves the cache as it was.
  gdouble maximum = 0;
  if (const auto ok = co_await read_double(unit, kMaxMagnification, nullptr, &maximum, error); !ok)
    co_return FALSE;
  const guint64 generation = optics::fill_generation(optics::kOpticsdBusName, before, watched);
  // A later read replaces the entry (an FBC switch changes the maximum).
  gdouble was = 0;
  {
    std::lock_guard<std::mutex> hold(caches.lock);
    grow_locked(&max_magnifications, &caches.maxima_size, count);
    gdouble *entry = &max_magnifications[unit];
    was = load_maximum(entry);
    store_maximum(entry, maximum);
    if (cacheable(unit)) caches.maximum_generation[unit] = generation;
  }
  if (optics::logging())
    optics::log_event("cache-fill", "maximum magnification of unit %u: %g (was %g)", unit, maximum,
                      was);
  *max_magnification = maximum;
  co_return TRUE;
}

}  // namespace

namespace optics::co {

Op<gboolean> opticsd_zoom_update_magnification_limits(guint32 unit, gdouble *min_magnification,
                                                      gdouble *max_magnification, GError **error) {
  // Asynchronous callers that read it together share one question.
  Owned<gchar> key(g_strdup_printf("maximum magnification of unit %u", unit));
  optics::FillOutcome<gdouble> filled = co_await optics::shared_fill<gdouble>(
      key.get(), [unit](gdouble *maximum, GError **e) { return fill_maximum(unit, maximum, e); });
  if (!filled.ok) {
    if (filled.error) g_propagate_error(error, filled.error.release());
    co_return FALSE;
  }
  *min_magnification = 1.0;
  *max_magnification = filled.value;
  co_return TRUE;
}

Op<gboolean> opticsd_zoom_get_magnification_limits(guint32 unit, gdouble *min_magnification,
                                                   gdouble *max_magnification, bool *cached,
                                                   GError **error) {
  gint32 count = 0;
  if (const auto ok = co_await unit_count(unit, &count, error); !ok) co_return FALSE;
  const guint64 now = optics::daemon_generation(optics::kOpticsdBusName);
  gdouble known = 0;
  bool dropped = false;
  {
    std::lock_guard<std::mutex> hold(caches.lock);
    if (max_magnifications != nullptr && cacheable(unit) &&
        unit < static_cast<guint32>(caches.maxima_size)) {
      known = load_maximum(&max_magnifications[unit]);
      if (known > 0 && caches.maximum_generation[unit] != now) {
        store_maximum(&max_magnifications[unit], 0);
        known = 0;
        dropped = true;
      }
    }
  }
  if (dropped && optics::logging())
    optics::log_event("cache-drop",
                      "maximum magnification of unit %u: the optics daemon changed, "
                      "asked again",
                      unit);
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
  const gboolean named =
      co_await read_name(unit, kGetDayNight, enum_utils_string_to_daynight_state, &value, error);
  if (!named) co_return FALSE;
  *state = static_cast<OpticsDaynightState>(value);
  co_return TRUE;
}

Op<gboolean> opticsd_daynight_set_daynight_mode(guint32 unit, gint32 mode, GError **error) {
  return send_name(unit, kSetDayNightMode, enum_utils_daynight_mode_to_string(mode), error);
}

Op<gboolean> opticsd_daynight_get_daynight_mode(guint32 unit, OpticsDaynightMode *mode,
                                                GError **error) {
  gint32 value = 0;
  const gboolean named =
      co_await read_name(unit, kGetDayNightMode, enum_utils_string_to_daynight_mode, &value, error);
  if (!named) co_return FALSE;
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
  const gboolean named =
      co_await read_name(unit, kResetStatus, enum_utils_string_to_reset_status, &value, error);
  if (!named) co_return FALSE;
  *status = static_cast<OpticsResetStatus>(value);
  co_return TRUE;
}

}  // namespace optics::co

// The exported bindings: each operation above, carried out blocking.
extern "C" {

namespace co = optics::co;

gint32 dbus_opticsd_optics_get_nbr_of_optics(GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(
      co::confirmed(0, co::Relied::kCount, true, co::opticsd_optics_get_nbr_of_optics(error)));
}

gboolean dbus_opticsd_optics_get_capabilities(guint32 unit, OpticsCapabilities *capabilities,
                                              GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(co::confirmed(unit, co::Relied::kRecord, true,
                             co::opticsd_optics_get_capabilities(unit, capabilities, error)));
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
  return block(co::confirmed(unit, co::Relied::kMaximum, true,
                             co::opticsd_zoom_get_magnification_limits(
                                 unit, min_magnification, max_magnification, &cached, error)));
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
