// SPDX-License-Identifier: LGPL-2.1-or-later
// The call layer: one synchronous exchange with a daemon, and the steps
// every binding takes with its answer (read, check the type, check the
// range, write). The exchanges are exported (optics/call.h); the steps are
// the bindings' alone. Stands on the error layer only.
#ifndef OPTICS_DBUS_UTILS_H
#define OPTICS_DBUS_UTILS_H

#include "exchange.h"
#include "glib_owners.h"
#include "op.h"
#include "optics/call.h"
#include "optics_error.h"

namespace optics {

// Child `index` of a reply tuple, when the reply has it and it has `type`;
// otherwise OPTICS_ERROR_INTERNAL and nullptr.
Owned<GVariant> reply_child(GVariant *reply, gsize index, const GVariantType *type, GError **error);

// The same check for a value that is about to be read.
bool value_has_type(GVariant *value, const GVariantType *type, GError **error);

// Takes a parameter tuple being built (or a normal reference) for an
// operation: the operation owns exactly one reference either way.
inline Owned<GVariant> adopt(GVariant *parameters) {
  if (parameters != nullptr && g_variant_is_floating(parameters)) g_variant_ref_sink(parameters);
  return Owned<GVariant>(parameters);
}

// ---- Bindings as data ----

enum class Daemon { Opticsd, Pixd };
enum class Access { Method, Property };

// One exchange of a binding and what its answer must be. A method's answer
// is child 0 of its reply, a property's its value.
struct Binding {
  Daemon daemon;
  const gchar *object;  // the image daemon's object ("Focus", "FieldOfView")
  const gchar *interface;
  const gchar *member;  // the method called or the property read
  Access access;
  const gchar *type = nullptr;  // the answer's type; nullptr: the reply is not read
  gdouble low = 0, high = 0;    // inclusive range of a double answer
  // The OPTICS_ERROR_UNEXPECTED_RETURN detail: a label for doubles, a format for names.
  const gchar *message = nullptr;
};

// A boolean parameter tuple: any non-zero gboolean is true, where a GVariant
// boolean would keep only the low byte.
inline Owned<GVariant> boolean_parameters(gboolean value) {
  return adopt(g_variant_new("(b)", value != FALSE));
}

// The operations of the call layer, each written once; the exported
// functions of optics/call.h carry them out blocking.
namespace co {

// One call of the optics daemon at the unit's object, or of the unit's image
// daemon at its object `object` (repeated once after a lost request).
Op<Owned<GVariant>> call_opticsd(guint32 unit, const gchar *interface, const gchar *method,
                                 Owned<GVariant> parameters, GError **error);
Op<Owned<GVariant>> call_pixd(guint32 unit, const gchar *object, const gchar *interface,
                              const gchar *method, Owned<GVariant> parameters, GError **error);
// A property's value; OPTICS_ERROR_INTERNAL for a reply without one.
Op<Owned<GVariant>> get_property_opticsd(guint32 unit, const gchar *interface,
                                         const gchar *property, GError **error);
Op<Owned<GVariant>> get_property_pixd(guint32 unit, const gchar *object, const gchar *interface,
                                      const gchar *property, GError **error);

// ---- The steps every binding takes with its answer ----

// The answer of one exchange, of the binding's type; nullptr with the error set.
Op<Owned<GVariant>> ask(guint32 unit, Binding b, Owned<GVariant> parameters, GError **error);

// One call whose reply is released unread.
Op<gboolean> send(guint32 unit, Binding b, Owned<GVariant> parameters, GError **error);

// A double answer inside the binding's range (OPTICS_ERROR_UNEXPECTED_RETURN
// with "<message>: %f" otherwise).
Op<gboolean> read_double(guint32 unit, Binding b, Owned<GVariant> parameters, gdouble *out,
                         GError **error);

// A boolean answer that reports a state: written to `out`.
Op<gboolean> read_boolean(guint32 unit, Binding b, gboolean *out, GError **error);

// A boolean answer that is the function's answer: FALSE also on failure.
Op<gboolean> read_answer(guint32 unit, Binding b, GError **error);

// A call whose boolean answer confirms it; a refusal gives `refused_code`.
Op<gboolean> send_confirmed(guint32 unit, Binding b, Owned<GVariant> parameters,
                            guint32 refused_code, GError **error);

// A name answer turned into an enumeration value; OPTICS_ERROR_UNEXPECTED_RETURN
// with the binding's format (one %s) for a name the enumeration lacks.
Op<gboolean> read_name(guint32 unit, Binding b, gint32 (*to_value)(const gchar *), gint32 *out,
                       GError **error);

}  // namespace co

}  // namespace optics

#endif  // OPTICS_DBUS_UTILS_H
