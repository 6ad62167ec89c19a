// SPDX-License-Identifier: LGPL-2.1-or-later
// The image daemon's FieldOfView object.
#include "simulator.h"

namespace optics_sim {

namespace {

constexpr char kFieldOfView[] = "com.vorn.FieldOfView";
// The position is the index into the unit's fov values: getter i reads fov[i], so TeleHorizontal,
// entry 2, reports fov[2]. Reordering the names alone would publish each moved angle under the
// wrong name.
const char *const kAngleNames[] = {"WideHorizontal", "WideVertical", "TeleHorizontal",
                                   "TeleVertical"};

}  // namespace

void register_fov_members(Members &m) {
  const ObjectKind object = ObjectKind::PixdFieldOfView;
  // The getter captures i by value, because it is called when this loop and its counter are gone.
  for (size_t i = 0; i < G_N_ELEMENTS(kAngleNames); i++)
    m.property(object, kFieldOfView, kAngleNames[i], "d",
               [i](Context &c) { return g_variant_new_double(c.unit.fov[i]); });

  // The values of the named properties that the interface has; unknown names are left out.
  m.method(object, "com.vorn.ExtendedProperties", "GetMany",
           {{"interface_name", "s"}, {"property_names", "as"}}, {{"values", "a{sv}"}},
           [](Context &c, GVariant *params) {
             const gchar *interface = nullptr;
             // With "&s" the string is borrowed from params and must not be freed.
             g_variant_get_child(params, 0, "&s", &interface);
             // This call returns a reference of our own, which Owned drops; the borrowed name
             // pointers below depend on it.
             optics::Owned<GVariant> names(g_variant_get_child_value(params, 1));
             GVariantBuilder values;
             g_variant_builder_init(&values, G_VARIANT_TYPE("a{sv}"));
             for (gsize i = 0; i < g_variant_n_children(names.get()); i++) {
               const gchar *name = nullptr;
               g_variant_get_child(names.get(), i, "&s", &name);
               const PropertyGetter *getter =
                   c.sim.members().find_getter(ObjectKind::PixdFieldOfView, interface, name);
               if (getter != nullptr) g_variant_builder_add(&values, "{sv}", name, (*getter)(c));
             }
             // g_variant_new ends the builder and takes its contents, so no clear is needed.
             return Result::ok(g_variant_new("(a{sv})", &values));
           });
}

}  // namespace optics_sim
