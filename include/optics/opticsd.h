/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* liboptics: the optics daemon's bindings: unit discovery, the capability
 * record and its caches, zoom, focus drive, FBC, day/night, maintenance.
 * Part of optics_lowlevel.h, which includes every layer; see there. */
#ifndef OPTICS_LOWLEVEL_OPTICSD_H
#define OPTICS_LOWLEVEL_OPTICSD_H

#include "types.h"

G_BEGIN_DECLS

/* Unit discovery and capabilities */

/* The capability cache: NULL until the first capability query that passes its
 * index check, then at least one slot per unit, each NULL until that unit's
 * record is complete. A record belongs to the daemons that answered it: when
 * they are replaced the slot is filled again, and when the unit count grows a
 * larger array replaces this one; a record or array once published stays
 * readable until unload. Owned by the library, which frees it at unload: read
 * it, never write or free it. */
OPTICS_API extern OpticsCapabilities **capabilities_list;

/* The number of units: the objects "/com/vorn/Optics" plus one character that
 * the optics daemon's object manager ("GetManagedObjects" at "/com/vorn")
 * lists. Asked once, then cached while the same optics daemon runs; a failure
 * or a count of 0 caches nothing.
 * Returns: the count (0 or more), or -1 with @error set
 *   (OPTICS_ERROR_DBUS_CONNECTION or OPTICS_ERROR_DBUS_CALL). */
OPTICS_API gint32 dbus_opticsd_optics_get_nbr_of_optics(GError **error);
/* The unit's capabilities, from capabilities_list or else from the daemons
 * ("ControllableZoom", "ControllableFocus", and the focus mode when the focus
 * is controllable), then cached. Checks the index against the unit count
 * itself: OPTICS_ERROR_INTERNAL (no detail) when it is not below it.
 * @capabilities: (out caller-allocates): written only on TRUE. */
OPTICS_API gboolean dbus_opticsd_optics_get_capabilities(
    guint32 optics_index, OpticsCapabilities *capabilities, GError **error);
/* The answer: the optics daemon's "ControllableZoom" of "com.vorn.Zoom1";
 * FALSE also on failure, with @error set. Not cached here. */
OPTICS_API gboolean dbus_opticsd_zoom_is_zoom_controllable(guint32 optics_index,
                                                           GError **error);
/* The answer: "ControllableFocus" of "com.vorn.Focus1"; FALSE also on failure. */
OPTICS_API gboolean dbus_opticsd_focus_is_focus_controllable(
    guint32 optics_index, GError **error);

/* Zoom bindings. The cache holds each unit's maximum magnification; an
 * entry not above 0 is empty. NULL until the first maximum is accepted, then
 * at least one entry per unit, kept while the same optics daemon runs (grown
 * as the capability cache is); owned by the library, freed at unload: read it,
 * never write or free it.
 *
 * The bindings below are on "com.vorn.Zoom1" of the optics daemon, one
 * exchange each; the getters range-check the reply
 * (OPTICS_ERROR_UNEXPECTED_RETURN with the value quoted) and a reply without
 * its value is OPTICS_ERROR_INTERNAL. */
OPTICS_API extern gdouble *max_magnifications;

/* "SetZoomTraceMode" with the mode's name; OPTICS_ERROR_INTERNAL without a
 * call for a mode outside OpticsZoomTraceMode. */

OPTICS_API gboolean dbus_opticsd_zoom_set_zoom_based_trace_mode(guint32 optics_index,
                                                               OpticsZoomTraceMode mode,
                                                               GError **error);
/* "SetZoomSpeed", the speed sent unchecked. */
OPTICS_API gboolean dbus_opticsd_zoom_set_zoom_speed(guint32 optics_index, gdouble speed,
                                                     GError **error);
/* "GetZoomSpeed", accepted in [0, 1]. */
OPTICS_API gboolean dbus_opticsd_zoom_get_zoom_speed(guint32 optics_index, gdouble *speed,
                                                     GError **error);
/* "SetMagnification", the factor sent unchecked. */
OPTICS_API gboolean dbus_opticsd_zoom_set_magnification(guint32 optics_index,
                                                        gdouble magnification,
                                                        GError **error);
/* "GetMagnification", accepted in [0, 1000]. */
OPTICS_API gboolean dbus_opticsd_zoom_get_magnification(guint32 optics_index,
                                                        gdouble *magnification,
                                                        GError **error);
/* Reads "MaxMagnification" whatever the cache holds; a maximum in [1, 1000]
 * is stored in max_magnifications and written out with the minimum 1.0. The
 * index is checked against the unit count: OPTICS_ERROR_INTERNAL when it is
 * not below it. */
OPTICS_API gboolean dbus_opticsd_zoom_update_magnification_limits(
    guint32 optics_index, gdouble *min_magnification, gdouble *max_magnification,
    GError **error);
/* The limits from max_magnifications without an exchange when the unit's
 * entry is filled, else as the update above. */
OPTICS_API gboolean dbus_opticsd_zoom_get_magnification_limits(guint32 optics_index,
                                                              gdouble *min_magnification,
                                                              gdouble *max_magnification,
                                                              GError **error);
/* "Stop". */
OPTICS_API gboolean dbus_opticsd_zoom_stop_zoom(guint32 optics_index, GError **error);

/* Focus drive bindings (optics daemon): on "com.vorn.Focus1", one exchange
 * each, two for the margin limits. */

/* The properties "MinMarginDioptre" and "MaxMarginDioptre", both read before
 * either is checked: each in [-1000, 1000], the minimum not above the maximum. */
OPTICS_API gboolean dbus_opticsd_focus_get_uncompensated_margin_dioptre_limits(
    guint32 optics_index, gdouble *min_margin_dioptre, gdouble *max_margin_dioptre,
    GError **error);
/* "SetEnabledIrCompensation". */
OPTICS_API gboolean dbus_opticsd_focus_enable_ir_compensation(guint32 optics_index,
                                                              gboolean enabled,
                                                              GError **error);
/* "SetFBCEnabled" alone: neither "FBCSupported" nor the refresh of
 * max_magnifications that optics_enable_FBC() adds. */
OPTICS_API gboolean dbus_opticsd_focus_enable_FBC(guint32 optics_index, gboolean enabled,
                                                  GError **error);
/* The answer: the property "FBCSupported".
 * TRUE: supported. FALSE: not supported, or failure when *error is set. */
OPTICS_API gboolean dbus_opticsd_focus_get_FBC_supported(guint32 optics_index,
                                                         GError **error);
/* "Stop". */
OPTICS_API gboolean dbus_opticsd_focus_stop_focus(guint32 optics_index, GError **error);
/* The property "isMoving". */
OPTICS_API gboolean dbus_opticsd_focus_get_focus_moving(guint32 optics_index,
                                                        gboolean *moving, GError **error);

/* Day/night bindings: on "com.vorn.DayNight1" of the optics daemon, one
 * exchange each. A value outside its enumeration is OPTICS_ERROR_INTERNAL
 * without a call; a name received that is none of the enumeration is
 * OPTICS_ERROR_UNEXPECTED_RETURN quoting it. */

/* "SetDayNight" with the state's name. */
OPTICS_API gboolean dbus_opticsd_daynight_set_daynight_state(guint32 optics_index,
                                                             OpticsDaynightState state,
                                                             GError **error);
/* "GetDayNight". */
OPTICS_API gboolean dbus_opticsd_daynight_get_daynight_state(guint32 optics_index,
                                                             OpticsDaynightState *state,
                                                             GError **error);
/* "SetDayNightMode" with the mode's name. */
OPTICS_API gboolean dbus_opticsd_daynight_set_daynight_mode(guint32 optics_index,
                                                            OpticsDaynightMode mode,
                                                            GError **error);
/* "GetDayNightMode". */
OPTICS_API gboolean dbus_opticsd_daynight_get_daynight_mode(guint32 optics_index,
                                                            OpticsDaynightMode *mode,
                                                            GError **error);
/* The answer: the property "ControllableDayNight"; FALSE also on failure. */
OPTICS_API gboolean dbus_opticsd_is_daynight_controllable(guint32 optics_index,
                                                          GError **error);

/* Maintenance and status bindings: on "com.vorn.Optics2" of the optics daemon,
 * one exchange each. */

/* "Reset"; the reply is not read. */
OPTICS_API gboolean dbus_opticsd_optics_calibrate_optics(guint32 optics_index,
                                                         GError **error);
/* "ResetPositions" with the four selectors, also when all are FALSE; a FALSE
 * answer is OPTICS_ERROR_RESET_POSITIONS. */
OPTICS_API gboolean dbus_opticsd_optics_reset_optics_positions(guint32 optics_index,
                                                               gboolean selector_1,
                                                               gboolean selector_2,
                                                               gboolean selector_3,
                                                               gboolean selector_4,
                                                               GError **error);
/* "GetDriverStatus", accepted in [0, 65536]. */
OPTICS_API gboolean dbus_opticsd_optics_get_camerablock_status(guint32 optics_index,
                                                               gint32 *status,
                                                               GError **error);
/* The property "ResetStatus", a name of OpticsResetStatus. */
OPTICS_API gboolean dbus_opticsd_optics_get_reset_status(guint32 optics_index,
                                                         OpticsResetStatus *status,
                                                         GError **error);

G_END_DECLS

#endif /* OPTICS_LOWLEVEL_OPTICSD_H */
