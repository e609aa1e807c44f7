// SPDX-License-Identifier: AGPL-3.0-or-later
// WatermarkOptions: every setting of a watermarking run, as one plain value.
// Used as part of the preview cache key, so equality and hashing are field by
// field (doubles by numeric value: 0.0 and -0.0 are one key).
#pragma once

#include "quorvenda/watermark/ProtectionMode.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvenda {

enum class WatermarkSize { small, medium, large };
enum class WatermarkDensity { loose, normal, tight };

namespace WatermarkSizes {
inline constexpr std::array<WatermarkSize, 3> allCases = {WatermarkSize::small, WatermarkSize::medium,
                                                          WatermarkSize::large};
std::string_view rawValue(WatermarkSize size);
std::optional<WatermarkSize> fromRaw(std::string_view raw);
/// 0.03, 0.045, 0.065 of the page's shorter side.
double fontScale(WatermarkSize size);
} // namespace WatermarkSizes

namespace WatermarkDensities {
inline constexpr std::array<WatermarkDensity, 3> allCases = {
    WatermarkDensity::loose, WatermarkDensity::normal, WatermarkDensity::tight};
std::string_view rawValue(WatermarkDensity density);
std::optional<WatermarkDensity> fromRaw(std::string_view raw);
/// 1.5, 1.0, 0.7: larger means wider gaps.
double spacing(WatermarkDensity density);
} // namespace WatermarkDensities

struct PresetColor {
  enum class Name { charcoal, red, blue, green, white };

  Name name = Name::charcoal;
  std::string_view hex;

  std::string_view id() const { return hex; }
  bool operator==(const PresetColor&) const = default;

  static std::string_view rawValue(Name name);
  static const std::array<PresetColor, 5> all;
};

struct WatermarkOptions {
  static constexpr std::string_view defaultColorHex = "#1f2937";
  static constexpr double defaultOpacity = 0.4;

  std::string text;
  std::uint32_t seed = 0;
  std::string colorHex;
  double opacity = 0;
  double fontScale = 0;
  double angle = 0;
  double spacing = 0;
  ProtectionMode mode = ProtectionMode::reinforced;
  bool invisibleMark = false;
  std::string issuedOn;

  /// Mode invisible always marks; the visible modes mark when asked.
  bool addsInvisibleMark() const { return mode == ProtectionMode::invisible || invisibleMark; }
  std::uint32_t pageSeed(std::string_view fileName, std::int64_t fileSize, std::int64_t pageIndex) const;

  bool operator==(const WatermarkOptions&) const = default;
};

} // namespace quorvenda

template <> struct std::hash<quorvenda::WatermarkOptions> {
  std::size_t operator()(const quorvenda::WatermarkOptions& o) const noexcept;
};
