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

#include "watermark/Path.h"
#include "quorvenda/watermark/WatermarkLayout.h"
#include "quorvenda/watermark/WatermarkOptions.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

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
  bool operator==(const GlyphItem&) const = default;
};

struct TextBlock {
  std::vector<GlyphItem> items; ///< lines in order, characters in order
  double fontPx = 0;
  double textWidth = 0;
  double textHeight = 0;
  bool operator==(const TextBlock&) const = default;
};

/// The lines centred on the origin, lines 1.2 font sizes apart, shrunk so that
/// the widest line is at most 0.9 of the page diagonal.
TextBlock textBlock(const std::vector<std::string>& lines, double width, double height, double fontScale);

/// Speck radius in pixels: max(0.06 * fontPx, 3).
double speckRadius(double fontPx);
/// Number of specks that cover about 35% of a width x height page; may be 0.
long long speckleCount(int width, int height, double fontPx);
/// Coverage of the page's specks, one byte per pixel, top row first; draws two
/// numbers from fx per speck.
std::vector<std::uint8_t> speckleCoverage(int width, int height, WatermarkLayout::Mulberry32& fx,
                                          double fontPx);

/// The speck coverage as an A8 image, or nothing when there are no specks (or
/// no image can be made). Draws from fx as speckleCoverage does.
cairo_surface_t* createSpeckleMask(int width, int height, WatermarkLayout::Mulberry32& fx, double fontPx);
/// 245/255 on a light watermark colour, else 20/255 (also for an unreadable one).
double speckGrey(std::string_view colorHex);

/// Paints the specks, in a grey that contrasts with the watermark colour, into
/// the context clipped to mask. Continues fx after the grain.
void drawSpeckles(cairo_t* context, int width, int height, const Path& mask, const WatermarkOptions& options,
                  WatermarkLayout::Mulberry32& fx, double fontPx);

} // namespace quorvenda::GlyphPaths
