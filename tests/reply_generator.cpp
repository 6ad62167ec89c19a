// SPDX-License-Identifier: LGPL-2.1-or-later
#include "reply_generator.h"

#include <cmath>
#include <limits>

namespace optics_test {

namespace {

// Names the library looks for, their near misses, and junk.
const char *const kTexts[] = {
    "day", "night", "on", "off", "auto", "max", "const", "ready", "progressing", "error:zoom",
    "error:focus", "temperature", "not_ready", "cancelled", "Night", "Auto ", "not-ready", "",
    "com.vorn.ContinuousFocus", "com.vorn.InstallationFocus", "com.vorn.ContinuousFocusX",
    "WideHorizontal", "WideVertical", "TeleHorizontal", "TeleVertical", "%s%s%n%d", "\xe2\x82\xac",
    "<node><interface name=\"com.vorn.InstallationFocus\"/></node>", "/com/vorn/Optics0"};

// dictionary draws its keys from these with replacement, so a name can appear twice in one
// dictionary while others are missing; GVariant accepts duplicate keys.
const char *const kFovNames[] = {"WideHorizontal", "WideVertical", "TeleHorizontal",
                                 "TeleVertical", "Other"};

}  // namespace

// Six draws in ten come from the table, which holds limits beside values just past them, such as
// 360 and 360.0001, along with NaN and the infinities. A uniform draw would hardly ever hit those.
double ReplyGenerator::extreme_double() {
  static const double kValues[] = {0.0, -0.0, 1.0, 0.5, -1.0, 1e-300, 360.0, 360.0001, 1000.0,
                                   1000.5, -1000.0, -1000.5, 65536.0, 1.0000001, 0.9999999,
                                   std::numeric_limits<double>::quiet_NaN(),
                                   std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::max(),
                                   std::numeric_limits<double>::denorm_min()};
  if (chance(0.6)) return kValues[below(G_N_ELEMENTS(kValues))];
  return g_rand_double_range(rand_.get(), -2000.0, 2000.0);
}

std::string ReplyGenerator::text() {
  if (chance(0.8)) return kTexts[below(G_N_ELEMENTS(kTexts))];
  std::string s;
  // The characters run from '!' (33) to 'z' (33 + 89 = 122), so the string is valid UTF-8 without
  // NUL, as g_variant_new_string requires. n is drawn once and may be 0.
  for (guint32 i = 0, n = below(40); i < n; i++) s += static_cast<char>('!' + below(90));
  return s;
}

GVariant *ReplyGenerator::dictionary(int depth) {
  const bool boxed = chance(0.5);
  GVariantBuilder b;
  g_variant_builder_init(&b, boxed ? G_VARIANT_TYPE("a{sv}") : G_VARIANT_TYPE("a{sd}"));
  for (guint32 i = 0, n = below(6); i < n; i++) {
    const char *key = kFovNames[below(G_N_ELEMENTS(kFovNames))];
    // The "v" in the format boxes the child itself, so a bare value is passed. Three boxed entries
    // in ten may hold another type than a double.
    if (boxed)
      g_variant_builder_add(&b, "{sv}", key,
                            chance(0.7) ? g_variant_new_double(extreme_double()) : value(depth + 1));
    else
      g_variant_builder_add(&b, "{sd}", key, extreme_double());
  }
  return g_variant_builder_end(&b);
}

// depth bounds the recursion: from 3 on only kinds 0 to 10 are drawn, and those hold no further
// random value. Started at 1, levels 1 and 2 may nest and level 3 is a leaf. The result is a
// floating reference that the container it is put in takes over.
GVariant *ReplyGenerator::value(int depth) {
  const guint32 kinds = depth >= 3 ? 11 : 18;
  switch (below(kinds)) {
    case 0: return g_variant_new_boolean(chance(0.5));
    case 1: return g_variant_new_double(extreme_double());
    case 2: return g_variant_new_double(extreme_double());
    case 3: return g_variant_new_string(text().c_str());
    case 4: {
      // 65536 is the highest value the optics_get_camerablock_status row in public_calls.h
      // accepts, and 65537 the first beyond it.
      static const gint32 kInts[] = {0, 1, -1, 65536, 65537, G_MININT32, G_MAXINT32, 3};
      return g_variant_new_int32(kInts[below(G_N_ELEMENTS(kInts))]);
    }
    case 5: return g_variant_new_uint32(g_rand_int(rand_.get()));
    case 6: return g_variant_new_byte(static_cast<guchar>(below(256)));
    // The shift lifts 32 random bits to just under 2^52, so nearly all results exceed 32 bits.
    case 7: return g_variant_new_int64(static_cast<gint64>(g_rand_int(rand_.get())) << 20);
    case 8: return g_variant_new_object_path("/com/vorn/Optics0");
    case 9: return g_variant_new("(dddd)", extreme_double(), extreme_double(), extreme_double(),
                                 extreme_double());
    case 10: return g_variant_new("(dd)", extreme_double(), extreme_double());
    case 11: return g_variant_new_variant(value(depth + 1));
    case 12: return dictionary(depth);
    case 13: return g_variant_new_array(G_VARIANT_TYPE_DOUBLE, nullptr, 0);
    case 14: {
      GVariantBuilder b;
      g_variant_builder_init(&b, G_VARIANT_TYPE("as"));
      for (guint32 i = 0, n = below(5); i < n; i++) g_variant_builder_add(&b, "s", text().c_str());
      return g_variant_builder_end(&b);
    }
    case 15: {
      // The type of a GetManagedObjects reply: object paths, each with its interfaces and their
      // properties.
      GVariantBuilder b;
      g_variant_builder_init(&b, G_VARIANT_TYPE("a{oa{sa{sv}}}"));
      for (guint32 i = 0, n = below(4); i < n; i++) {
        GVariantBuilder ifaces;
        g_variant_builder_init(&ifaces, G_VARIANT_TYPE("a{sa{sv}}"));
        static const char kTails[] = "0123456789X_";
        // The - 1 leaves out the terminating NUL, which no object path may contain.
        std::string path = "/com/vorn/Optics" + std::string(1, kTails[below(sizeof kTails - 1)]);
        if (chance(0.2)) path += "1";
        // Passing &ifaces ends that builder, so it needs no end call and is initialised anew for
        // each entry.
        g_variant_builder_add(&b, "{oa{sa{sv}}}", path.c_str(), &ifaces);
      }
      return g_variant_builder_end(&b);
    }
    case 16: return g_variant_new("(sv)", text().c_str(), value(depth + 1));
    default: {
      GVariant *inner = value(depth + 1);  // D-Bus has no empty structures
      return g_variant_new_tuple(&inner, 1);
    }
  }
}

GVariant *ReplyGenerator::body(int depth) {
  GVariant *children[4];
  // With n at 0 the tuple is "()", valid as a message body though not as a value inside one.
  const guint32 n = below(5);
  for (guint32 i = 0; i < n; i++) children[i] = value(depth);
  return g_variant_new_tuple(children, n);
}

optics_sim::Answer ReplyGenerator::answer() {
  // One roll against rising limits sets the shares: 8% errors, 47% property values, 20%
  // single-child replies and 25% free bodies. A roll of 0.6, for example, gives a single-child
  // reply.
  const double roll = g_rand_double(rand_.get());
  if (roll < 0.08) {
    static const char *const kNames[] = {"com.vorn.Error.RequestLost", "com.vorn.Error.Busy",
                                         "org.freedesktop.DBus.Error.Failed"};
    return optics_sim::Answer::error(kNames[below(G_N_ELEMENTS(kNames))], text());
  }
  // A property-shaped reply half of the time gets past the unwrapping.
  if (roll < 0.55) return optics_sim::Answer::value(value(1));
  if (roll < 0.75) {
    GVariant *child = value(1);
    return optics_sim::Answer::reply(g_variant_new_tuple(&child, 1));
  }
  return optics_sim::Answer::reply(body());
}

}  // namespace optics_test
