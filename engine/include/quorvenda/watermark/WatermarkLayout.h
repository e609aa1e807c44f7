// SPDX-License-Identifier: AGPL-3.0-or-later
// WatermarkLayout: the pure arithmetic of the visible watermark.
//
// Nothing here draws or calls a platform service. Every result is a function
// of its arguments alone, and the order of random draws and floating-point
// operations is fixed, so that a preview and its output, or two runs on two
// machines, produce the same tiles bit for bit. 32-bit arithmetic wraps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvenda::WatermarkLayout {

inline constexpr double hGap = 2.0;
inline constexpr double vGap = 2.5;
inline constexpr double jitter = 0.45;
inline constexpr double maxTileAngleDeg = 6.0;
inline constexpr double minScale = 0.88;
inline constexpr double maxScale = 1.12;
inline constexpr double scaleRange = 0.24;
inline constexpr double minOpacityFactor = 0.75;
inline constexpr double opacityFactorRange = 0.55;
inline constexpr double minAlpha = 0.05;
inline constexpr double maxAlpha = 0.9;
inline constexpr double glyphDyRatio = 0.06;
inline constexpr double maxGlyphAngleDeg = 3.0;
inline constexpr double lineHeight = 1.2;
inline constexpr double minFontPx = 10.0;
inline constexpr double maxTextToDiagonal = 0.9;

/// The Mulberry32 generator; the n-th output depends only on seed + n * 0x6D2B79F5.
struct Mulberry32 {
  std::uint32_t a = 0;

  Mulberry32() = default;
  explicit Mulberry32(std::uint32_t seed) : a(seed) {}

  /// Next number in [0, 1).
  double next() {
    a += 0x6D2B79F5u;
    std::uint32_t t = a;
    t = (t ^ (t >> 15)) * (t | 1u);
    t = t ^ (t + (t ^ (t >> 7)) * (t | 61u));
    return static_cast<double>(t ^ (t >> 14)) * (1.0 / 4294967296.0);
  }

  bool operator==(const Mulberry32&) const = default;
};

/// 32-bit FNV-1a over the UTF-16 code units of UTF-8 text (invalid bytes count as U+FFFD).
std::uint32_t hashString(std::string_view utf8);
/// FNV-1a over UTF-16 code units as they are (lone surrogates included).
std::uint32_t hashUTF16(std::u16string_view units);

/// hashString of "seed|fileName|fileSize|pageIndex".
std::uint32_t pageSeed(std::uint32_t seed, std::string_view fileName, std::int64_t fileSize,
                       std::int64_t pageIndex);

/// Non-empty lines, each trimmed of spaces and tabs; CR, LF and the other
/// Unicode line breaks each end a line.
std::vector<std::string> parseLines(std::string_view text);

/// max(min(width, height) * fontScale, minFontPx).
double baseFontPx(double width, double height, double fontScale);
/// Shrinks fontPx so that a line of textWidth fits 0.9 of the diagonal; no lower bound.
double fitFontPx(double fontPx, double textWidth, double width, double height);

struct TileDraws {
  double ju = 0, jv = 0, dAngle = 0, scale = 0, opacityFactor = 0;
  Mulberry32 rng;
  bool operator==(const TileDraws&) const = default;
};

/// The five draws of grid cell (i, j); rng is left after them for the letters.
TileDraws tileDraws(std::uint32_t pageSeed, std::int64_t i, std::int64_t j);

struct Jitter {
  double ju = 0, jv = 0;
  bool operator==(const Jitter&) const = default;
};
Jitter jitterFor(std::uint32_t seed, std::int64_t i, std::int64_t j);

struct Displacement {
  double dx = 0, dy = 0, angle = 0, amplitude = 0;
  bool operator==(const Displacement&) const = default;
};
/// Shift of the page content inside the letters in reinforced mode.
Displacement displacement(std::uint32_t pageSeed, double fontPx);

/// The page's generator for grain, then speckles.
Mulberry32 fxGenerator(std::uint32_t pageSeed);

/// min(max(opacity * factor, minAlpha), maxAlpha).
double tileAlpha(double opacity, double factor);

struct Params {
  double width = 0, height = 0, textWidth = 0, textHeight = 0, fontPx = 0, angleDeg = 0, spacing = 0;
  std::uint32_t seed = 0;
  bool operator==(const Params&) const = default;
};

struct Tile {
  double x = 0, y = 0, dAngle = 0, scale = 1, opacityFactor = 1;
  Mulberry32 rng;
  bool operator==(const Tile&) const = default;
};

struct Layout {
  std::vector<Tile> tiles;
  double stepU = 0, stepV = 0, angleRad = 0;
  bool operator==(const Layout&) const = default;
};

/// Brick-bond grid of tiles over the rotated page, kept where a tile can touch
/// the page; tiles row by row, lowest row first. Parameters must be finite.
Layout compute(const Params& params);

struct RGB {
  double r = 0, g = 0, b = 0;
  bool operator==(const RGB&) const = default;
};

/// Components of "#rrggbb", "rrggbb" or "#rgb" (spaces and tabs trimmed); nothing otherwise.
std::optional<RGB> rgbFromHex(std::string_view text);
/// "#rrggbb" in lower case; components clamped into 0...1, NaN counts as 0.
std::string hex(double r, double g, double b);
/// Luminance above 140 of 255; an unreadable colour is not light.
bool isLightColor(std::string_view hexText);

} // namespace quorvenda::WatermarkLayout
