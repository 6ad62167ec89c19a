// Every binding and public function against generated replies of any shape:
// no abort, no GLib warning, FALSE only with an error of ours, TRUE only with
// out-values inside their contract, out-values untouched on FALSE.
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bus_fixture.h"
#include "reply_generator.h"

using namespace optics_test;
using optics_sim::Answer;
using optics_sim::Device;
using optics_sim::FocusKind;
using optics_sim::Match;

namespace {

constexpr double kSentinel = -7777.25;
constexpr gint32 kIntSentinel = 0x5a5a5a5a;

struct Outcome {
  gboolean ok;
  bool untouched;   // every out-value still holds its sentinel
  bool in_range;    // every out-value inside its contract (read only when ok)
  bool answer_not_success = false;
};

using Target = std::function<Outcome(guint32 unit, GError **error)>;

[[maybe_unused]] bool unit_range(double v) { return v >= 0.0 && v <= 1.0; }
bool is_bool(gboolean b) { return b == TRUE || b == FALSE; }

struct Doubles {
  double v[4] = {kSentinel, kSentinel, kSentinel, kSentinel};
  bool untouched() const {
    for (double d : v)
      if (d != kSentinel) return false;
    return true;
  }
};

[[maybe_unused]] Outcome one_double(gboolean (*f)(guint32, gdouble *, GError **), bool (*range)(double),
                   guint32 unit, GError **error) {
  double out = kSentinel;
  gboolean ok = f(unit, &out, error);
  return {ok, out == kSentinel, ok && range(out)};
}

[[maybe_unused]] Outcome one_bool(gboolean (*f)(guint32, gboolean *, GError **), guint32 unit, GError **error) {
  gboolean out = kIntSentinel;
  gboolean ok = f(unit, &out, error);
  return {ok, out == kIntSentinel, ok && is_bool(out)};
}

Outcome no_out(gboolean ok) { return {ok, true, true}; }

Outcome answer(gboolean yes) {
  Outcome o{yes, true, true};
  o.answer_not_success = true;
  return o;
}

// The targets, by name. Each call runs against whatever the generator scripted.
std::vector<std::pair<const char *, Target>> targets() {
  std::vector<std::pair<const char *, Target>> t;
  auto add = [&](const char *name, Target f) { t.emplace_back(name, std::move(f)); };

  add("dbus_get_property_opticsd", [](guint32 u, GError **e) {
    GVariant *v = dbus_get_property_opticsd(u, "com.vorn.Zoom1", "MaxMagnification", e);
    bool ok = v != nullptr;
    if (v) g_variant_unref(v);
    return no_out(ok);
  });
  add("dbus_call_pixd", [](guint32 u, GError **e) {
    GVariant *v = dbus_call_pixd(u, "Focus", "com.vorn.ContinuousFocus", "SetDioptre",
                                 g_variant_new("(d)", 1.5), e);
    bool ok = v != nullptr;
    if (v) g_variant_unref(v);
    return no_out(ok);
  });
  add("dbus_opticsd_zoom_is_zoom_controllable",
      [](guint32 u, GError **e) { return answer(dbus_opticsd_zoom_is_zoom_controllable(u, e)); });
  add("dbus_opticsd_focus_is_focus_controllable",
      [](guint32 u, GError **e) { return answer(dbus_opticsd_focus_is_focus_controllable(u, e)); });
  add("dbus_pixd_autofocus_get_focus_mode", [](guint32 u, GError **e) {
    OpticsFocusMode m = dbus_pixd_autofocus_get_focus_mode(u, e);
    Outcome o = answer(m != OPTICS_FOCUS_MODE_NONE);
    o.in_range = m >= OPTICS_FOCUS_MODE_NONE && m <= OPTICS_FOCUS_MODE_INSTALLATION;
    return o;
  });
  add("dbus_opticsd_optics_get_capabilities", [](guint32 u, GError **e) {
    OpticsCapabilities c;
    memset(&c, 0x5a, sizeof c);
    gboolean ok = dbus_opticsd_optics_get_capabilities(u, &c, e);
    bool untouched = c.zoom_supported == kIntSentinel && c.autofocus_supported == kIntSentinel;
    bool range = is_bool(c.zoom_supported) && is_bool(c.focus_supported) &&
                 c.focus_supported == c.autofocus_supported &&
                 (c.continuous_focus_supported + c.installation_focus_supported) ==
                     (c.focus_supported ? 1 : 0);
    return Outcome{ok, untouched, ok && range};
  });
  // Zoom
  add("optics_set_trace_mode", [](guint32 u, GError **e) { return no_out(optics_set_trace_mode(u, OPTICS_ZOOM_TRACE_MODE_CONST, e)); });
  add("optics_set_zoom_speed", [](guint32 u, GError **e) { return no_out(optics_set_zoom_speed(u, 0.5, e)); });
  add("optics_get_zoom_speed", [](guint32 u, GError **e) { return one_double(optics_get_zoom_speed, unit_range, u, e); });
  add("optics_set_zoom", [](guint32 u, GError **e) { return no_out(optics_set_zoom(u, 0.25, e)); });
  add("optics_get_zoom", [](guint32 u, GError **e) {
    return one_double(optics_get_zoom, [](double z) { return std::isfinite(z) != 0; }, u, e);
  });
  add("optics_get_magnification_limits", [](guint32 u, GError **e) {
    Doubles d;
    gboolean ok = optics_get_magnification_limits(u, &d.v[0], &d.v[1], e);
    return Outcome{ok, d.untouched(), ok && d.v[0] == 1.0 && d.v[1] >= 1.0 && d.v[1] <= 1000.0};
  });
  add("dbus_opticsd_zoom_update_magnification_limits", [](guint32 u, GError **e) {
    Doubles d;
    gboolean ok = dbus_opticsd_zoom_update_magnification_limits(u, &d.v[0], &d.v[1], e);
    return Outcome{ok, d.untouched(), ok && d.v[0] == 1.0 && d.v[1] >= 1.0 && d.v[1] <= 1000.0};
  });
  add("dbus_opticsd_zoom_get_magnification", [](guint32 u, GError **e) {
    return one_double(dbus_opticsd_zoom_get_magnification, [](double m) { return m >= 0.0 && m <= 1000.0; }, u, e);
  });
  add("optics_stop_zoom", [](guint32 u, GError **e) { return no_out(optics_stop_zoom(u, e)); });
  // Focus
  add("optics_set_focus", [](guint32 u, GError **e) { return no_out(optics_set_focus(u, 0.5, e)); });
  add("optics_get_focus", [](guint32 u, GError **e) { return one_double(optics_get_focus, unit_range, u, e); });
  add("optics_set_focus_window", [](guint32 u, GError **e) { return no_out(optics_set_focus_window(u, 0.1, 0.1, 0.5, 0.5, e)); });
  add("optics_get_focus_window", [](guint32 u, GError **e) {
    Doubles d;
    gboolean ok = optics_get_focus_window(u, &d.v[0], &d.v[1], &d.v[2], &d.v[3], e);
    return Outcome{ok, d.untouched(), ok && optics_utils_validate_focus_window(d.v[0], d.v[1], d.v[2], d.v[3])};
  });
  add("optics_perform_focus_search", [](guint32 u, GError **e) { return no_out(optics_perform_focus_search(u, e)); });
  // Continuous autofocus
  add("optics_enable_continuous_autofocus", [](guint32 u, GError **e) { return no_out(optics_enable_continuous_autofocus(u, TRUE, e)); });
  add("optics_get_continuous_autofocus_enabled_status", [](guint32 u, GError **e) { return one_bool(optics_get_continuous_autofocus_enabled_status, u, e); });
  add("optics_enable_spotfocus", [](guint32 u, GError **e) { return no_out(optics_enable_spotfocus(u, TRUE, e)); });
  add("optics_set_focus_near_limit", [](guint32 u, GError **e) { return no_out(optics_set_focus_near_limit(u, 0.2, e)); });
  add("optics_set_focus_far_limit", [](guint32 u, GError **e) { return no_out(optics_set_focus_far_limit(u, 0.8, e)); });
  add("optics_set_dioptre", [](guint32 u, GError **e) { return no_out(optics_set_dioptre(u, 2.5, e)); });
  add("optics_dioptre_to_generic_focus", [](guint32 u, GError **e) {
    double out = kSentinel;
    gboolean ok = optics_dioptre_to_generic_focus(u, 2.5, &out, e);
    return Outcome{ok, out == kSentinel, ok && unit_range(out)};
  });
  add("optics_set_dome_compensation", [](guint32 u, GError **e) { return no_out(optics_set_dome_compensation(u, TRUE, e)); });
  add("optics_set_assisted_autofocus", [](guint32 u, GError **e) { return no_out(optics_set_assisted_autofocus(u, FALSE, e)); });
  // Focus drive
  add("optics_get_uncompensated_margin_dioptre_limits", [](guint32 u, GError **e) {
    Doubles d;
    gboolean ok = optics_get_uncompensated_margin_dioptre_limits(u, &d.v[0], &d.v[1], e);
    return Outcome{ok, d.untouched(),
                   ok && optics_utils_validate_dioptre(d.v[0]) && optics_utils_validate_dioptre(d.v[1]) && d.v[0] <= d.v[1]};
  });
  add("optics_enable_ir_compensation", [](guint32 u, GError **e) { return no_out(optics_enable_ir_compensation(u, TRUE, e)); });
  add("optics_enable_FBC", [](guint32 u, GError **e) { return no_out(optics_enable_FBC(u, TRUE, e)); });
  add("dbus_opticsd_focus_get_FBC_supported", [](guint32 u, GError **e) { return answer(dbus_opticsd_focus_get_FBC_supported(u, e)); });
  add("optics_stop_focus", [](guint32 u, GError **e) { return no_out(optics_stop_focus(u, e)); });
  add("optics_get_focus_moving", [](guint32 u, GError **e) { return one_bool(optics_get_focus_moving, u, e); });
  // Day/night
  add("optics_set_daynight_state", [](guint32 u, GError **e) { return no_out(optics_set_daynight_state(u, OPTICS_DAYNIGHT_STATE_NIGHT, e)); });
  add("optics_get_daynight_state", [](guint32 u, GError **e) {
    gint32 s = kIntSentinel;  // an enum variable may not hold a value outside its range
    gboolean ok = optics_get_daynight_state(u, reinterpret_cast<OpticsDaynightState *>(&s), e);
    return Outcome{ok, s == kIntSentinel, ok && (s == 0 || s == 1)};
  });
  add("optics_set_daynight_mode", [](guint32 u, GError **e) { return no_out(optics_set_daynight_mode(u, OPTICS_DAYNIGHT_MODE_AUTO, e)); });
  add("optics_get_daynight_mode", [](guint32 u, GError **e) {
    gint32 m = kIntSentinel;
    gboolean ok = optics_get_daynight_mode(u, reinterpret_cast<OpticsDaynightMode *>(&m), e);
    return Outcome{ok, m == kIntSentinel, ok && m >= 0 && m <= 2};
  });
  add("optics_is_daynight_controllable", [](guint32 u, GError **e) { return answer(optics_is_daynight_controllable(u, e)); });
  // Maintenance and status
  add("optics_calibrate", [](guint32 u, GError **e) { return no_out(optics_calibrate(u, e)); });
  add("optics_reset_positions", [](guint32 u, GError **e) { return no_out(optics_reset_positions(u, TRUE, FALSE, TRUE, FALSE, e)); });
  add("optics_get_camerablock_status", [](guint32 u, GError **e) {
    gint32 s = kIntSentinel;
    gboolean ok = optics_get_camerablock_status(u, &s, e);
    return Outcome{ok, s == kIntSentinel, ok && s >= 0 && s <= 65536};
  });
  add("optics_get_reset_status", [](guint32 u, GError **e) {
    gint32 s = kIntSentinel;
    gboolean ok = optics_get_reset_status(u, reinterpret_cast<OpticsResetStatus *>(&s), e);
    return Outcome{ok, s == kIntSentinel, ok && s >= 0 && s <= 6};
  });
  // Field of view
  add("optics_get_fov_limits", [](guint32 u, GError **e) {
    Doubles d;
    gboolean ok = optics_get_fov_limits(u, &d.v[0], &d.v[1], &d.v[2], &d.v[3], e);
    bool range = true;
    for (double a : d.v) range &= optics_utils_validate_fov(a) != 0;
    return Outcome{ok, d.untouched(), ok && range};
  });
  return t;
}

guint32 env_number(const char *name, guint32 fallback) {
  const char *v = g_getenv(name);
  return v && *v ? static_cast<guint32>(strtoul(v, nullptr, 10)) : fallback;
}

class FuzzTest : public BusTest {};

TEST_F(FuzzTest, GeneratedRepliesNeverBreakTheContract) {
  Device d = Device::with_units(2);
  d.units[1].focus = FocusKind::Installation;
  start_sim(d);
  // Warm the caches the gates rest on, so the generated replies reach the bindings.
  for (guint32 u = 0; u < 2; u++) {
    ErrorSlot err;
    OpticsCapabilities caps;
    ASSERT_TRUE(optics_get_capabilities(u, &caps, &err));
    double lo, hi;
    ASSERT_TRUE(optics_get_magnification_limits(u, &lo, &hi, &err));
  }

  const guint32 seed = env_number("OPTICS_FUZZ_SEED", g_random_int());
  const guint32 iterations = env_number("OPTICS_FUZZ_ITERATIONS", 20000);
  printf("fuzz seed %u, %u calls (OPTICS_FUZZ_SEED=%u reproduces this run)\n", seed, iterations, seed);
  ReplyGenerator gen(seed);
  const auto all = targets();
  sim().clear_log();
  guint64 replies = 0, answered = 0, successes = 0;
  int findings = 0;
  for (guint32 i = 0; i < iterations && findings < 20; i++) {
    const auto &target = all[gen.below(static_cast<guint32>(all.size()))];
    const guint32 unit = gen.below(2);
    std::vector<Answer> answers;
    for (int k = 0; k < 3; k++) answers.push_back(gen.answer());
    replies += answers.size();
    answered += sim().count(Match{});  // the calls the previous target made
    sim().clear_log();
    sim().clear_scripts();
    sim().script(Match{}, std::move(answers));

    GError *error = nullptr;
    Outcome o = target.second(unit, &error);
    std::string where = std::string(target.first) + " unit " + std::to_string(unit) +
                        " call " + std::to_string(i) + " seed " + std::to_string(seed);
    bool bad = false;
    successes += o.ok ? 1 : 0;
    if (o.ok) {
      bad |= error != nullptr || !o.in_range;
    } else {
      bad |= !o.untouched;
      bad |= !o.answer_not_success && error == nullptr;
    }
    if (error != nullptr)
      bad |= error->domain != OPTICS_ERROR || error->code < 1 || error->code > 11;
    if (bad) {
      findings++;
      ADD_FAILURE() << where << ": result " << o.ok << ", untouched " << o.untouched
                    << ", in range " << o.in_range << ", error "
                    << (error ? error->message : "(none)");
    }
    g_clear_error(&error);
  }
  answered += sim().count(Match{});
  printf("%llu replies generated, %llu of them answered a call, %llu calls succeeded, %d findings\n",
         static_cast<unsigned long long>(replies), static_cast<unsigned long long>(answered),
         static_cast<unsigned long long>(successes), findings);
}

TEST_F(FuzzTest, DiscoveryTakesAnyObjectManagerReply) {
  start_sim(Device::with_units(2));
  const guint32 seed = env_number("OPTICS_FUZZ_SEED", g_random_int());
  printf("fuzz seed %u\n", seed);
  ReplyGenerator gen(seed);
  const Match objects = Match::method("org.freedesktop.DBus.ObjectManager", "GetManagedObjects");
  for (int i = 0; i < 500; i++) {
    sim().clear_scripts();
    sim().script(objects, {gen.answer()});
    GError *error = nullptr;
    gint32 n = dbus_opticsd_optics_get_nbr_of_optics(&error);
    if (n >= 0) {
      EXPECT_EQ(error, nullptr);
      EXPECT_LE(n, 4);
      break;  // the count is fixed from now on
    }
    ASSERT_NE(error, nullptr) << "seed " << seed << " call " << i;
    EXPECT_EQ(error->domain, OPTICS_ERROR);
    EXPECT_TRUE(error->code == 2 || error->code == 3) << error->message;
    g_clear_error(&error);
  }
}

}  // namespace
