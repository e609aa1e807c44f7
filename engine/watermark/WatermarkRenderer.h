// SPDX-License-Identifier: AGPL-3.0-or-later
// WatermarkRenderer: paints the visible watermark over a page bitmap.
// Every random choice comes from generators seeded by the page seed, so the
// same inputs always paint the same pixels.
//
// Drawing is Cairo's, on the engine's bitmap buffers in place. Page space has
// its origin at the top-left with y down, like Cairo's, so the layout's
// coordinates are used as they are: the grain grid hangs from the top edge and
// the shifted copy moves content right by dx and down by dy.
#pragma once

#include "quorvenda/core/Bitmap.h"
#include "watermark/GlyphPaths.h"
#include "watermark/Path.h"
#include "quorvenda/watermark/WatermarkLayout.h"
#include "quorvenda/watermark/WatermarkOptions.h"

#include <cstdint>
#include <optional>
#include <vector>

typedef struct _cairo cairo_t;

namespace quorvenda::WatermarkRenderer {

/// The page with the watermark of the options' mode painted over it; flattened
/// onto white unless keepAlpha. Throws EngineFailure(unreadable) when a
/// drawing surface cannot be made.
Bitmap composite(const Bitmap& image, const WatermarkOptions& options, std::uint32_t pageSeed, bool keepAlpha);

/// Only the watermark, on a transparent bitmap; nothing without a text.
std::optional<Bitmap> renderOverlay(int width, int height, const WatermarkOptions& options,
                                    std::uint32_t pageSeed, bool includeSpeckles);

/// Paints the watermark into a caller's Cairo context whose user space is
/// width x height with the origin at the top-left.
void draw(cairo_t* context, double width, double height, const WatermarkOptions& options,
          std::uint32_t pageSeed);

// The steps of the painting, for tools and tests.

/// The largest side of a drawing surface (Cairo's limit).
inline constexpr int maxSurfaceSide = 32767;

struct TilePath {
  Path path; ///< every letter of one tile, in page space
  double alpha = 0;
  double strokeWidth = 0;
  bool operator==(const TilePath&) const = default;
};

struct PageGeometry {
  std::vector<TilePath> tiles; ///< in layout order
  Path mask;                   ///< every tile path, for clipping
  double fontPx = 0;
  std::uint32_t pageSeed = 0;
  bool operator==(const PageGeometry&) const = default;
};

/// Nothing without a line of text, for a page side <= 0, or when the sizes
/// derived from the options are not finite.
std::optional<PageGeometry> pageGeometry(const WatermarkOptions& options, std::uint32_t pageSeed,
                                         double width, double height);

/// The letters of one tile: each turned about its own middle and moved up or
/// down by two draws of the tile's generator (also for letters without ink),
/// then scaled, turned and placed with the tile.
Path tilePath(const std::vector<GlyphPaths::GlyphItem>& items, const WatermarkLayout::Tile& tile,
              double angleRad, double fontPx);

/// Halo and fill of every tile, then the grain on them; draws two numbers from
/// fx per grain cell.
void drawTiles(cairo_t* context, double width, double height, const std::vector<TilePath>& tiles,
               const WatermarkOptions& options, WatermarkLayout::Mulberry32& fx, double fontPx);

} // namespace quorvenda::WatermarkRenderer
