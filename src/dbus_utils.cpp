// SPDX-License-Identifier: LGPL-2.1-or-later
// The call layer: every exchange with the optics and image daemons, and the
// steps the bindings take with an answer.
#include "dbus_utils.h"

#include "optics_assert.h"
#include "validators.h"

namespace optics {

// The child comes back with a reference of its own, so the caller may release the reply and keep
// using it. On failure nothing is returned to release.
Owned<GVariant> reply_child(GVariant *reply, gsize index, const GVariantType *type,
                            GError **error) {
  // The order of these tests matters: the child count may only be asked of a container, so the
  // null and tuple tests come first. Asking for a child beyond the count would be a fatal error in
  // GLib; for an empty reply "()" and index 0, 0 <= 0 holds and it is refused here.
  if (reply == nullptr || !g_variant_is_of_type(reply, G_VARIANT_TYPE_TUPLE) ||
      g_variant_n_children(reply) <= index) {
    set_optics_error(error, OPTICS_ERROR_INTERNAL);
    return nullptr;
  }
  Owned<GVariant> child(g_variant_get_child_value(reply, index));
  if (!g_variant_is_of_type(child.get(), type)) {
    set_optics_error(error, OPTICS_ERROR_INTERNAL);
    return nullptr;
  }
  return child;
}

// A null value counts as a wrong type and sets the error too, so a caller whose exchange has
// already failed must return before coming here.
bool value_has_type(GVariant *value, const GVariantType *type, GError **error) {
  if (value != nullptr && g_variant_is_of_type(value, type)) return true;
  set_optics_error(error, OPTICS_ERROR_INTERNAL);
  return false;
}

}  // namespace optics

namespace optics {

constexpr gchar kProperties[] = "org.freedesktop.DBus.Properties";

namespace {

// The value inside a property reply "(v)"; OPTICS_ERROR_INTERNAL when it is not there.
Owned<GVariant> property_value(Owned<GVariant> reply, GError **error) {
  // The failed exchange has already set the error; going on would have reply_child report an
  // internal error on top of it.
  if (!reply) return nullptr;
  Owned<GVariant> boxed = reply_child(reply.get(), 0, G_VARIANT_TYPE_VARIANT, error);
  if (!boxed) return nullptr;
  // Unboxing yields a new reference, so the box and the reply can both go when this returns.
  return Owned<GVariant>(g_variant_get_variant(boxed.get()));
}

}  // namespace

namespace co {

Op<Owned<GVariant>> call_opticsd(guint32 unit, const gchar *interface, const gchar *method,
                                 Owned<GVariant> parameters, GError **error) {
  co_return co_await opticsd_exchange(unit, interface, method, std::move(parameters), error);
}

Op<Owned<GVariant>> call_pixd(guint32 unit, const gchar *object, const gchar *interface,
                              const gchar *method, Owned<GVariant> parameters, GError **error) {
  // Held as a normal reference, so a repeat sends the very same value.
  co_return co_await pixd_exchange(unit, object, interface, method, std::move(parameters), error);
}

Op<Owned<GVariant>> get_property_opticsd(guint32 unit, const gchar *interface,
                                         const gchar *property, GError **error) {
  // The call goes to the standard properties interface; the daemon's own interface travels as the
  // first string of the arguments.
  Owned<GVariant> reply = co_await call_opticsd(
      unit, kProperties, "Get", adopt(g_variant_new("(ss)", interface, property)), error);
  co_return property_value(std::move(reply), error);
}

Op<Owned<GVariant>> get_property_pixd(guint32 unit, const gchar *object, const gchar *interface,
                                      const gchar *property, GError **error) {
  // Going through call_pixd gives a property read the same single repeat after a lost request as a
  // method call.
  Owned<GVariant> reply = co_await call_pixd(
      unit, object, kProperties, "Get", adopt(g_variant_new("(ss)", interface, property)), error);
  co_return property_value(std::move(reply), error);
}

}  // namespace co

}  // namespace optics

extern "C" {

using optics::adopt;
using optics::block;
using optics::kProperties;
using optics::Owned;

GVariant *dbus_call_opticsd(guint32 unit, const gchar *interface, const gchar *method,
                            GVariant *parameters, GError **error) {
  // Taken over before the error check, so the tuple has an owner whichever way the function ends.
  // A caller's normal reference is used up as well.
  Owned<GVariant> params = adopt(parameters);
  OPTICS_ASSERT_ERROR_LOCATION(error);
  // The C caller receives the reference and must unref it; a failure gives nullptr.
  return block(optics::co::call_opticsd(unit, interface, method, std::move(params), error))
      .release();
}

GVariant *dbus_call_pixd(guint32 unit, const gchar *object, const gchar *interface,
                         const gchar *method, GVariant *parameters, GError **error) {
  Owned<GVariant> params = adopt(parameters);
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(optics::co::call_pixd(unit, object, interface, method, std::move(params), error))
      .release();
}

GVariant *dbus_get_property_opticsd(guint32 unit, const gchar *interface, const gchar *property,
                                    GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(optics::co::get_property_opticsd(unit, interface, property, error)).release();
}

GVariant *dbus_get_property_pixd(guint32 unit, const gchar *object, const gchar *interface,
                                 const gchar *property, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return block(optics::co::get_property_pixd(unit, object, interface, property, error)).release();
}

GVariant *dbus_set_property_pixd(guint32 unit, const gchar *object, const gchar *interface,
                                 const gchar *property, GVariant *value, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  // Packing a floating value into the tuple consumes it, while a normal reference remains the
  // caller's, unlike the parameters of dbus_call_pixd. The reply is returned as it came, with no
  // value to unbox.
  return block(optics::co::call_pixd(unit, object, kProperties, "Set",
                                     adopt(g_variant_new("(ssv)", interface, property, value)),
                                     error))
      .release();
}

}  // extern "C"

// ---- The steps of a binding ----

namespace optics::co {

namespace {

// Property access here means reading: the parameters are not sent, and are released with the
// operation. The object matters for the image daemon alone.
Op<Owned<GVariant>> exchange(guint32 unit, Binding b, Owned<GVariant> parameters, GError **error) {
  if (b.access == Access::Property) {
    if (b.daemon == Daemon::Opticsd)
      co_return co_await get_property_opticsd(unit, b.interface, b.member, error);
    co_return co_await get_property_pixd(unit, b.object, b.interface, b.member, error);
  }
  if (b.daemon == Daemon::Opticsd)
    co_return co_await call_opticsd(unit, b.interface, b.member, std::move(parameters), error);
  co_return co_await call_pixd(unit, b.object, b.interface, b.member, std::move(parameters), error);
}

}  // namespace

// The binding is passed by value because the operation can suspend: its copy lives in the
// coroutine, though the strings it points to must outlive the exchange. Its type must be set,
// since it is used for the check.
Op<Owned<GVariant>> ask(guint32 unit, Binding b, Owned<GVariant> parameters, GError **error) {
  Owned<GVariant> answer = co_await exchange(unit, b, std::move(parameters), error);
  if (!answer) co_return nullptr;
  const GVariantType *type = G_VARIANT_TYPE(b.type);
  // A method's reply is still a tuple, so "(d)" needs its child 0 taken out, whereas a property's
  // "(v)" was already unboxed on the way here and is checked as it stands.
  if (b.access == Access::Method) co_return reply_child(answer.get(), 0, type, error);
  if (!value_has_type(answer.get(), type, error)) co_return nullptr;
  co_return answer;
}

// Any reply is success, even an empty one, because a reply without a body arrives as "()" and not
// as nullptr. The binding's type is not consulted.
Op<gboolean> send(guint32 unit, Binding b, Owned<GVariant> parameters, GError **error) {
  co_return (co_await exchange(unit, b, std::move(parameters), error)) != nullptr;
}

Op<gboolean> read_double(guint32 unit, Binding b, Owned<GVariant> parameters, gdouble *out,
                         GError **error) {
  Owned<GVariant> answer = co_await ask(unit, b, std::move(parameters), error);
  if (!answer) co_return FALSE;
  const gdouble value = g_variant_get_double(answer.get());
  // With a range of 0 to 1, an answer of 1.0 is written, while 1.2 fails with "<message>:
  // 1.200000" and leaves the output untouched. A binding that keeps the default limits accepts
  // only 0.
  if (!within(value, b.low, b.high)) {
    set_unexpected_return(error, "%s: %f", b.message, value);
    co_return FALSE;
  }
  *out = value;
  co_return TRUE;
}

Op<gboolean> read_boolean(guint32 unit, Binding b, gboolean *out, GError **error) {
  Owned<GVariant> answer = co_await ask(unit, b, nullptr, error);
  if (!answer) co_return FALSE;
  *out = g_variant_get_boolean(answer.get());
  co_return TRUE;
}

// A FALSE answer and a failure look alike in the result; only the error tells them apart.
Op<gboolean> read_answer(guint32 unit, Binding b, GError **error) {
  gboolean yes = FALSE;
  const gboolean read = co_await read_boolean(unit, b, &yes, error);
  co_return read &&yes;
}

// The refusal code is for a well-formed FALSE. A failed exchange keeps its own error, and an
// answer of another type is an internal error.
Op<gboolean> send_confirmed(guint32 unit, Binding b, Owned<GVariant> parameters,
                            guint32 refused_code, GError **error) {
  Owned<GVariant> answer = co_await ask(unit, b, std::move(parameters), error);
  if (!answer) co_return FALSE;
  if (!g_variant_get_boolean(answer.get())) {
    set_optics_error(error, refused_code);
    co_return FALSE;
  }
  co_return TRUE;
}

// The converter must return a negative number for an unknown name, as those in enum_utils do with
// -1; 0 is an ordinary value, so no enumeration read this way may use negative ones.
Op<gboolean> read_name(guint32 unit, Binding b, gint32 (*to_value)(const gchar *), gint32 *out,
                       GError **error) {
  Owned<GVariant> answer = co_await ask(unit, b, nullptr, error);
  if (!answer) co_return FALSE;
  // The text belongs to the answer, which has to stay alive until the error message has been made
  // from it.
  const gchar *name = g_variant_get_string(answer.get(), nullptr);
  const gint32 value = to_value(name);
  if (value < 0) {
    set_unexpected_return(error, b.message, name);
    co_return FALSE;
  }
  *out = value;
  co_return TRUE;
}

}  // namespace optics::co
