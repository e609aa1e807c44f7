// SPDX-License-Identifier: AGPL-3.0-or-later
// GlyphPaths: the watermark's letters as outlines, and the speckles that break
// them up in reinforced mode.
//
// Fonts: the bold sans-serif face fontconfig picks for "Noto Sans", then
// "DejaVu Sans", then sans-serif, loaded once per process. A character the main
// face lacks is taken from the first face (in fontconfig's order) whose
// coverage has it; a character no installed face has keeps the advance the
// shaper gives it but no outline. Outlines are cached per character, so that
// every thread may call these functions at once.
#pragma once

#include "core/CairoHandles.h"
#include "watermark/Path.h"
#include "quorvenda/watermark/WatermarkLayout.h"
#include "quorvenda/watermark/WatermarkOptions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvenda::GlyphPaths {

/// The process's main watermark face at one size.
struct Font {
  double size = 0;

  /// Distance above the baseline; 0 when no font is installed.
  double ascent() const;
  /// Positive distance below the baseline.
  double descent() const;
  bool operator==(const Font&) const = default;
};

struct Outline {
  Path path; ///< y up, origin at the pen on the baseline
  double advance = 0;
  bool operator==(const Outline&) const = default;
};

/// One character laid out alone (no kerning with its neighbours), at the font's size.
Outline characterOutline(std::string_view character, const Font& font);

/// The user-perceived characters (grapheme clusters) of a line, in order;
/// invalid UTF-8 reads as U+FFFD.
std::vector<std::string> characters(std::string_view line);

struct GlyphItem {
  Path path;     ///< placed in the block: origin at its centre, y down
  double cx = 0; ///< the point the letter turns about: middle of its advance...
  double cy = 0; ///< ...and middle of its line
  std::string character; ///< what the outline draws
  Point origin;          ///< where the path's pen and baseline lie in the block
  bool operator==(const GlyphItem&) const = default;
};

struct TextBlock {
  std::vector<GlyphItem> items; ///< lines in order, characters in order
  double fontPx = 0;
  double textWidth = 0;
  double textHeight = 0;
  double baseFontPx = 0; ///< the size the outlines were taken at
  bool operator==(const TextBlock&) const = default;
};

/// The lines centred on the origin, lines 1.2 font sizes apart, shrunk so that
/// the widest line is at most 0.9 of the page diagonal.
TextBlock textBlock(const std::vector<std::string>& lines, double width, double height, double fontScale);

/// Speck radius in pixels: max(0.06 * fontPx, 3).
double speckRadius(double fontPx);
/// Number of specks that cover about 35% of a width x height page; may be 0.
long long speckleCount(int width, int height, double fontPx);
/// One speck: its centre and the pixel bounds it may touch (inclusive, on the page).
struct Speck {
  double cx = 0, cy = 0;
  int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
  bool operator==(const Speck&) const = default;
};
/// The speck centred at (cx, cy) on a width x height page; its bounds are
/// empty when it misses the page.
Speck speckAt(double cx, double cy, double radius, int width, int height);

/// The page's specks in draw order, two numbers from fx each; specks whose
/// bounds miss the page are left out (their draws are still made).
std::vector<Speck> specks(int width, int height, WatermarkLayout::Mulberry32& fx, double fontPx);
/// The same into out, whose storage is reused (a page's specks take about a megabyte).
void specks(int width, int height, WatermarkLayout::Mulberry32& fx, double fontPx, std::vector<Speck>& out);

/// Coverage of one speck at pixel (x, y) of its bounds: one soft pixel of edge.
inline std::uint8_t speckValue(const Speck& s, double radius, int x, int y) {
  const double outer = radius + 0.5;
  const double dx = (x + 0.5) - s.cx, dy = (y + 0.5) - s.cy;
  const double squared = dx * dx + dy * dy;
  // Beyond this squared distance a pixel gets nothing whatever the rounding.
  if (squared >= outer * outer) return 0;
  const double c = outer - std::sqrt(squared);
  if (c < 0) return 0;
  return static_cast<std::uint8_t>(std::min(c, 1.0) * 255);
}

/// Coverage of the page's specks, one byte per pixel, top row first (the
/// largest of overlapping specks); draws two numbers from fx per speck.
std::vector<std::uint8_t> speckleCoverage(int width, int height, WatermarkLayout::Mulberry32& fx,
                                          double fontPx);

/// 245/255 on a light watermark colour, else 20/255 (also for an unreadable one).
double speckGrey(std::string_view colorHex);

} // namespace quorvenda::GlyphPaths
