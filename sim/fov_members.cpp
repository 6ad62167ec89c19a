// The image daemon's FieldOfView object.
#include "simulator.h"

namespace optics_sim {

namespace {

constexpr char kFieldOfView[] = "com.vorn.FieldOfView";
const char *const kAngleNames[] = {"WideHorizontal", "WideVertical", "TeleHorizontal",
                                   "TeleVertical"};

}  // namespace

void register_fov_members(Members &m) {
  const ObjectKind object = ObjectKind::PixdFieldOfView;
  for (size_t i = 0; i < G_N_ELEMENTS(kAngleNames); i++)
    m.property(object, kFieldOfView, kAngleNames[i],
               [i](Context &c) { return g_variant_new_double(c.unit.fov[i]); });

  // The values of the named properties that the interface has; unknown names are left out.
  m.method(object, "com.vorn.ExtendedProperties", "GetMany", [](Context &c, GVariant *params) {
    if (params == nullptr || !g_variant_is_of_type(params, G_VARIANT_TYPE("(sas)")))
      return Result::invalid_args("GetMany takes (sas)");
    const gchar *interface = nullptr;
    GVariantIter *names = nullptr;
    g_variant_get(params, "(&sas)", &interface, &names);
    GVariantBuilder values;
    g_variant_builder_init(&values, G_VARIANT_TYPE("a{sv}"));
    const gchar *name = nullptr;
    while (g_variant_iter_loop(names, "&s", &name)) {
      const PropertyGetter *getter =
          c.sim.members().find_getter(ObjectKind::PixdFieldOfView, interface, name);
      if (getter != nullptr) g_variant_builder_add(&values, "{sv}", name, (*getter)(c));
    }
    g_variant_iter_free(names);
    return Result::ok(g_variant_new("(a{sv})", &values));
  });
}

}  // namespace optics_sim
