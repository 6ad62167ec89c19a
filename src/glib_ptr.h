// Owners for the GLib objects the library handles, and the small reply
// readers every binding shares. Internal to the library.
#ifndef OPTICS_GLIB_PTR_H
#define OPTICS_GLIB_PTR_H

#include <gio/gio.h>

#include <memory>

namespace optics {

struct VariantUnref {
  void operator()(GVariant *v) const { g_variant_unref(v); }
};
struct ErrorFree {
  void operator()(GError *e) const { g_error_free(e); }
};
struct ObjectUnref {
  void operator()(gpointer o) const { g_object_unref(o); }
};
struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};

using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using ConnectionPtr = std::unique_ptr<GDBusConnection, ObjectUnref>;
using CharPtr = std::unique_ptr<gchar, GFree>;

// Lets a GError** out-parameter fill an ErrorPtr: call(..., ErrorOut(e)).
class ErrorOut {
 public:
  explicit ErrorOut(ErrorPtr &owner) : owner_(owner) {}
  ~ErrorOut() {
    if (raw_ != nullptr) owner_.reset(raw_);
  }
  ErrorOut(const ErrorOut &) = delete;
  ErrorOut &operator=(const ErrorOut &) = delete;
  operator GError **() { return &raw_; }

 private:
  ErrorPtr &owner_;
  GError *raw_ = nullptr;
};

// Adopts a parameter tuple: a floating reference is sunk, a normal one is
// taken over, so the call layer owns exactly one reference either way.
inline VariantPtr adopt_parameters(GVariant *parameters) {
  if (parameters == nullptr) return nullptr;
  if (g_variant_is_floating(parameters)) g_variant_ref_sink(parameters);
  return VariantPtr(parameters);
}

// A reference to the process's shared system-bus connection, or nullptr with
// code 1 carrying the bus library's message.
ConnectionPtr system_bus(GError **error);

// Child `index` of a reply tuple, when the reply has it and it has `type`.
// A missing child or one of another type sets code 3 and gives nullptr.
VariantPtr reply_child(GVariant *reply, gsize index, const GVariantType *type, GError **error);

// The same check for a property value that a binding is about to read.
bool value_has_type(GVariant *value, const GVariantType *type, GError **error);

// Child 0 of a reply read as a double or a boolean; code 3 when it is
// missing or of another type.
bool reply_double(GVariant *reply, gdouble *out, GError **error);
bool reply_boolean(GVariant *reply, gboolean *out, GError **error);

// One call whose reply is released unread: TRUE when no error was set.
gboolean opticsd_exchange(guint32 optics_index, const gchar *interface, const gchar *method,
                          GVariant *parameters, GError **error);
gboolean pixd_exchange(guint32 channel, const gchar *object, const gchar *interface,
                       const gchar *method, GVariant *parameters, GError **error);

// Code 9 with a detail formatted from the value received.
void set_unexpected_return(GError **error, const gchar *format, ...) G_GNUC_PRINTF(2, 3);

// Inclusive bounds; a NaN lies in no range.
inline bool within(gdouble value, gdouble low, gdouble high) {
  return value >= low && value <= high;
}

}  // namespace optics

// Programming errors of the caller abort through GLib's assertion facility,
// naming the unit, the plain function name and the expression as written.
#define OPTICS_ASSERT(expr)                                                        \
  do {                                                                             \
    if (G_LIKELY(expr)) {                                                          \
    } else {                                                                       \
      g_assertion_message_expr(nullptr, __FILE_NAME__, __LINE__, __func__, #expr); \
    }                                                                              \
  } while (0)

#endif  // OPTICS_GLIB_PTR_H
