// SPDX-License-Identifier: LGPL-2.1-or-later
// One owner per GLib object, for every target of the tree (library,
// simulator, tools, tests, benchmarks): a release happens by itself on
// every path, so no function needs a cleanup label or a manual unref.
//
//   optics::Owned<GVariant> reply(g_dbus_connection_call_sync(...));
//   optics::Owned<GError> err;  call(..., optics::out(err));
//   optics::SharedVariant value = optics::SharedVariant::sink(g_variant_new(...));
#ifndef OPTICS_GLIB_OWNERS_H
#define OPTICS_GLIB_OWNERS_H

#include <gio/gio.h>

#include <memory>
#include <utility>

namespace optics {

// How each owned type is released: one specialisation per type, here.
// A target that owns a type of another GLib library (json-glib in
// opticsctl) adds its line with OPTICS_OWNED_RELEASE beside its includes.
template <typename T>
struct Release;

#define OPTICS_OWNED_RELEASE(Type, function)       \
  namespace optics {                                \
  template <>                                       \
  struct Release<Type> {                            \
    void operator()(Type *p) const { function(p); } \
  };                                                \
  }

}  // namespace optics

OPTICS_OWNED_RELEASE(GVariant, g_variant_unref)
OPTICS_OWNED_RELEASE(GVariantIter, g_variant_iter_free)
OPTICS_OWNED_RELEASE(GVariantType, g_variant_type_free)
OPTICS_OWNED_RELEASE(GError, g_error_free)
OPTICS_OWNED_RELEASE(gchar, g_free)
OPTICS_OWNED_RELEASE(gchar *, g_strfreev)
OPTICS_OWNED_RELEASE(GMainContext, g_main_context_unref)
OPTICS_OWNED_RELEASE(GMainLoop, g_main_loop_unref)
OPTICS_OWNED_RELEASE(GSource, g_source_unref)
OPTICS_OWNED_RELEASE(GKeyFile, g_key_file_free)
OPTICS_OWNED_RELEASE(GRand, g_rand_free)
OPTICS_OWNED_RELEASE(GOptionContext, g_option_context_free)
OPTICS_OWNED_RELEASE(GBytes, g_bytes_unref)
OPTICS_OWNED_RELEASE(GHashTable, g_hash_table_unref)
OPTICS_OWNED_RELEASE(GPtrArray, g_ptr_array_unref)
OPTICS_OWNED_RELEASE(GDBusNodeInfo, g_dbus_node_info_unref)
OPTICS_OWNED_RELEASE(GObject, g_object_unref)
OPTICS_OWNED_RELEASE(GDBusConnection, g_object_unref)
OPTICS_OWNED_RELEASE(GDBusMessage, g_object_unref)
OPTICS_OWNED_RELEASE(GSubprocess, g_object_unref)
OPTICS_OWNED_RELEASE(GSubprocessLauncher, g_object_unref)
OPTICS_OWNED_RELEASE(GCancellable, g_object_unref)
OPTICS_OWNED_RELEASE(GAsyncResult, g_object_unref)

namespace optics {

inline void release_string(GString *s) { g_string_free(s, TRUE); }

}  // namespace optics

OPTICS_OWNED_RELEASE(GString, optics::release_string)

namespace optics {

// The one owner of an object: moves, never copies.
template <typename T>
using Owned = std::unique_ptr<T, Release<T>>;

// Lets a `T **` out-parameter fill an owner: call(..., out(owner)). The
// owner takes what the callee wrote when the full expression ends.
template <typename T>
class OutParam {
 public:
  explicit OutParam(Owned<T> &owner) : owner_(owner) {}
  ~OutParam() {
    if (raw_ != nullptr) owner_.reset(raw_);
  }
  OutParam(const OutParam &) = delete;
  OutParam &operator=(const OutParam &) = delete;
  operator T **() { return &raw_; }

 private:
  Owned<T> &owner_;
  T *raw_ = nullptr;
};

template <typename T>
OutParam<T> out(Owned<T> &owner) {
  return OutParam<T>(owner);
}

// A shared, copyable hold on a reference-counted GVariant: copying takes a
// reference, destruction drops one. For values kept in several places at
// once (scripted answers, logged calls).
class SharedVariant {
 public:
  SharedVariant() = default;
  // Takes over a normal reference (a reply or a value handed back).
  static SharedVariant adopt(GVariant *v) { return SharedVariant(v); }
  // Takes a value being built: a floating reference is sunk, a normal one
  // gets a reference of its own.
  static SharedVariant sink(GVariant *v) {
    return SharedVariant(v != nullptr ? g_variant_ref_sink(v) : nullptr);
  }
  SharedVariant(const SharedVariant &o) : v_(o.v_ != nullptr ? g_variant_ref(o.v_) : nullptr) {}
  SharedVariant(SharedVariant &&o) noexcept : v_(std::exchange(o.v_, nullptr)) {}
  SharedVariant &operator=(SharedVariant o) noexcept {
    std::swap(v_, o.v_);
    return *this;
  }
  ~SharedVariant() {
    if (v_ != nullptr) g_variant_unref(v_);
  }
  GVariant *get() const { return v_; }
  explicit operator bool() const { return v_ != nullptr; }

 private:
  explicit SharedVariant(GVariant *v) : v_(v) {}
  GVariant *v_ = nullptr;
};

}  // namespace optics

#endif  // OPTICS_GLIB_OWNERS_H
