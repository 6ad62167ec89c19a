// SPDX-License-Identifier: LGPL-2.1-or-later
// Loads the library by hand, uses it, unloads it and reports what its
// destructors left behind. Not linked to the library: a process that links it
// could never unload it. Usage: unload_helper LIBRARY zoom|idle
#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>

#include "optics_lowlevel.h"

namespace {

std::atomic<bool> recording{false};
std::mutex freed_lock;  // GDBus's worker thread frees too
std::set<void *> freed;

}  // namespace

// Every g_free of the process comes through here, the library's included:
// this program exports the name, so the library's reference binds to it.
extern "C" void g_free(gpointer mem) {
  using Free = void (*)(gpointer);
  static Free real = reinterpret_cast<Free>(dlsym(RTLD_NEXT, "g_free"));
  if (recording && mem != nullptr) {
    std::lock_guard<std::mutex> lock(freed_lock);
    freed.insert(mem);
  }
  real(mem);
}

namespace {

int fail(const char *what) {
  const char *why = dlerror();
  g_print("FAIL %s: %s\n", what, why ? why : "");
  return 1;
}

template <typename T>
T lookup(void *library, const char *name) {
  return reinterpret_cast<T>(dlsym(library, name));
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) return 2;
  const char *path = argv[1];
  const bool zoom = strcmp(argv[2], "zoom") == 0;
  if (dlopen(path, RTLD_NOW | RTLD_NOLOAD) != nullptr) return fail("loaded before dlopen");
  void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return fail("dlopen");

  auto set_zoom = lookup<decltype(&optics_set_zoom)>(library, "optics_set_zoom");
  auto get_zoom = lookup<decltype(&optics_get_zoom)>(library, "optics_get_zoom");
  auto magnifications = lookup<gdouble **>(library, "max_magnifications");
  auto capabilities = lookup<OpticsCapabilities ***>(library, "capabilities_list");
  if (!set_zoom || !get_zoom || !magnifications || !capabilities) return fail("dlsym");
  if (*magnifications != nullptr || *capabilities != nullptr) return fail("caches set at load");

  void *watched[3] = {};
  if (zoom) {
    GError *error = nullptr;
    double value = 0;
    if (!set_zoom(0, 0.5, &error) || !get_zoom(0, &value, &error)) {
      g_print("FAIL zoom calls: %s\n", error ? error->message : "");
      return 1;
    }
    g_print("zoom %.3f\n", value);
    if (*magnifications == nullptr || *capabilities == nullptr || (*capabilities)[0] == nullptr)
      return fail("caches not allocated");
    g_print("max_magnifications[0] %.1f\n", (*magnifications)[0]);
    watched[0] = *magnifications;
    watched[1] = *capabilities;
    watched[2] = (*capabilities)[0];
  }

  recording = true;
  if (dlclose(library) != 0) return fail("dlclose");
  recording = false;
  if (dlopen(path, RTLD_NOW | RTLD_NOLOAD) != nullptr) return fail("still loaded after dlclose");
  g_print("unloaded\n");
  const char *names[3] = {"max_magnifications", "capabilities_list", "capabilities_list[0]"};
  std::lock_guard<std::mutex> lock(freed_lock);
  for (int i = 0; i < 3; i++)
    if (watched[i] != nullptr)
      g_print("%s %s\n", names[i], freed.count(watched[i]) ? "freed" : "kept");
  return 0;
}
