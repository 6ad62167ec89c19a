// SPDX-License-Identifier: LGPL-2.1-or-later
// What the library asks of a unit before anything else: can it zoom, can it focus.
#include "simulator.h"

namespace optics_sim {

void register_discovery_members(Members &m) {
  m.property(ObjectKind::OpticsdUnit, "com.vorn.Zoom1", "ControllableZoom", "b",
             [](Context &c) { return g_variant_new_boolean(c.unit.zoom_controllable); });
  m.property(ObjectKind::OpticsdUnit, "com.vorn.Focus1", "ControllableFocus", "b",
             [](Context &c) { return g_variant_new_boolean(c.unit.focus_controllable); });
}

}  // namespace optics_sim
