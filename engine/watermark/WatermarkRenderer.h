// SPDX-License-Identifier: AGPL-3.0-or-later
// WatermarkRenderer: paints the visible watermark over a page bitmap.
// Every random choice comes from generators seeded by the page seed, so the
// same inputs always paint the same pixels.
//
// One renderer of its own serves the output and the preview: every glyph is a
// distance field (GlyphField), every letter an affine map into it. Fill, halo
// (|d| < strokeWidth / 2, a round-joined stroke), the mask of the shifted copy
// and of the speckles come from one distance sample; the letters of a tile
// merge by their largest coverage, the tiles are painted in layout order, and
// grain, shifted copy and speckles are applied in the same pass. The page is
// processed in bands of rows, in place, touching only the pixels under the
// letters and their halo. Each pixel's value depends on nothing but the page,
// the options and the seed: not on the band height, nor on the thread count.
//
// Page space has its origin at the top-left with y down, so the layout's
// coordinates are used as they are: the grain grid hangs from the top edge and
// the shifted copy moves content right by dx and down by dy.
#pragma once

#include "quorvenda/core/Bitmap.h"
#include "watermark/GlyphPaths.h"
#include "watermark/Path.h"
#include "quorvenda/watermark/WatermarkLayout.h"
#include "quorvenda/watermark/WatermarkOptions.h"

#include <cstdint>
#include <future>
#include <optional>
#include <vector>

namespace quorvenda::WatermarkRenderer {

/// How a page is cut for painting; the pixels are the same for every choice.
struct Bands {
  int threads = 1; ///< bands are shared out among this many threads
  int rows = 64;   ///< rows per band
  bool operator==(const Bands&) const = default;
};

/// Whether the painter runs its AVX2 loops where the processor has them (the
/// default). They give the bytes of the one-pixel code; tests turn them off
/// to compare. Not to be changed while a page is painted.
void setWideLoops(bool allowed);

/// Threads for a page of this size: one below about four megapixels, where
/// starting threads costs more than it saves, up to maxThreads above.
int bandThreadsFor(int width, int height, int maxThreads);

/// The page with the watermark of the options' mode painted over it; flattened
/// onto white unless keepAlpha. Throws EngineFailure(unreadable) for a page
/// beyond maxSurfaceSide or when memory runs out. A page with nothing to
/// paint comes back sharing the caller's buffer.
Bitmap composite(const Bitmap& image, const WatermarkOptions& options, std::uint32_t pageSeed, bool keepAlpha,
                 const Bands& bands = {});
/// The same, painting in place when the caller hands over the only reference.
Bitmap composite(Bitmap&& image, const WatermarkOptions& options, std::uint32_t pageSeed, bool keepAlpha,
                 const Bands& bands = {});

/// Makes the glyph fields that a page of this size paints with (the pages'
/// seeds do not change them), on a thread of its own while the caller draws
/// or decodes the page, so that painting it finds them made. Nothing when
/// nothing is painted or no thread can be had; failures are left to the
/// painting. The result is only to be waited for (dropping it waits too).
std::future<void> prepareLettersMeanwhile(const WatermarkOptions& options, int width, int height);

/// Only the watermark (tiles and grain, and in reinforced mode the speckles
/// when asked), on a transparent bitmap: what composite paints over a
/// transparent page. Nothing without a text.
std::optional<Bitmap> renderOverlay(int width, int height, const WatermarkOptions& options,
                                    std::uint32_t pageSeed, bool includeSpeckles);

// The steps of the painting, for tools and tests.

/// The largest page side painted.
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

/// The grain's grid: cells of max(0.05 * fontPx, 1) pixels hanging from the top
/// edge, at least one column and one row.
struct GrainGrid {
  double cell = 1;
  std::uint64_t columns = 1, rows = 1;
  bool operator==(const GrainGrid&) const = default;
};
GrainGrid grainGrid(int width, int height, double fontPx);

/// One grain cell: black (dark) or white at alpha byte v, from draws
/// 2 * (row * columns + column) and the one after it of the page's effects
/// generator.
struct GrainCell {
  std::uint8_t v = 0;
  bool dark = false;
  bool operator==(const GrainCell&) const = default;
};
GrainCell grainCell(std::uint32_t pageSeed, const GrainGrid& grid, std::uint64_t column, std::uint64_t row,
                    ProtectionMode mode);

/// The page's effects generator after the grain's two draws per cell: where
/// the speckles continue.
WatermarkLayout::Mulberry32 afterGrain(std::uint32_t pageSeed, const GrainGrid& grid);

/// Where each letter of a tile goes: for every item with ink, the map from
/// its placed outline (block space) to the page. Two draws of the tile's
/// generator per item, also for items without ink.
struct LetterPlacement {
  std::size_t item = 0;
  AffineTransform transform;
  bool operator==(const LetterPlacement&) const = default;
};
std::vector<LetterPlacement> letterPlacements(const std::vector<GlyphPaths::GlyphItem>& items,
                                              const WatermarkLayout::Tile& tile, double angleRad, double fontPx);

} // namespace quorvenda::WatermarkRenderer
