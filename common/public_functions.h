// SPDX-License-Identifier: LGPL-2.1-or-later
// The public functions, once: each row names a function (without its optics_
// prefix), its arguments after the unit and its out-values, each as (type,
// name) as optics.h declares them (an out-value by the type it points to).
// The library makes each function's three entry points from this list, which
// so export the types as the header spells them; the tools, tests and
// benchmarks make their tables of pairs from it and take the types from the
// declarations. tests/check_public_list.py holds the list and optics.h together.
#ifndef OPTICS_PUBLIC_FUNCTIONS_H
#define OPTICS_PUBLIC_FUNCTIONS_H

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

// clang-format off
#define OPTICS_PUBLIC_FUNCTIONS(X)                                                                 \
  X(get_capabilities, (), ((OpticsCapabilities, capabilities)))                                    \
  X(set_trace_mode, ((OpticsZoomTraceMode, mode)), ())                                             \
  X(set_zoom_speed, ((gdouble, speed)), ())                                                        \
  X(get_zoom_speed, (), ((gdouble, speed)))                                                        \
  X(set_zoom, ((gdouble, zoom)), ())                                                               \
  X(get_zoom, (), ((gdouble, zoom)))                                                               \
  X(get_magnification_limits, (), ((gdouble, min_magnification), (gdouble, max_magnification)))    \
  X(stop_zoom, (), ())                                                                             \
  X(set_focus, ((gdouble, focus)), ())                                                             \
  X(get_focus, (), ((gdouble, focus)))                                                             \
  X(set_focus_window,                                                                              \
    ((gdouble, upper_left_x), (gdouble, upper_left_y), (gdouble, width), (gdouble, height)), ())   \
  X(get_focus_window, (),                                                                          \
    ((gdouble, upper_left_x), (gdouble, upper_left_y), (gdouble, width), (gdouble, height)))       \
  X(perform_focus_search, (), ())                                                                  \
  X(enable_continuous_autofocus, ((gboolean, enabled)), ())                                        \
  X(get_continuous_autofocus_enabled_status, (), ((gboolean, enabled)))                            \
  X(enable_spotfocus, ((gboolean, enabled)), ())                                                   \
  X(set_focus_near_limit, ((gdouble, near_limit)), ())                                             \
  X(set_focus_far_limit, ((gdouble, far_limit)), ())                                               \
  X(set_dioptre, ((gdouble, dioptre)), ())                                                         \
  X(dioptre_to_generic_focus, ((gdouble, dioptre)), ((gdouble, focus_out)))                        \
  X(set_dome_compensation, ((gboolean, enabled)), ())                                              \
  X(set_assisted_autofocus, ((gboolean, enabled)), ())                                             \
  X(get_uncompensated_margin_dioptre_limits, (),                                                   \
    ((gdouble, min_margin_dioptre), (gdouble, max_margin_dioptre)))                                \
  X(enable_ir_compensation, ((gboolean, enabled)), ())                                             \
  X(enable_FBC, ((gboolean, enabled)), ())                                                         \
  X(stop_focus, (), ())                                                                            \
  X(get_focus_moving, (), ((gboolean, moving)))                                                    \
  X(set_daynight_state, ((OpticsDaynightState, state)), ())                                        \
  X(get_daynight_state, (), ((OpticsDaynightState, state)))                                        \
  X(set_daynight_mode, ((OpticsDaynightMode, mode)), ())                                           \
  X(get_daynight_mode, (), ((OpticsDaynightMode, mode)))                                           \
  X(is_daynight_controllable, (), ())                                                              \
  X(calibrate, (), ())                                                                             \
  X(reset_positions,                                                                               \
    ((gboolean, selector_1), (gboolean, selector_2), (gboolean, selector_3),                       \
     (gboolean, selector_4)),                                                                      \
    ())                                                                                            \
  X(get_camerablock_status, (), ((gint32, status)))                                                \
  X(get_reset_status, (), ((OpticsResetStatus, status)))                                           \
  X(get_fov_limits, (),                                                                            \
    ((gdouble, wide_horizontal), (gdouble, wide_vertical), (gdouble, tele_horizontal),             \
     (gdouble, tele_vertical)))
// clang-format on

// OPTICS_EACH(M, f, (a, b)) is M(f, a) M(f, b): each element of a row's list.
#define OPTICS_LIST(...) __VA_ARGS__
#define OPTICS_EACH(M, f, list) OPTICS_EACH_EXPANDED(M, f, OPTICS_LIST list)
#define OPTICS_EACH_EXPANDED(M, f, ...) OPTICS_EACH_COUNTED(M, f, __VA_ARGS__)
#define OPTICS_EACH_COUNTED(M, f, ...)                                                  \
  __VA_OPT__(OPTICS_EACH_PICK(__VA_ARGS__, OPTICS_EACH_4, OPTICS_EACH_3, OPTICS_EACH_2, \
                              OPTICS_EACH_1, )(M, f, __VA_ARGS__))
#define OPTICS_EACH_PICK(a, b, c, d, which, ...) which
#define OPTICS_EACH_1(M, f, a) M(f, a)
#define OPTICS_EACH_2(M, f, a, b) M(f, a) M(f, b)
#define OPTICS_EACH_3(M, f, a, b, c) M(f, a) M(f, b) M(f, c)
#define OPTICS_EACH_4(M, f, a, b, c, d) M(f, a) M(f, b) M(f, c) M(f, d)

// The two halves of an element (type, name).
#define OPTICS_TYPE(type, name) type
#define OPTICS_NAMED(type, name) name

namespace optics {

// What a _finish function gives: gboolean (GAsyncResult *, Outs *..., GError **)
// gives std::tuple<Outs...>.
template <typename F>
struct FinishOutsOf;
template <typename R, typename Result, typename... P>
struct FinishOutsOf<R(Result, P...)> {
  template <std::size_t... I>
  static auto pick(std::index_sequence<I...>)
      -> std::tuple<std::remove_pointer_t<std::tuple_element_t<I, std::tuple<P...>>>...>;
  using type = decltype(pick(std::make_index_sequence<sizeof...(P) - 1>()));
};
template <typename F>
struct FinishOutsOf<F *> : FinishOutsOf<F> {};
template <auto finish>
using FinishOuts = typename FinishOutsOf<std::remove_pointer_t<decltype(finish)>>::type;

}  // namespace optics

#endif  // OPTICS_PUBLIC_FUNCTIONS_H
