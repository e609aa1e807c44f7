// SPDX-License-Identifier: AGPL-3.0-or-later
#include "watermark/WatermarkRenderer.h"

#include "quorvenda/core/EngineError.h"
#include "support/Pages.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace quorvenda {
namespace {

using testing::firstDifference;
using WatermarkLayout::Mulberry32;
using namespace WatermarkRenderer;

// Fixes the options that most tests don't care about, so that a call names only what it varies.
// The values are matched to WatermarkOptions by position: a member added or moved there shifts
// them here.
WatermarkOptions optionsWith(std::string text, ProtectionMode mode = ProtectionMode::reinforced,
                             std::string colour = "#1f2937", double opacity = 0.4, double fontScale = 0.08) {
  return WatermarkOptions{std::move(text), 7,           std::move(colour), opacity, fontScale, -30, 1.0, mode,
                          false,           "2025-03-12"};
}

// The two seeds differ only in the last argument, the page index, so any difference between their
// results comes from the page and not from the document.
const std::uint32_t seed = WatermarkLayout::pageSeed(7, "a.pdf", 1234, 0);
const std::uint32_t nextPageSeed = WatermarkLayout::pageSeed(7, "a.pdf", 1234, 1);
// Pages whose shifted copy reads rows beside the row painted (seed), rows
// above it (the painter goes upwards) and rows below it (downwards).
const std::uint32_t readingAbove = WatermarkLayout::pageSeed(7, "a.pdf", 1234, 2);
const std::uint32_t readingBelow = WatermarkLayout::pageSeed(7, "a.pdf", 1234, 7);

// --- Cairo helpers of the tests ------------------------------------------------

/// Coverage of a path filled (strokeWidth 0) or stroked with round joins, one byte per pixel.
std::vector<std::uint8_t> rasterize(const Path& path, int width, int height, double strokeWidth = 0) {
  // An A8 surface stores nothing but alpha, and Cairo's default source is opaque black, so each
  // byte ends up as the path's coverage from 0 to 255.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  cairo_t* cr = cairo_create(surface);
  path.appendTo(cr);
  if (strokeWidth > 0) {
    // A stroke is centred on the outline: a width of 4 covers 2 pixels outside the shape and 2
    // inside it. Tests that separate the halo from the fill count on this.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, strokeWidth);
    cairo_stroke(cr);
  } else {
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  // Cairo may hold back drawing, so the surface is flushed before its bytes are read directly.
  cairo_surface_flush(surface);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width * height));
  const unsigned char* data = cairo_image_surface_get_data(surface);
  // Rows are copied one at a time because Cairo pads them to a multiple of four bytes: an A8 row
  // 301 pixels wide takes 304. The result has no padding, so callers index it as y * width + x.
  for (int y = 0; y < height; ++y)
    std::copy_n(data + y * cairo_image_surface_get_stride(surface), width,
                out.begin() + std::ptrdiff_t(y) * width);
  cairo_surface_destroy(surface);
  return out;
}

/// Pixels kept at full coverage also in a square of radius r around them.
std::vector<bool> interior(const std::vector<std::uint8_t>& coverage, int width, int height, int r) {
  // Starts as all false, and the loops skip a border of r pixels. Border pixels therefore never
  // count as interior, and the square around a tested pixel never reaches outside the array.
  std::vector<bool> out(coverage.size(), false);
  for (int y = r; y < height - r; ++y)
    for (int x = r; x < width - r; ++x) {
      // With r = 2 this looks at up to 25 pixels; the flag also ends both inner loops at the first
      // one that is not fully covered.
      bool full = true;
      for (int dy = -r; dy <= r && full; ++dy)
        for (int dx = -r; dx <= r && full; ++dx) full = coverage[std::size_t((y + dy) * width + x + dx)] == 255;
      out[std::size_t(y * width + x)] = full;
    }
  return out;
}

// The surface draws straight into the bitmap's own memory and does not own it. The bitmap must
// outlive the surface, and the caller destroys the surface, which also completes the drawing,
// before reading the pixels back.
cairo_surface_t* surfaceOf(Bitmap& bitmap) {
  return cairo_image_surface_create_for_data(bitmap.mutableData(),
                                             bitmap.alphaKind() == AlphaKind::opaque ? CAIRO_FORMAT_RGB24
                                                                                     : CAIRO_FORMAT_ARGB32,
                                             bitmap.width(), bitmap.height(), bitmap.stride());
}

// Takes its argument by value because nth_element reorders it. With an even count it returns the
// upper of the two middle values, so {1, 2, 3, 4} gives 3. An empty list gives NaN, which makes an
// EXPECT_NEAR on it fail.
double median(std::vector<double> values) {
  if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
  std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
  return values[values.size() / 2];
}

/// A page painted over with the overlay, by Cairo's normal blending.
Bitmap paintedOver(Bitmap page, const Bitmap& overlay) {
  cairo_surface_t* target = surfaceOf(page);
  // surfaceOf needs a bitmap it may write to, so the const overlay is copied first.
  Bitmap source = overlay;
  cairo_surface_t* top = surfaceOf(source);
  cairo_t* cr = cairo_create(target);
  cairo_set_source_surface(cr, top, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(top);
  cairo_surface_destroy(target);
  // In an RGB24 surface the top byte of a pixel is unused and its value is not defined after
  // drawing. Setting it to 255 lets callers compare all four bytes with a composited page.
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) page.mutableRow(y)[x] |= 0xFF000000u;
  return page;
}

// --- Reproducibility ------------------------------------------------------------

TEST(WatermarkRendererComposite, SameInputsGiveIdenticalPixelsAlsoOnSeveralThreads) {
  const Bitmap page = testing::documentPage(300, 420);
  for (ProtectionMode mode : ProtectionModes::allCases) {
    // Characters seen first here, so that the threads fill the glyph cache together.
    const WatermarkOptions options = optionsWith("Réservé Ωψ ДЖ ق " + std::to_string(int(mode)), mode);
    const Bitmap first = WatermarkRenderer::composite(page, options, seed, false);
    // The lambdas refer to page and options, which are declared earlier and so outlive the
    // futures. std::launch::async forces real threads; the default policy could run the work one
    // after another inside get().
    std::vector<std::future<Bitmap>> others;
    for (int k = 0; k < 4; ++k)
      others.push_back(std::async(std::launch::async,
                                  [&] { return WatermarkRenderer::composite(page, options, seed, false); }));
    for (auto& other : others)
      EXPECT_EQ(firstDifference(first, other.get()), "") << ProtectionModes::rawValue(mode);
  }
}

// The second page is built separately instead of copied from the first, so it could not change
// along with it if composite wrote into the caller's buffer.
TEST(WatermarkRendererComposite, LeavesTheCallersPageAsItWas) {
  const Bitmap page = testing::documentPage(200, 200);
  const Bitmap copy = testing::documentPage(200, 200);
  const Bitmap out = WatermarkRenderer::composite(page, optionsWith("SAMPLE"), seed, true);
  EXPECT_FALSE(out.sharesBufferWith(page));
  EXPECT_EQ(firstDifference(page, copy), "");
  EXPECT_NE(firstDifference(page, out), "");
}

// Checks each source of variation on its own before comparing whole pages; a difference in the
// final pixels alone would not tell which of them had moved.
TEST(WatermarkRendererComposite, AnotherPageIndexMovesTilesGrainAndSpeckles) {
  const WatermarkOptions options = optionsWith("COPY");
  const auto one = pageGeometry(options, seed, 400, 300);
  const auto two = pageGeometry(options, nextPageSeed, 400, 300);
  // Both results are optional, and everything below dereferences them, so the test has to stop
  // here if either is missing.
  ASSERT_TRUE(one && two);
  ASSERT_FALSE(one->tiles.empty());
  EXPECT_NE(one->tiles.front().path, two->tiles.front().path);
  EXPECT_NE(one->tiles.front().alpha, two->tiles.front().alpha);

  // The grain's cells come from the page's own effects generator.
  const GrainGrid grid = grainGrid(400, 300, one->fontPx);
  // Compares 4 rows of 8 cells, 32 in all, and wants more than half to differ. A few cells may
  // agree by chance, for example when both strengths round to the same byte.
  int differentCells = 0;
  for (std::uint64_t row = 0; row < 4; ++row)
    for (std::uint64_t column = 0; column < 8; ++column)
      differentCells += grainCell(seed, grid, column, row, options.mode) !=
                        grainCell(nextPageSeed, grid, column, row, options.mode);
  EXPECT_GT(differentCells, 16);

  // Each page gets a fresh generator, because speckleCoverage takes its random numbers from the
  // one it is handed. The real painter starts the specks after the grain's draws; here it is
  // enough that the two sequences differ.
  Mulberry32 fxOne = WatermarkLayout::fxGenerator(seed), fxTwo = WatermarkLayout::fxGenerator(nextPageSeed);
  EXPECT_NE(GlyphPaths::speckleCoverage(400, 300, fxOne, one->fontPx),
            GlyphPaths::speckleCoverage(400, 300, fxTwo, two->fontPx));

  const Bitmap page = testing::documentPage(400, 300);
  EXPECT_NE(firstDifference(WatermarkRenderer::composite(page, options, seed, false),
                            WatermarkRenderer::composite(page, options, nextPageSeed, false)),
            "");
}

// --- Pages that get nothing drawn ----------------------------------------------

// A page with transparent, half-transparent and opaque pixels.
Bitmap translucentPage() {
  // The colours are premultiplied, so no channel may exceed its pixel's alpha: 100, 20 and 60 stay
  // below 128. Columns 0 to 19 are transparent, 20 to 39 half-transparent and 40 to 63 opaque.
  Bitmap page = testing::uniformPage(64, 48, 0, AlphaKind::premultiplied);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      page.mutableRow(y)[x] = x < 20   ? 0u
                              : x < 40 ? Pixels::argb(128, 100, 20, 60)
                                       : Pixels::argb(255, 10, 200, 30);
  return page;
}

// Three ways to have nothing to draw: no text, whitespace only, and a mode without visible
// letters. The last argument of composite then decides alone between the page laid on white and
// the page with its alpha kept.
TEST(WatermarkRendererComposite, NoTextOrModeInvisibleGivesThePageFlattenedOrKept) {
  struct Case {
    const char* text;
    ProtectionMode mode;
  } const cases[] = {
      {"", ProtectionMode::reinforced},
      {"  \n \t\r\n ", ProtectionMode::legible},
      {"CONFIDENTIAL", ProtectionMode::invisible},
  };
  const Bitmap page = translucentPage();
  Bitmap flattened = testing::uniformPage(64, 48, 0);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const std::uint32_t p = page.pixel(x, y);
      // Over white, a premultiplied pixel gains 255 minus its alpha in each channel. Alpha 128
      // with red 100 gives 100 + 127 = 227, and a fully transparent pixel gives 255. The sum
      // cannot overflow, since no channel exceeds alpha.
      const int white = 255 - Pixels::alpha(p);
      flattened.mutableRow(y)[x] =
          Pixels::argb(255, static_cast<std::uint8_t>(Pixels::red(p) + white),
                       static_cast<std::uint8_t>(Pixels::green(p) + white),
                       static_cast<std::uint8_t>(Pixels::blue(p) + white));
    }
  for (const Case& c : cases) {
    const WatermarkOptions options = optionsWith(c.text, c.mode);
    EXPECT_EQ(firstDifference(WatermarkRenderer::composite(page, options, seed, false), flattened), "")
        << c.text;
    EXPECT_EQ(firstDifference(WatermarkRenderer::composite(page, options, seed, true), page), "") << c.text;
  }
}

// Separates two results a caller must not confuse: no overlay at all for blank text or a size that
// cannot be drawn, and a valid but fully transparent overlay for the invisible mode.
TEST(WatermarkRendererRenderOverlay, IsNothingWithoutTextAndTransparentInModeInvisible) {
  EXPECT_FALSE(renderOverlay(100, 80, optionsWith(" \n "), seed, true));
  EXPECT_FALSE(renderOverlay(0, 80, optionsWith("X"), seed, true));
  EXPECT_FALSE(renderOverlay(maxSurfaceSide + 1, 10, optionsWith("X"), seed, true));

  const std::optional<Bitmap> invisible =
      renderOverlay(100, 80, optionsWith("X", ProtectionMode::invisible), seed, true);
  ASSERT_TRUE(invisible);
  EXPECT_EQ(firstDifference(*invisible, testing::uniformPage(100, 80, 0, AlphaKind::premultiplied)), "");

  const std::optional<Bitmap> visible = renderOverlay(100, 80, optionsWith("X"), seed, true);
  ASSERT_TRUE(visible);
  EXPECT_EQ(visible->alphaKind(), AlphaKind::premultiplied);
  EXPECT_NE(firstDifference(*visible, *invisible), "");
}

// U+0378 is unassigned and U+10FFFD is a private-use code point. The result must equal the page
// composited with an empty text, so a placeholder box for a missing glyph would make the test
// fail.
TEST(WatermarkRendererComposite, ACharacterNoFontHasAddsNothing) {
  const Bitmap page = testing::documentPage(120, 90);
  const Bitmap plain =
      WatermarkRenderer::composite(page, optionsWith("", ProtectionMode::reinforced), seed, false);
  EXPECT_EQ(firstDifference(WatermarkRenderer::composite(page, optionsWith("\u0378\U0010FFFD"), seed, false),
                            plain),
            "");
}

// --- Colours and opacity ----------------------------------------------------------

struct HaloCase {
  const char* colour;
  // True when the letters count as dark and so need a white rim; false means a black one.
  bool whiteHalo;
  int red, green, blue; // fill colour
};

// Holds no state of its own; it only gives the test below its HaloCase parameter.
class WatermarkRendererHalo : public ::testing::TestWithParam<HaloCase> {};

// The halo is the rim of the stroke outside the fill. Grain darkens half the
// cells and lightens the others, so the median of many cells is the colour
// beneath; a full block character gives letters large enough for that.
TEST_P(WatermarkRendererHalo, ContrastsWithTheLetters) {
  const HaloCase c = GetParam();
  const int width = 400, height = 300;
  // Legible mode, and later an overlay without specks, leave only halo, fill and grain in the
  // pixels, which is what the medians below can cope with.
  const WatermarkOptions options = optionsWith("\u2588", ProtectionMode::legible, c.colour, 0.6, 0.6);
  const auto geometry = pageGeometry(options, seed, width, height);
  ASSERT_TRUE(geometry);
  // The tile nearest the centre, alone, so that nothing overlaps it.
  const auto centre =
      std::min_element(geometry->tiles.begin(), geometry->tiles.end(), [](const auto& a, const auto& b) {
        // Despite its name this returns a distance: from the mean of the tile's path points to
        // (200, 150), the middle of the 400 by 300 page.
        const auto box = [](const TilePath& t) {
          double sx = 0, sy = 0;
          for (const Point& p : t.path.points()) sx += p.x, sy += p.y;
          const double n = double(t.path.points().size());
          return std::hypot(sx / n - 200, sy / n - 150);
        };
        return box(a) < box(b);
      });
  const TilePath tile = *centre;
  // Only where no other tile's halo reaches, so that the pixels are this tile's alone.
  std::vector<std::uint8_t> others(std::size_t(width) * height, 0);
  for (const TilePath& t : geometry->tiles) {
    // Compares addresses, so it has to use the iterator into the tile list: the local copy named
    // tile lives elsewhere and would match nothing.
    if (&t == &*centre) continue;
    // Widening the stroke by 2 adds one pixel on either side, which takes in the soft edge of a
    // neighbour's halo as well.
    const std::vector<std::uint8_t> o = rasterize(t.path, width, height, t.strokeWidth + 2);
    for (std::size_t k = 0; k < o.size(); ++k) others[k] = std::max(others[k], o[k]);
  }
  const std::optional<Bitmap> painted = renderOverlay(width, height, options, seed, false);
  ASSERT_TRUE(painted);
  const Bitmap& overlay = *painted;

  const std::vector<std::uint8_t> fill = rasterize(tile.path, width, height);
  const std::vector<std::uint8_t> stroke = rasterize(tile.path, width, height, tile.strokeWidth);
  std::vector<double> haloGrey, haloAlpha, red, green, blue;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t k = std::size_t(y * width + x);
      const std::uint32_t p = overlay.pixel(x, y);
      const double a = Pixels::alpha(p);
      // Fully transparent pixels are skipped first because the colours below are divided by alpha
      // to undo the premultiplication.
      if (a == 0 || others[k] != 0) continue;
      // Fully inside the stroke but outside the fill is the outer half of the rim, where the halo
      // shows without letter colour over it. Partly covered edge pixels match neither branch and
      // are left out.
      if (stroke[k] == 255 && fill[k] == 0) {
        haloGrey.push_back(Pixels::green(p) * 255.0 / a);
        haloAlpha.push_back(a);
      } else if (fill[k] == 255 && stroke[k] == 0) { // deeper than the stroke's inner half
        red.push_back(Pixels::red(p) * 255.0 / a);
        green.push_back(Pixels::green(p) * 255.0 / a);
        blue.push_back(Pixels::blue(p) * 255.0 / a);
      }
    }
  // A median over a handful of pixels would follow the grain, so the test demands enough samples
  // before it judges any colour.
  ASSERT_GT(haloGrey.size(), 200u);
  ASSERT_GT(red.size(), 5000u);
  // The halo is either white or black, so one channel is enough to tell which; green stands for
  // all three.
  EXPECT_NEAR(median(haloGrey), c.whiteHalo ? 255 : 0, 12) << c.colour;
  // Grain keeps the surface's alpha: the rim has the stroke's alpha, 0.45 of the tile's.
  EXPECT_NEAR(median(haloAlpha), tile.alpha * 0.45 * 255, 1.5);
  // The tolerance of 8 levels leaves room for what grain and rounding still do to the median of
  // the fill.
  EXPECT_NEAR(median(red), c.red, 8) << c.colour;
  EXPECT_NEAR(median(green), c.green, 8) << c.colour;
  EXPECT_NEAR(median(blue), c.blue, 8) << c.colour;
}

// The grey pair sits on either side of the switch: 140 still counts as dark and gets a white halo,
// 141 gets a black one. A colour that cannot be parsed falls back to fractions, and 0.22 * 255 =
// 56.1 is why its blue is 56 while #1f2937 has 55.
INSTANTIATE_TEST_SUITE_P(
    Colours, WatermarkRendererHalo,
    ::testing::Values(HaloCase{"#ffffff", false, 255, 255, 255}, HaloCase{"#1f2937", true, 31, 41, 55},
                      HaloCase{"#b91c1c", true, 185, 28, 28},
                      HaloCase{"#8c8c8c", true, 140, 140, 140}, // luminance exactly 140: dark
                      HaloCase{"#8d8d8d", false, 141, 141, 141},
                      HaloCase{"no colour", true, 31, 41, 56})); // (0.12, 0.16, 0.22)

// Values beyond either end must give exactly the pixels of that end, and NaN must behave like 0.
// The last comparison shows that opacity has an effect at all, without which the equalities would
// mean little.
TEST(WatermarkRendererComposite, OpacityIsClampedIntoZeroToOne) {
  const Bitmap page = testing::documentPage(160, 120);
  const auto compositeAt = [&](double opacity) {
    return WatermarkRenderer::composite(
        page, optionsWith("SAMPLE", ProtectionMode::legible, "#1d4ed8", opacity), seed, false);
  };
  EXPECT_EQ(firstDifference(compositeAt(2.0), compositeAt(1.0)), "");
  EXPECT_EQ(firstDifference(compositeAt(-1.0), compositeAt(0.0)), "");
  EXPECT_EQ(firstDifference(compositeAt(std::numeric_limits<double>::quiet_NaN()), compositeAt(0.0)), "");
  EXPECT_NE(firstDifference(compositeAt(1.0), compositeAt(0.0)), "");

  const auto floor =
      pageGeometry(optionsWith("SAMPLE", ProtectionMode::legible, "#1d4ed8", -1), seed, 160, 120);
  const auto ceiling =
      pageGeometry(optionsWith("SAMPLE", ProtectionMode::legible, "#1d4ed8", 2), seed, 160, 120);
  ASSERT_TRUE(floor && ceiling);
  // Opacity 0 does not make the letters vanish: each tile's alpha is held at minAlpha, whatever
  // variation the tile has. At the other end maxAlpha is only an upper bound, so tiles may lie
  // below it.
  for (const TilePath& t : floor->tiles) EXPECT_EQ(t.alpha, WatermarkLayout::minAlpha);
  for (const TilePath& t : ceiling->tiles) EXPECT_LE(t.alpha, WatermarkLayout::maxAlpha);
}

// --- Page sizes -------------------------------------------------------------------

TEST(WatermarkRendererComposite, AOnePixelPageStillComposites) {
  const Bitmap page = testing::uniformPage(1, 1, 0xFF336699u);
  for (ProtectionMode mode : ProtectionModes::allCases)
    for (bool keepAlpha : {false, true}) {
      const Bitmap out =
          WatermarkRenderer::composite(page, optionsWith("CONFIDENTIAL", mode), seed, keepAlpha);
      EXPECT_EQ(out.width(), 1);
      EXPECT_EQ(out.height(), 1);
      EXPECT_EQ(Pixels::alpha(out.pixel(0, 0)), 255);
    }

  const auto geometry = pageGeometry(optionsWith("CONFIDENTIAL"), seed, 1, 1);
  ASSERT_TRUE(geometry);
  const GlyphPaths::TextBlock block = GlyphPaths::textBlock({"CONFIDENTIAL"}, 1, 1, 0.08);
  // The text may be at most 0.9 of the page diagonal wide, which on a 1 by 1 page is about 1.27
  // pixels. That limit wins over the requested font scale, and pageGeometry must arrive at the
  // same font size.
  EXPECT_NEAR(block.textWidth, std::sqrt(2.0) * 0.9, 1e-12);
  EXPECT_EQ(geometry->fontPx, block.fontPx);

  // At least one grain cell: exactly two draws before the speckles.
  const GrainGrid grid = grainGrid(1, 1, geometry->fontPx);
  EXPECT_EQ(grid.columns, 1u);
  EXPECT_EQ(grid.rows, 1u);
  // Repeats by hand the draws of a single cell. If afterGrain left the generator anywhere else,
  // the specks that follow would fall in other places.
  Mulberry32 expected = WatermarkLayout::fxGenerator(seed);
  expected.next();
  expected.next();
  EXPECT_EQ(afterGrain(seed, grid), expected);
}

TEST(WatermarkRendererComposite, APageBeyondADrawingSurfaceIsUnreadable) {
  // One pixel over the limit in width and a single row high, so the page is too large for a
  // surface yet costs little memory.
  const Bitmap page = testing::uniformPage(maxSurfaceSide + 1, 1, 0xFFFFFFFFu);
  try {
    WatermarkRenderer::composite(page, optionsWith("X"), seed, false);
    // FAIL returns from the test and throws nothing, so the catch below cannot swallow it. An
    // exception of another type is not caught here and also fails the test.
    FAIL() << "no failure";
  } catch (const EngineFailure& failure) {
    EXPECT_EQ(failure.error(), EngineError::unreadable);
  }
}

// --- What each mode changes ----------------------------------------------------------

TEST(WatermarkRendererComposite, LegibleIsThePageUnderTheOverlayAndNothingElse) {
  const Bitmap page = testing::documentPage(300, 240);
  const WatermarkOptions options = optionsWith("Only for the bank", ProtectionMode::legible);
  const std::optional<Bitmap> overlay = renderOverlay(300, 240, options, seed, true);
  ASSERT_TRUE(overlay);
  const Bitmap out = WatermarkRenderer::composite(page, options, seed, false);
  // The overlay was rounded to bytes before it was painted over: one level apart at most.
  const Bitmap expected = paintedOver(page, *overlay);
  // Tracks the largest difference over all four bytes of each pixel, alpha included, so one
  // channel that is off cannot hide behind an average.
  int largest = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 300; ++x)
      for (int shift : {0, 8, 16, 24})
        largest = std::max(largest, std::abs(int((out.pixel(x, y) >> shift) & 0xFF) -
                                             int((expected.pixel(x, y) >> shift) & 0xFF)));
  EXPECT_LE(largest, 1);
  EXPECT_NE(firstDifference(out, page), "");
}

// In reinforced mode the letters show a moved copy of the page. This checks that the copy stays
// within the overlay's ink: where the overlay has alpha 0, the pixel must equal the page's
// exactly.
TEST(WatermarkRendererComposite, NoModeChangesAPixelOutsideTheLettersAndHalo) {
  const Bitmap page = testing::documentPage(300, 240);
  for (ProtectionMode mode : {ProtectionMode::reinforced, ProtectionMode::legible}) {
    const WatermarkOptions options = optionsWith("Only for the bank", mode);
    const std::optional<Bitmap> overlay = renderOverlay(300, 240, options, seed, true);
    ASSERT_TRUE(overlay);
    const Bitmap out = WatermarkRenderer::composite(page, options, seed, false);
    int changedOutside = 0, inked = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 300; ++x) {
        const bool ink = Pixels::alpha(overlay->pixel(x, y)) != 0;
        inked += ink;
        changedOutside += !ink && out.pixel(x, y) != page.pixel(x, y);
      }
    // Guards against an empty success: with hardly any ink, having no changes outside it would
    // prove nothing. The page has 72000 pixels.
    EXPECT_GT(inked, 3000);
    EXPECT_EQ(changedOutside, 0) << ProtectionModes::rawValue(mode);
  }
}

// Painting is linear in the page: with c(page) the composite, (c(page) - c(black)) /
// (c(white) - c(black)) is the page as seen through the watermark. On a page whose
// red is x and green is y, that tells where each pixel's content came from.
TEST(WatermarkRendererComposite, InReinforcedModeTheContentInsideTheLettersIsShifted) {
  struct Case {
    ProtectionMode mode;
    bool shifted;
  } const cases[] = {{ProtectionMode::reinforced, true}, {ProtectionMode::legible, false}};
  // With 256 pixels a side, each coordinate from 0 to 255 fits exactly into one colour byte.
  const int size = 256;
  for (const Case& c : cases) {
    const WatermarkOptions options = optionsWith("HM", c.mode, "#1f2937", 0.3, 0.3);
    const auto geometry = pageGeometry(options, seed, size, size);
    ASSERT_TRUE(geometry);
    const Bitmap black =
        WatermarkRenderer::composite(testing::uniformPage(size, size, 0xFF000000u), options, seed, false);
    const Bitmap white =
        WatermarkRenderer::composite(testing::uniformPage(size, size, 0xFFFFFFFFu), options, seed, false);
    const Bitmap coords =
        WatermarkRenderer::composite(testing::coordinatePage(size, size), options, seed, false);
    // Keeps only pixels with full letter coverage two pixels around, away from edges where shifted
    // and unshifted content mix.
    const std::vector<bool> inside = interior(rasterize(geometry->mask, size, size), size, size, 2);

    std::vector<double> shiftX, shiftY;
    // The margin of 20 keeps away from the page's edges, where the moved copy would need content
    // from beyond the page.
    for (int y = 20; y < size - 20; ++y)
      for (int x = 20; x < size - 20; ++x) {
        if (!inside[std::size_t(y * size + x)]) continue;
        const double kr = Pixels::red(white.pixel(x, y)) - Pixels::red(black.pixel(x, y));
        const double kg = Pixels::green(white.pixel(x, y)) - Pixels::green(black.pixel(x, y));
        // kr and kg say how much of the page shows through. Where a speck covers it they drop
        // towards 0, and small values magnify rounding: at 100, an error of one level already
        // moves the result by 2.55 pixels.
        if (kr < 100 || kg < 100) continue;
        // Subtracting the black composite removes the watermark's own colour, and scaling by 255 /
        // kr gives back the source column. With kr = 180 and a difference of 72 that column is
        // 102, so at x = 110 the content has moved 8 pixels to the right.
        shiftX.push_back(x - (Pixels::red(coords.pixel(x, y)) - Pixels::red(black.pixel(x, y))) * 255 / kr);
        shiftY.push_back(y -
                         (Pixels::green(coords.pixel(x, y)) - Pixels::green(black.pixel(x, y))) * 255 / kg);
      }
    ASSERT_GT(shiftX.size(), 500u);
    const WatermarkLayout::Displacement d = WatermarkLayout::displacement(seed, geometry->fontPx);
    // The length of the move is measured in font sizes and must lie between 0.10 and 0.16 of one,
    // so letters of 50 pixels would shift the content by 5 to 8 pixels.
    const double amplitude = std::hypot(d.dx, d.dy) / geometry->fontPx;
    EXPECT_GE(amplitude, 0.10);
    EXPECT_LE(amplitude, 0.16);
    // Right by dx and down by dy, as seen on the page.
    EXPECT_NEAR(median(shiftX), c.shifted ? d.dx : 0, 0.75) << ProtectionModes::rawValue(c.mode);
    EXPECT_NEAR(median(shiftY), c.shifted ? d.dy : 0, 0.75) << ProtectionModes::rawValue(c.mode);
  }
}

TEST(WatermarkRendererComposite, SpecklesAppearOnlyInReinforcedMode) {
  // Faint charcoal letters on white stay light inside, except where dark specks fall.
  const Bitmap page = testing::uniformPage(300, 240, 0xFFFFFFFFu);
  // Counts dark pixels well inside the letters. Charcoal with green 41 at opacity 0.2 over white
  // gives about 255 * 0.8 + 41 * 0.2 = 212, far above the limit of 120, while the specks for dark
  // letters have grey 20.
  const auto darkInsideLetters = [&](ProtectionMode mode) {
    const WatermarkOptions options = optionsWith("MW", mode, "#1f2937", 0.2, 0.3);
    const auto geometry = pageGeometry(options, seed, 300, 240);
    const std::vector<bool> inside = interior(rasterize(geometry->mask, 300, 240), 300, 240, 1);
    const Bitmap out = WatermarkRenderer::composite(page, options, seed, false);
    int dark = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 300; ++x)
        dark += inside[std::size_t(y * 300 + x)] && Pixels::green(out.pixel(x, y)) < 120;
    return dark;
  };
  EXPECT_EQ(darkInsideLetters(ProtectionMode::legible), 0);
  EXPECT_GT(darkInsideLetters(ProtectionMode::reinforced), 100);
}

// --- Letters on a tile -----------------------------------------------------------------

TEST(WatermarkRendererTilePath, ALetterWithoutInkStillConsumesItsTwoDraws) {
  // The middle item is the space, which has an entry in the list but an empty path. If tilePath
  // skipped the draws for such items, every later letter would take different random numbers.
  const GlyphPaths::TextBlock spaced = GlyphPaths::textBlock({"A B"}, 600, 400, 0.1);
  ASSERT_EQ(spaced.items.size(), 3u);
  ASSERT_TRUE(spaced.items[1].path.isEmpty());
  // The same items with ink in place of the space.
  std::vector<GlyphPaths::GlyphItem> inked = spaced.items;
  inked[1].path = spaced.items[0].path;

  // Both calls use this tile, so they must start from the same generator state. The \"B\" then
  // matches only if the same number of draws came before it.
  WatermarkLayout::Tile tile{300, 200, 0.05, 1.1, 1, Mulberry32(12345)};
  const Path withSpace = tilePath(spaced.items, tile, -0.5, spaced.fontPx);
  const Path withInk = tilePath(inked, tile, -0.5, spaced.fontPx);
  // "B" is the last glyph in both: its points must be the same.
  const std::size_t bPoints = spaced.items[2].path.points().size();
  // Without this check an empty \"B\" would compare two empty tails and pass.
  ASSERT_GT(bPoints, 0u);
  ASSERT_GE(withInk.points().size(), bPoints);
  // The whole paths differ in length, because the space has no points and its replacement does;
  // only the last points, those of \"B\", can be compared.
  const auto tailOf = [&](const Path& p) {
    return std::vector<Point>(p.points().end() - std::ptrdiff_t(bPoints), p.points().end());
  };
  EXPECT_EQ(tailOf(withSpace), tailOf(withInk));
}

TEST(WatermarkRendererTilePath, EachLetterMovesAndTurnsAboutItsOwnMiddleWithinItsLimits) {
  // Letters that are small squares around their own turning points, on an
  // unturned, unscaled tile at the origin.
  const double fontPx = 50;
  std::vector<GlyphPaths::GlyphItem> items;
  // Forty letters give enough random draws for the largest one to come close to its limit, which
  // the lower bounds at the end depend on.
  for (int k = 0; k < 40; ++k) {
    GlyphPaths::GlyphItem item;
    item.cx = k * 30.0;
    item.cy = 10;
    item.path.moveTo({item.cx - 1, item.cy - 1});
    item.path.lineTo({item.cx + 1, item.cy - 1});
    item.path.lineTo({item.cx + 1, item.cy + 1});
    item.path.lineTo({item.cx - 1, item.cy + 1});
    item.path.close();
    items.push_back(item);
  }
  const WatermarkLayout::Tile tile{0, 0, 0, 1, 1, Mulberry32(99)};
  const Path path = tilePath(items, tile, 0, fontPx);
  // Closing a square must not add a point, because the loop below finds square k at index 4 * k.
  ASSERT_EQ(path.points().size(), 4 * items.size());
  double largestShift = 0, largestTurn = 0;
  for (std::size_t k = 0; k < items.size(); ++k) {
    const Point* p = &path.points()[4 * k];
    // The midpoint of two opposite corners is the square's centre and does not move when the
    // square turns, so it shows the shift alone.
    const double midX = (p[0].x + p[2].x) / 2, midY = (p[0].y + p[2].y) / 2;
    EXPECT_NEAR(midX, items[k].cx, 1e-9); // moved only up or down
    largestShift = std::max(largestShift, std::fabs(midY - items[k].cy));
    // The edge from the first to the second corner was horizontal before, so its angle now is the
    // letter's turn.
    largestTurn = std::max(largestTurn, std::fabs(std::atan2(p[1].y - p[0].y, p[1].x - p[0].x)));
  }
  // The upper limits are 3 pixels at this font size and 3 degrees. The lower ones, 2 pixels and 2
  // degrees, would catch a movement that is scaled down or missing.
  EXPECT_LE(largestShift, 0.06 * fontPx);
  EXPECT_GT(largestShift, 0.04 * fontPx);
  EXPECT_LE(largestTurn, 3 * std::numbers::pi / 180 + 1e-12);
  EXPECT_GT(largestTurn, 2 * std::numbers::pi / 180);
}

// --- Grain -----------------------------------------------------------------------------------

TEST(WatermarkRendererGrain, EachCellTakesTwoDrawsInRowOrder) {
  struct Case {
    ProtectionMode mode;
    double dark, light;
  } const cases[] = {{ProtectionMode::reinforced, 0.5, 0.3}, {ProtectionMode::legible, 0.25, 0.15}};
  // 37 / 5 = 7.4 and 23 / 5 = 4.6 both round up, so the partial cells at the right and bottom
  // edges count as whole ones: 8 columns and 5 rows.
  const GrainGrid grid = grainGrid(37, 23, 100); // cells of 5 pixels, the last ones cut by the edges
  ASSERT_EQ(grid.cell, 5.0);
  ASSERT_EQ(grid.columns, 8u);
  ASSERT_EQ(grid.rows, 5u);
  for (const Case& c : cases) {
    SCOPED_TRACE(ProtectionModes::rawValue(c.mode));
    // Walks one generator through the cells in order, while grainCell is asked for each cell
    // directly. The two agree only if grainCell skips two draws per earlier cell: row 2, column 3
    // is cell 19 and has 38 draws before it.
    Mulberry32 g = WatermarkLayout::fxGenerator(seed);
    for (std::uint64_t row = 0; row < grid.rows; ++row)
      for (std::uint64_t column = 0; column < grid.columns; ++column) {
        // The first draw chooses dark or light, the second the strength. In reinforced mode 0.2
        // and 0.5 give a dark cell of 0.5 * 0.5 * 255 = 63.75, stored as 64; in legible mode the
        // same draws give 32.
        const double r1 = g.next(), r2 = g.next();
        const auto v = static_cast<std::uint8_t>(std::round((r2 * (r1 < 0.5 ? c.dark : c.light)) * 255));
        ASSERT_EQ(grainCell(seed, grid, column, row, c.mode), (GrainCell{v, r1 < 0.5})) << column << "," << row;
      }
    // All 40 cells, the cut ones included, have used 80 draws by now, and the specks must continue
    // from exactly this state.
    EXPECT_EQ(afterGrain(seed, grid), g);
  }
}

// --- The rasteriser against Cairo's -------------------------------------------------------------

/// Every tile's halo and fill as Cairo strokes (round joins) and fills them,
/// over a transparent page: the alpha a watermark overlay must have.
Bitmap cairoOverlay(const PageGeometry& geometry, int width, int height) {
  // Starts fully transparent, so that the finished alpha comes from the tiles alone. Grain is left
  // out because it does not alter alpha, which is all that gets compared.
  Bitmap out = testing::uniformPage(width, height, 0, AlphaKind::premultiplied);
  cairo_surface_t* surface = surfaceOf(out);
  cairo_t* cr = cairo_create(surface);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // With the winding rule, overlapping outlines that run in the same direction stay filled; the
  // even-odd rule would cut a hole where they cross.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  for (const TilePath& tile : geometry.tiles) {
    cairo_new_path(cr);
    tile.path.appendTo(cr);
    cairo_set_line_width(cr, tile.strokeWidth);
    cairo_set_source_rgba(cr, 0, 0, 0, tile.alpha * 0.45);
    // Keeps the path for the fill that follows. The order matters for alpha too: the fill goes
    // over the inner half of the stroke, so for a tile alpha of 0.5 that zone gets 0.5 + 0.225 *
    // 0.5 = 0.6125.
    cairo_stroke_preserve(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, tile.alpha);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return out;
}

// Holds a mean and a near-maximum, because a few bad pixels would vanish in the mean, while a
// single odd one should not decide the result.
struct AlphaDifference {
  double mean = 0;  // over the pixels either one touches
  int within = 0;   // the level that 99.5 % of those pixels stay within
  long touched = 0;
};

// Pixels transparent in both bitmaps are left out, otherwise blank paper would pull the mean
// towards 0. Both bitmaps must have the same size, since the loops use that of the first.
AlphaDifference alphaDifference(const Bitmap& a, const Bitmap& b) {
  std::vector<int> differences;
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const int pa = Pixels::alpha(a.pixel(x, y)), pb = Pixels::alpha(b.pixel(x, y));
      if (pa == 0 && pb == 0) continue;
      differences.push_back(std::abs(pa - pb));
      sum += differences.back();
    }
  AlphaDifference d;
  d.touched = long(differences.size());
  // Two fully transparent bitmaps return zeros here, which look like perfect agreement; the caller
  // therefore checks touched as well.
  if (differences.empty()) return d;
  d.mean = sum / double(differences.size());
  std::sort(differences.begin(), differences.end());
  // After sorting, this index leaves at most the top half percent above it: of 1000 pixels it
  // picks index 995. The min keeps the index within the list.
  d.within = differences[std::min(differences.size() - 1, std::size_t(double(differences.size()) * 0.995))];
  return d;
}

// From the smallest letters the presets can give (the 10-pixel floor) to those
// of the largest preset on the largest page; tiles always run over the edges.
TEST(WatermarkRendererRasterizer, CoverageOfHaloAndFillStaysCloseToCairos) {
  struct Case {
    int width, height;
    double fontScale;
    const char* text;
    double mean;  // largest mean difference in alpha levels, over the pixels touched
    int within;   // largest difference of 99.5 % of those pixels
  } const cases[] = {
      // A distance field's edge is a ramp one pixel wide, an area sample's the
      // exact share of the pixel: they part most on letters a few pixels thin.
      {200, 150, 0.03, "Only for the bank 12/03/2025", 6, 32},   // 10 px
      {400, 300, 0.045, "Réservé à la location", 6, 32},         // 13.5 px
      {600, 800, 0.03, "Copie conforme", 4, 30},                 // 18 px
      {800, 600, 0.065, "Only for the rental application", 2, 20}, // 39 px
      {1000, 1000, 0.26, "WAgo&%", 0.5, 8},                      // 260 px: the largest preset on a 4000 px page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.fontScale));
    const WatermarkOptions options = optionsWith(c.text, ProtectionMode::legible, "#1f2937", 0.8, c.fontScale);
    const auto geometry = pageGeometry(options, seed, c.width, c.height);
    ASSERT_TRUE(geometry);
    // Confirms that at least one letter outline crosses the page border, so the comparison covers
    // clipping and not only letters that lie fully inside.
    bool overEdge = false;
    for (const TilePath& t : geometry->tiles)
      for (const Point& p : t.path.points()) overEdge = overEdge || p.x < 0 || p.y < 0 || p.x > c.width || p.y > c.height;
    EXPECT_TRUE(overEdge);
    // Drawn without specks, which add alpha of their own and have no counterpart in the Cairo
    // reference.
    const std::optional<Bitmap> ours = renderOverlay(c.width, c.height, options, seed, false);
    ASSERT_TRUE(ours);
    const Bitmap reference = cairoOverlay(*geometry, c.width, c.height);
    const AlphaDifference d = alphaDifference(*ours, reference);
    // Requires more than a twentieth of the page to be touched, 1500 pixels for the 200 by 150
    // case, so that a nearly empty overlay cannot pass.
    EXPECT_GT(d.touched, c.width * c.height / 20);
    EXPECT_LT(d.mean, c.mean);
    EXPECT_LE(d.within, c.within);
  }
}

// A single pixel offers nothing to average over, so the tolerance of 24 levels applies directly to
// the two ways of computing its coverage.
TEST(WatermarkRendererRasterizer, AOnePixelPageGetsCairosCoverage) {
  const WatermarkOptions options = optionsWith("CONFIDENTIAL", ProtectionMode::legible);
  const auto geometry = pageGeometry(options, seed, 1, 1);
  ASSERT_TRUE(geometry);
  const std::optional<Bitmap> ours = renderOverlay(1, 1, options, seed, false);
  ASSERT_TRUE(ours);
  EXPECT_NEAR(Pixels::alpha(ours->pixel(0, 0)), Pixels::alpha(cairoOverlay(*geometry, 1, 1).pixel(0, 0)), 24);
}

// --- Bands and threads ----------------------------------------------------------------------

TEST(WatermarkRendererBands, BytesDoNotDependOnThreadsOrBandHeight) {
  // Covers bands of a single row, heights that do not divide the page evenly, and one band of
  // 100000 rows that takes in the whole page. More threads than bands also occurs, as the
  // translucent page has only 48 rows.
  struct Case {
    int threads, rows;
  } const cases[] = {{2, 64}, {8, 64}, {1, 1}, {1, 7}, {3, 13}, {8, 5}, {2, 100000}};
  const Bitmap opaque = testing::documentPage(300, 420);
  const Bitmap translucent = translucentPage();
  for (ProtectionMode mode : {ProtectionMode::reinforced, ProtectionMode::legible})
    for (const Bitmap* page : {&opaque, &translucent})
      for (bool keepAlpha : {false, true})
        for (std::uint32_t pageSeed : {seed, readingAbove, readingBelow}) {
          // Large letters, so that band edges cut through them.
          const WatermarkOptions options = optionsWith("Band test Ωψ", mode, "#b91c1c", 0.5, 0.15);
          // One thread with bands of 64 rows is the yardstick for the seven cases below, computed
          // anew for each page, mode, alpha setting and seed.
          const Bitmap reference = WatermarkRenderer::composite(*page, options, pageSeed, keepAlpha, {1, 64});
          for (const Case& c : cases) {
            SCOPED_TRACE(std::string(ProtectionModes::rawValue(mode)) + " " + std::to_string(page->width()) +
                         (keepAlpha ? " keeping alpha" : "") + ", seed " + std::to_string(pageSeed) + ", threads " +
                         std::to_string(c.threads) + ", rows " + std::to_string(c.rows));
            EXPECT_EQ(firstDifference(
                          WatermarkRenderer::composite(*page, options, pageSeed, keepAlpha, {c.threads, c.rows}),
                          reference),
                      "");
          }
        }
}

// The painter's vector paths (AVX2 sampling, SSE2 blending) must give the
// bytes of its plain scalar arithmetic: these hashes were taken from the
// scalar painter, over pages whose spans end at every offset of a vector.
TEST(WatermarkRendererBands, BytesStayThoseOfTheScalarArithmetic) {
  // pageSeed comes last and has a default, so only the rows that need another shift direction
  // spell it out.
  struct Case {
    ProtectionMode mode;
    bool translucent, keepAlpha;
    const char* colour;
    std::uint64_t hash;
    std::uint32_t pageSeed = seed;
  } const cases[] = {
      {ProtectionMode::reinforced, false, false, "#b91c1c", 7868835112155401128u},
      {ProtectionMode::reinforced, false, false, "#b91c1c", 1705272651239184369u, readingAbove},
      {ProtectionMode::reinforced, false, false, "#b91c1c", 3304264770772750933u, readingBelow},
      {ProtectionMode::reinforced, false, false, "#ffffff", 1588890204732818398u},
      {ProtectionMode::reinforced, true, false, "#b91c1c", 5084983566872957899u},
      {ProtectionMode::reinforced, true, true, "#b91c1c", 10405060666723442474u},
      {ProtectionMode::reinforced, true, true, "#ffffff", 6079380543860676288u},
      {ProtectionMode::legible, false, false, "#1f2937", 5945566384872830476u},
      {ProtectionMode::legible, true, false, "#ffffff", 6965087451932909084u},
      {ProtectionMode::legible, true, true, "#1f2937", 2097355847519884020u},
  };
  // The width of 301 is no multiple of 4 or 8, so each full row leaves some pixels over after
  // whole vectors.
  const Bitmap opaque = testing::documentPage(301, 420);
  const Bitmap translucent = translucentPage();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ProtectionModes::rawValue(c.mode)) + (c.translucent ? " translucent" : " opaque") +
                 (c.keepAlpha ? " keeping alpha " : " ") + c.colour);
    // Runs on one thread with a fixed band height, which leaves the arithmetic as the thing under
    // test. The hashes also depend on the page, the text and the options, so a change to any of
    // these needs new values.
    const Bitmap out = WatermarkRenderer::composite(c.translucent ? translucent : opaque,
                                                    optionsWith("Band test Ωψ", c.mode, c.colour, 0.5, 0.15),
                                                    c.pageSeed, c.keepAlpha, {1, 64});
    std::uint64_t hash = 0xcbf29ce484222325u; // FNV-1a over the rows' pixels
    // Takes the bytes out by shifting, lowest first, so the hash does not depend on the machine's
    // byte order, and goes through row() so that padding between rows stays out. The
    // multiplication wraps around in 64 bits, as FNV-1a requires.
    for (int y = 0; y < out.height(); ++y)
      for (int x = 0; x < out.width(); ++x)
        for (int k = 0; k < 4; ++k) hash = (hash ^ ((out.row(y)[x] >> (8 * k)) & 0xFFu)) * 0x100000001b3u;
    EXPECT_EQ(hash, c.hash);
  }
}

// The AVX2 loops (letter sampling, tile composition, grain cells, speckles,
// the final blend with the shifted copy, a tile alone on its row composed and
// blended at once) against the one-pixel code, on pages and letter sizes that
// put spans, specks and the moved page's edges at every offset of a vector,
// and tiles close enough to overlap: the same bytes.
TEST(WatermarkRendererBands, WideLoopsGiveTheBytesOfTheOnePixelCode) {
  // spacing and pageSeed have defaults, so only the rows meant to make tiles overlap set them.
  struct Case {
    int width, height;
    ProtectionMode mode;
    bool translucent, keepAlpha;
    const char* colour;
    double fontScale;
    int threads;
    double spacing = 1.0;
    std::uint32_t pageSeed = seed;
  } const cases[] = {
      {301, 420, ProtectionMode::reinforced, false, false, "#b91c1c", 0.15, 1},
      {1000, 707, ProtectionMode::reinforced, false, false, "#1f2937", 0.045, 1}, // small letters and specks
      {640, 900, ProtectionMode::reinforced, false, false, "#ffffff", 0.3, 3},    // large specks, band threads
      {257, 33, ProtectionMode::reinforced, true, true, "#1f2937", 0.5, 1},
      {64, 48, ProtectionMode::reinforced, true, false, "#ffffff", 0.15, 1},
      {9, 1200, ProtectionMode::reinforced, false, false, "#b91c1c", 0.08, 2}, // narrower than some groups
      {777, 555, ProtectionMode::legible, false, false, "#1f2937", 0.08, 1},
      {333, 444, ProtectionMode::legible, true, true, "#ffffff", 0.2, 1},
      // Tiles close enough for two to reach the same pixels of some rows.
      {500, 650, ProtectionMode::legible, false, false, "#b91c1c", 0.1, 1, 0.2, nextPageSeed},
      {401, 300, ProtectionMode::legible, true, false, "#1f2937", 0.15, 2, 0.2, nextPageSeed},
      {500, 650, ProtectionMode::reinforced, false, false, "#1f2937", 0.1, 1, 0.2, nextPageSeed},
      {401, 300, ProtectionMode::reinforced, true, true, "#b91c1c", 0.15, 2, 0.2, readingAbove},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " " +
                 std::string(ProtectionModes::rawValue(c.mode)) + (c.translucent ? " translucent " : " opaque ") +
                 c.colour + " font scale " + std::to_string(c.fontScale));
    Bitmap page = testing::documentPage(c.width, c.height);
    if (c.translucent)
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
          const std::uint32_t p = page.row(y)[x];
          // The alpha changes with each pixel and row; because 7 is odd, 256 neighbouring pixels
          // of a row run through all 256 values. Transparent, partial and opaque pixels thus meet
          // within one vector.
          const auto a = static_cast<std::uint32_t>((x * 7 + y * 3) % 256);
          // Scaling by a / 255 keeps each channel at or below alpha, as premultiplied pixels
          // require: red 200 at alpha 128 becomes 100.
          page.mutableRow(y)[x] = Pixels::argb(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(Pixels::red(p) * a / 255),
                                               static_cast<std::uint8_t>(Pixels::green(p) * a / 255),
                                               static_cast<std::uint8_t>(Pixels::blue(p) * a / 255));
        }
    // The pixels were converted by hand above, so the bitmap must now be told how to interpret
    // them.
    if (c.translucent) page.setAlphaKind(AlphaKind::premultiplied);
    WatermarkOptions options = optionsWith("Wide Ωψ 0123 ДЖ", c.mode, c.colour, 0.5, c.fontScale);
    options.spacing = c.spacing;
    const Bitmap wide = WatermarkRenderer::composite(page, options, c.pageSeed, c.keepAlpha, {c.threads, 64});
    // This switch applies to the renderer as a whole and not to one call, so it may only be
    // flipped between composites and no other painting should run meanwhile.
    WatermarkRenderer::setWideLoops(false);
    const Bitmap narrow = WatermarkRenderer::composite(page, options, c.pageSeed, c.keepAlpha, {c.threads, 64});
    // Switched back on so that the next case's first composite, and the tests after this one, use
    // the wide loops again.
    WatermarkRenderer::setWideLoops(true);
    EXPECT_EQ(firstDifference(wide, narrow), "");
  }
}

TEST(WatermarkRendererBands, ThePageHandedOverIsPaintedInPlaceLikeACopy) {
  for (ProtectionMode mode : ProtectionModes::allCases) {
    SCOPED_TRACE(ProtectionModes::rawValue(mode));
    const WatermarkOptions options = optionsWith("Preview = output", mode);
    const Bitmap preview = WatermarkRenderer::composite(testing::documentPage(260, 380), options, seed, false);
    Bitmap owned = testing::documentPage(260, 380);
    // The address is noted before the move, because owned must not be relied on afterwards.
    // Finding the same address in the output shows that the page was painted in its own memory.
    const std::uint8_t* buffer = owned.data();
    // Four threads with bands of 16 rows work inside the one buffer here. In reinforced mode they
    // also read moved page content from it, so a band that saw rows already painted would give
    // pixels unlike the preview's.
    const Bitmap output = WatermarkRenderer::composite(std::move(owned), options, seed, false, {4, 16});
    EXPECT_EQ(output.data(), buffer);
    EXPECT_EQ(firstDifference(output, preview), "");
  }
  // Nothing to paint: the caller's opaque page comes back, not a copy of it.
  const Bitmap page = testing::documentPage(120, 90);
  // An opaque page needs no flattening either, so the result can share the caller's buffer even
  // though the page was passed as const.
  EXPECT_TRUE(WatermarkRenderer::composite(page, optionsWith("X", ProtectionMode::invisible), seed, false)
                  .sharesBufferWith(page));
  EXPECT_TRUE(WatermarkRenderer::composite(page, optionsWith(" "), seed, false).sharesBufferWith(page));
}

// A thread keeps letters and scratch from page to page: a page after one of
// another size, text or letter size must still get its own letters, the
// bytes a thread that painted nothing before gives it.
TEST(WatermarkRendererBands, APageAfterAnotherGetsItsOwnLetters) {
  // Each row changes one thing between the two pages, so a failure names the property that the
  // kept letters were not checked against.
  struct Case {
    const char* what;
    int firstWidth, firstHeight;
    WatermarkOptions first;
    int width, height;
    WatermarkOptions then;
  } const cases[] = {
      {"page size", 300, 420, optionsWith("Same text"), 420, 300, optionsWith("Same text")},
      {"text", 300, 420, optionsWith("First text"), 300, 420, optionsWith("Second text")},
      {"lines", 300, 420, optionsWith("One line"), 300, 420, optionsWith("One line\nTwo lines")},
      {"letter size", 300, 420, optionsWith("Same text", ProtectionMode::legible, "#1f2937", 0.4, 0.08), 300, 420,
       optionsWith("Same text", ProtectionMode::legible, "#1f2937", 0.4, 0.12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bitmap page = testing::documentPage(c.width, c.height);
    // Computed on a thread of its own, because the test's thread has already painted pages and may
    // hold letters from them.
    const Bitmap alone = std::async(std::launch::async, [&] {
                           return WatermarkRenderer::composite(page, c.then, seed, false);
                         }).get();
    // The result is dropped on purpose: this call only fills what the thread keeps, so that the
    // next composite starts from another page's leftovers.
    WatermarkRenderer::composite(testing::documentPage(c.firstWidth, c.firstHeight), c.first, seed, false);
    EXPECT_EQ(firstDifference(WatermarkRenderer::composite(page, c.then, seed, false), alone), "");
  }
}

// --- Speckles ------------------------------------------------------------------------------------

struct SpeckCase {
  const char* colour;
  // The specks' grey depends on the letter colour: nearly white for light letters, nearly black
  // for dark ones.
  int grey;
};

// Carries the SpeckCase parameter only; each test works out its own geometry and overlays.
class WatermarkRendererSpeckles : public ::testing::TestWithParam<SpeckCase> {};

// Inside the letters each pixel gets the speck grey at its speck coverage over
// what was there; outside them nothing changes.
TEST_P(WatermarkRendererSpeckles, PaintTheSpeckGreyAtTheSpeckCoverageInsideTheLetters) {
  const SpeckCase c = GetParam();
  const int width = 300, height = 240;
  const WatermarkOptions options = optionsWith("\u2588\u2588", ProtectionMode::reinforced, c.colour, 0.5, 0.4);
  const auto geometry = pageGeometry(options, seed, width, height);
  ASSERT_TRUE(geometry);
  // The two overlays differ only in the last argument, which turns the specks on. Comparing them
  // pixel by pixel removes letters, halo and grain from the question.
  const std::optional<Bitmap> with = renderOverlay(width, height, options, seed, true);
  const std::optional<Bitmap> without = renderOverlay(width, height, options, seed, false);
  ASSERT_TRUE(with && without);
  // The painter draws the specks after the grain from one sequence of random numbers. Starting
  // here from a fresh generator would give a different pattern from the one in the overlay.
  Mulberry32 fx = afterGrain(seed, grainGrid(width, height, geometry->fontPx));
  const std::vector<std::uint8_t> coverage = GlyphPaths::speckleCoverage(width, height, fx, geometry->fontPx);
  const std::vector<std::uint8_t> letters = rasterize(geometry->mask, width, height);
  const std::vector<bool> inside = interior(letters, width, height, 1);
  int specked = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t k = std::size_t(y) * std::size_t(width) + std::size_t(x);
      const std::uint32_t w = with->pixel(x, y), o = without->pixel(x, y);
      // Counts a pixel as outside only if its left and right neighbours are free of letters too,
      // since Cairo's edge and the renderer's may differ slightly. The tests on x keep the lookup
      // from running into the adjacent row.
      if (letters[k] == 0 && (x == 0 || letters[k - 1] == 0) && (x + 1 == width || letters[k + 1] == 0)) {
        ASSERT_EQ(w, o) << x << "," << y;
        continue;
      }
      // Pixels on a letter's edge are only partly covered, so the plain formula below does not
      // hold for them.
      if (!inside[k]) continue;
      // Plain blending over premultiplied values. With coverage 102, a is 0.4, so an alpha of 130
      // becomes 102 + 78 = 180, and a green of 100 under grey 245 becomes 98 + 60 = 158. One level
      // is allowed for rounding.
      const double a = coverage[k] / 255.0;
      specked += coverage[k] > 0;
      ASSERT_NEAR(Pixels::alpha(w), 255 * a + Pixels::alpha(o) * (1 - a), 1) << x << "," << y;
      ASSERT_NEAR(Pixels::green(w), c.grey * a + Pixels::green(o) * (1 - a), 1) << x << "," << y;
    }
  // Makes sure that enough of the compared pixels really had a speck on them.
  EXPECT_GT(specked, 1000);
}

// A text that is no colour falls back to a dark fill, so its specks get the same grey as those of
// #1f2937.
INSTANTIATE_TEST_SUITE_P(Colours, WatermarkRendererSpeckles,
                         ::testing::Values(SpeckCase{"#ffffff", 245}, SpeckCase{"#1f2937", 20},
                                           SpeckCase{"not a colour", 20}));

// --- Bad input -------------------------------------------------------------------------------

std::string repeatTo120(const std::string& unit) {
  // The length is counted in characters as GlyphPaths splits them, not in bytes. Units are added
  // whole, so the result can exceed 120, and a unit must add at least one character or the loop
  // would not end.
  std::string out;
  while (GlyphPaths::characters(out).size() < 120) out += unit;
  return out;
}

TEST(WatermarkRendererComposite, AnyTextOf120CharactersPaintsWithoutFailing) {
  std::string invalid;
  // Each byte is 0x80 or above, so there is no ASCII among them, and since 37 is odd the 120
  // values are all different: 0x80, 0xA5, 0xCA, 0xEF and so on.
  for (int k = 0; k < 120; ++k) invalid += static_cast<char>(0x80 + (k * 37) % 128);
  std::string controls;
  // Line feed and carriage return are replaced by x, which keeps the text from being split there.
  // Multiples of 32 put NUL characters in the middle of the string.
  for (int k = 1; k < 121; ++k) controls += static_cast<char>(k % 32 == 10 || k % 32 == 13 ? 'x' : k % 32);
  const std::string texts[] = {
      repeatTo120("\u0645\u0631\u062D\u0628\u0627 "), // Arabic
      repeatTo120("\u4E2D\u6587\u6587\u4EF6"),        // CJK (no installed face)
      repeatTo120("\U0001F600\U0001F44D\U0001F3FD\U0001F1EB\U0001F1F7\U0001F469\u200D\U0001F467 "), // emoji
      repeatTo120("Z\u0351\u0352\u0353\u0354\u0355\u0356\u0357\u0358\u0359\u035A"), // stacked marks
      repeatTo120("\xED\xA0\x80\xED\xBF\xBF"),       // lone surrogates written as UTF-8
      invalid,                                       // bytes that are no UTF-8
      repeatTo120("abc\u202Edef\u202C\u200F\u061C"), // bidirectional controls
      controls,
      std::string("a\0b", 3) + repeatTo120("\u0E01\u0E34\u0E4D"), // NUL and Thai
  };
  // The page is small, so long texts run into the width limit and their letters have to shrink.
  const Bitmap page = testing::documentPage(200, 160);
  for (const std::string& text : texts) {
    for (ProtectionMode mode : {ProtectionMode::reinforced, ProtectionMode::legible}) {
      const Bitmap out = WatermarkRenderer::composite(page, optionsWith(text, mode), seed, false);
      EXPECT_EQ(out.width(), 200);
    }
    // Checks the layout by itself as well, since a size that is not finite might only leave the
    // page blank. The width limit is 0.9 of the diagonal, here about 230.5 pixels.
    const GlyphPaths::TextBlock block =
        GlyphPaths::textBlock(WatermarkLayout::parseLines(text), 200, 160, 0.08);
    EXPECT_TRUE(std::isfinite(block.fontPx) && block.fontPx > 0);
    EXPECT_LE(block.textWidth, std::hypot(200, 160) * 0.9 + 1e-9);
  }
}

// Each set of options has just one unusable value, so each check in pageGeometry has to work
// without help from the others. A page size that is NaN or zero must be refused in the same way.
TEST(WatermarkRendererPageGeometry, OptionsThatGiveNoFiniteSizeGiveNoGeometry) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  WatermarkOptions angle = optionsWith("X");
  angle.angle = nan;
  WatermarkOptions spacing = optionsWith("X");
  spacing.spacing = inf;
  WatermarkOptions size = optionsWith("X");
  size.fontScale = nan;
  for (const WatermarkOptions& options : {angle, spacing, size})
    EXPECT_FALSE(pageGeometry(options, seed, 100, 100));
  EXPECT_FALSE(pageGeometry(optionsWith("X"), seed, nan, 100));
  EXPECT_FALSE(pageGeometry(optionsWith("X"), seed, 100, 0));
  // A negative or zero size keeps the minimum font size.
  WatermarkOptions tiny = optionsWith("X");
  // A negative scale is still a finite number, so it is raised to the minimum instead of refused.
  // The single letter is narrow enough that the width limit does not reduce the size further.
  tiny.fontScale = -3;
  const auto geometry = pageGeometry(tiny, seed, 100, 100);
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->fontPx, WatermarkLayout::minFontPx);
}

} // namespace
} // namespace quorvenda
