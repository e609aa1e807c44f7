// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/watermark/WatermarkOptions.h"

#include "quorvenda/watermark/WatermarkLayout.h"

#include <functional>

namespace quorvenda {

namespace ProtectionModes {
// Translates watermark settings between enum values, stored names and the numbers used for
// drawing, and hashes a whole set of options. Each rawValue holds the names for its enum, and the
// matching fromRaw searches allCases through it, so a renamed value changes in both directions at
// once. A new enumerator needs a case in the switches and a place in allCases, or its name cannot
// be read back.
std::string_view rawValue(ProtectionMode mode) {
  switch (mode) {
  case ProtectionMode::reinforced: return "reinforced";
  case ProtectionMode::legible: return "legible";
  case ProtectionMode::invisible: return "invisible";
  }
  return "reinforced";
}

std::optional<ProtectionMode> fromRaw(std::string_view raw) {
  // The match is exact, including case: "Legible" gives nullopt.
  for (ProtectionMode mode : allCases)
    if (rawValue(mode) == raw) return mode;
  return std::nullopt;
}

int markCode(ProtectionMode mode) { return static_cast<int>(mode); }

std::optional<ProtectionMode> fromMarkCode(long long code) {
  // Checked before the cast, which would turn -1 into a huge index.
  if (code < 0 || code > 2) return std::nullopt;
  // Undoes markCode only while the enumerators are numbered 0 to 2 in the same order as allCases.
  return allCases[static_cast<std::size_t>(code)];
}
} // namespace ProtectionModes

namespace WatermarkSizes {
std::string_view rawValue(WatermarkSize size) {
  switch (size) {
  case WatermarkSize::small: return "small";
  case WatermarkSize::medium: return "medium";
  case WatermarkSize::large: return "large";
  }
  return "medium";
}
std::optional<WatermarkSize> fromRaw(std::string_view raw) {
  for (WatermarkSize size : allCases)
    if (rawValue(size) == raw) return size;
  return std::nullopt;
}
// Fractions of the page's shorter side once passed to baseFontPx: 30, 45 or 65 pixels on a
// 1000-pixel side, before its minimum applies.
double fontScale(WatermarkSize size) {
  switch (size) {
  case WatermarkSize::small: return 0.03;
  case WatermarkSize::medium: return 0.045;
  case WatermarkSize::large: return 0.065;
  }
  return 0.045;
}
} // namespace WatermarkSizes

namespace WatermarkDensities {
std::string_view rawValue(WatermarkDensity density) {
  switch (density) {
  case WatermarkDensity::loose: return "loose";
  case WatermarkDensity::normal: return "normal";
  case WatermarkDensity::tight: return "tight";
  }
  return "normal";
}
std::optional<WatermarkDensity> fromRaw(std::string_view raw) {
  for (WatermarkDensity density : allCases)
    if (rawValue(density) == raw) return density;
  return std::nullopt;
}
// Scales the gaps between tiles in compute, not the room the text itself takes, so tight tiles
// keep their full text box.
double spacing(WatermarkDensity density) {
  switch (density) {
  case WatermarkDensity::loose: return 1.5;
  case WatermarkDensity::normal: return 1.0;
  case WatermarkDensity::tight: return 0.7;
  }
  return 1.0;
}
} // namespace WatermarkDensities

std::string_view PresetColor::rawValue(Name name) {
  switch (name) {
  case Name::charcoal: return "charcoal";
  case Name::red: return "red";
  case Name::blue: return "blue";
  case Name::green: return "green";
  case Name::white: return "white";
  }
  return "charcoal";
}

// White is the only preset that isLightColor accepts, so it gets the black halo and the others the
// white one.
const std::array<PresetColor, 5> PresetColor::all = {{
    {Name::charcoal, "#1f2937"},
    {Name::red, "#b91c1c"},
    {Name::blue, "#1d4ed8"},
    {Name::green, "#15803d"},
    {Name::white, "#ffffff"},
}};

std::uint32_t WatermarkOptions::pageSeed(std::string_view fileName, std::int64_t fileSize,
                                         std::int64_t pageIndex) const {
  return WatermarkLayout::pageSeed(seed, fileName, fileSize, pageIndex);
}

} // namespace quorvenda

std::size_t std::hash<quorvenda::WatermarkOptions>::operator()(
    const quorvenda::WatermarkOptions& o) const noexcept {
  std::size_t h = 0;
  // Folds the running hash into each step, so the order of the calls matters and a value hashing
  // to 0 still changes h.
  const auto mix = [&h](std::size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
  // Adding 0.0 turns -0.0 into +0.0, so numerically equal values hash alike.
  const auto number = [](double d) { return std::hash<double>{}(d + 0.0); };
  // Any field hashed here must also take part in equality, or equal options could land in
  // different buckets; leaving a field out only adds collisions.
  mix(std::hash<std::string>{}(o.text));
  mix(std::hash<std::uint32_t>{}(o.seed));
  mix(std::hash<std::string>{}(o.colorHex));
  mix(number(o.opacity));
  mix(number(o.fontScale));
  mix(number(o.angle));
  mix(number(o.spacing));
  mix(std::hash<std::string_view>{}(quorvenda::ProtectionModes::rawValue(o.mode)));
  mix(std::hash<bool>{}(o.invisibleMark));
  mix(std::hash<std::string>{}(o.issuedOn));
  return h;
}
