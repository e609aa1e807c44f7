// SPDX-License-Identifier: AGPL-3.0-or-later
#include "watermark/GlyphPaths.h"

#include "quorvenda/core/Bitmap.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace quorvenda {
namespace {

using GlyphPaths::Font;
using WatermarkLayout::Mulberry32;

// Checks how text becomes filled outlines and how speckle noise is laid over a watermark. The text
// tests go from single characters to whole blocks, where expected positions are worked out from
// the same Font metrics and characterOutline advances that the block is built from. The speckle
// tests start two Mulberry32 generators from one seed: one passes through the code under test, the
// other replays the expected draws, and comparing their states shows how many numbers were
// consumed. Outlines are measured with boxOf, and painted specks are read back from a cairo image
// surface.
struct Box {
  // Starts inside out, so the first point replaces all four bounds. With no points minX stays
  // above maxX. The initialisers of minY and maxY read the member before them, so the declaration
  // order matters.
  double minX = std::numeric_limits<double>::infinity(), minY = minX;
  double maxX = -std::numeric_limits<double>::infinity(), maxY = maxX;
};

// Takes control points as well as end points, so the box holds the whole curve but can be larger
// than it. It is tight for letters drawn with straight edges, such as the A, H and W measured
// below.
Box boxOf(const Path& path) {
  Box b;
  for (const Point& p : path.points()) {
    b.minX = std::min(b.minX, p.x);
    b.maxX = std::max(b.maxX, p.x);
    b.minY = std::min(b.minY, p.y);
    b.maxY = std::max(b.maxY, p.y);
  }
  return b;
}

TEST(GlyphPathsCharacters, AreUserPerceivedCharacters) {
  struct Case {
    const char* text;
    std::vector<std::string> expected;
  } const cases[] = {
      {"ab", {"a", "b"}},
      {"e\u0301x", {"e\u0301", "x"}},                           // base and combining accent
      {"\U0001F44D\U0001F3FD!", {"\U0001F44D\U0001F3FD", "!"}}, // emoji with skin tone
      {"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA",
       {"\U0001F1EB\U0001F1F7", "\U0001F1E9\U0001F1EA"}},             // two flags
      {"\U0001F469\u200D\U0001F467", {"\U0001F469\u200D\U0001F467"}}, // joined family
      {"a\xFF", {"a", "\uFFFD"}},                                     // invalid byte
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(GlyphPaths::characters(c.text), c.expected) << c.text;
}

TEST(GlyphPathsCharacterOutline, LettersHaveInkAndSpacesOnlyAnAdvance) {
  const Font font{100};
  const GlyphPaths::Outline a = GlyphPaths::characterOutline("A", font);
  EXPECT_FALSE(a.path.isEmpty());
  EXPECT_GT(a.advance, 30);
  EXPECT_LT(a.advance, 100);
  // y up, on the baseline: "A" stands on y = 0 and rises to about the cap height.
  const Box box = boxOf(a.path);
  EXPECT_NEAR(box.minY, 0, 1e-9);
  EXPECT_GT(box.maxY, 50);

  const GlyphPaths::Outline space = GlyphPaths::characterOutline(" ", font);
  EXPECT_TRUE(space.path.isEmpty());
  EXPECT_GT(space.advance, 0);
}

// Advance and outline must grow strictly in proportion: size 40 gives four times size 10 to within
// 1e-9. Rounding to whole pixels, as font hinting does, would break this.
TEST(GlyphPathsCharacterOutline, ScalesWithTheFontSize) {
  const GlyphPaths::Outline small = GlyphPaths::characterOutline("W", Font{10});
  const GlyphPaths::Outline large = GlyphPaths::characterOutline("W", Font{40});
  EXPECT_NEAR(large.advance, 4 * small.advance, 1e-9);
  EXPECT_NEAR(boxOf(large.path).maxY, 4 * boxOf(small.path).maxY, 1e-9);
}

TEST(GlyphPathsCharacterOutline, CharactersTheMainFontLacksComeFromAFallback) {
  // Arabic, Hebrew and an emoticon are not in the bold Latin face but are installed elsewhere.
  for (const char* character : {"\u0628", "\u05D0", "\U0001F600"}) {
    const GlyphPaths::Outline o = GlyphPaths::characterOutline(character, Font{100});
    EXPECT_FALSE(o.path.isEmpty()) << character;
    EXPECT_GT(o.advance, 0) << character;
  }
}

TEST(GlyphPathsCharacterOutline, ACharacterNoFontHasAddsNoInk) {
  // U+0378 is unassigned, U+10FFFD is private use in plane 16: no installed face has them.
  for (const char* character : {"\u0378", "\U0010FFFD"})
    EXPECT_TRUE(GlyphPaths::characterOutline(character, Font{100}).path.isEmpty()) << character;
}

TEST(GlyphPathsFont, HasTheMetricsOfABoldSans) {
  const Font font{100};
  EXPECT_GT(font.ascent(), 70);
  EXPECT_GT(font.descent(), 10);
  EXPECT_LT(font.ascent() + font.descent(), 160);
}

struct Page {
  double width, height, fontScale;
};

// The base size comes from the shorter side, 800 * 0.05 = 40. A line takes 1.2 font sizes, so two
// lines are 96 high and their centres lie 24 above and below the origin. Items run line by line,
// one per character: 0 and 1 are "HH", 2 is the single "H".
TEST(GlyphPathsTextBlock, TwoLinesAreCentredAtMinusAndPlusPointSixFontSizes) {
  const Page page{1000, 800, 0.05};
  const double base = 40; // 800 * 0.05
  const GlyphPaths::TextBlock block =
      GlyphPaths::textBlock({"HH", "H"}, page.width, page.height, page.fontScale);
  ASSERT_EQ(block.items.size(), 3u);
  EXPECT_EQ(block.fontPx, base);
  EXPECT_NEAR(block.items[0].cy, -0.6 * base, 1e-12);
  EXPECT_NEAR(block.items[1].cy, -0.6 * base, 1e-12);
  EXPECT_NEAR(block.items[2].cy, 0.6 * base, 1e-12);
  EXPECT_NEAR(block.textHeight, 2 * 1.2 * base, 1e-12);

  // Each line's ascent-to-descent box is centred on its cy: "H" stands on the baseline.
  const Font font{base};
  // The line box reaches from ascent above the baseline to descent below it, so its middle is half
  // their difference above the baseline. With ascent 80 and descent 20 the baseline would be 30
  // below the centre. Block paths have y down, hence maxY is the foot of the "H".
  const double baselineBelowCentre = (font.ascent() - font.descent()) * 0.5;
  EXPECT_NEAR(boxOf(block.items[0].path).maxY, -0.6 * base + baselineBelowCentre, 1e-9);
  EXPECT_NEAR(boxOf(block.items[2].path).maxY, 0.6 * base + baselineBelowCentre, 1e-9);

  // Lines are centred horizontally: the single "H" sits over the middle of "HH".
  EXPECT_NEAR(block.items[2].cx, 0, 1e-12);
  EXPECT_NEAR(block.items[0].cx, -block.items[1].cx, 1e-12);
  const double h = GlyphPaths::characterOutline("H", font).advance;
  EXPECT_NEAR(block.textWidth, 2 * h, 1e-9);
}

TEST(GlyphPathsTextBlock, ALineWiderThanTheLimitShrinksToExactlyNineTenthsOfTheDiagonal) {
  const std::vector<std::string> lines = {"A rather long watermark line that cannot fit", "short"};
  const double width = 120, height = 90; // diagonal 150, limit 135
  const GlyphPaths::TextBlock block = GlyphPaths::textBlock(lines, width, height, 0.2);
  EXPECT_NEAR(block.textWidth, 135, 1e-9);
  EXPECT_LT(block.fontPx, 18); // below the base size 90 * 0.2
  // The factor by which the whole block shrank from its base size of 18. The line height must
  // follow it, or the lines would drift apart.
  const double w = block.fontPx / 18;
  EXPECT_NEAR(block.textHeight, 1.2 * 18 * 2 * w, 1e-9);
  // The outlines follow: the first line spans the whole width.
  const Box first = boxOf(block.items.front().path);
  // The text starts at -67.5, half of 135. The ink may begin slightly later because of the side
  // bearing of "A", for which a tenth of the font size is allowed.
  EXPECT_GT(first.minX, -135 / 2.0 - 1e-9);
  EXPECT_LT(first.minX, -135 / 2.0 + 0.1 * block.fontPx);
}

// Exact equality, since text that fits must keep 1240 * 0.045 = 55.8 untouched by any scaling.
TEST(GlyphPathsTextBlock, ALineThatFitsKeepsTheBaseSize) {
  const GlyphPaths::TextBlock block = GlyphPaths::textBlock({"ok"}, 1240, 1754, 0.045);
  EXPECT_EQ(block.fontPx, 1240 * 0.045);
}

TEST(GlyphPathsTextBlock, ASpaceIsAnItemWithoutInkWhoseAdvanceCounts) {
  const GlyphPaths::TextBlock spaced = GlyphPaths::textBlock({"A B"}, 1000, 1000, 0.05);
  const GlyphPaths::TextBlock tight = GlyphPaths::textBlock({"AB"}, 1000, 1000, 0.05);
  ASSERT_EQ(spaced.items.size(), 3u);
  EXPECT_TRUE(spaced.items[1].path.isEmpty());
  // Font size 50 is the block's own base size, 1000 * 0.05, so this advance is comparable with the
  // block widths.
  const double space = GlyphPaths::characterOutline(" ", Font{50}).advance;
  EXPECT_NEAR(spaced.textWidth, tight.textWidth + space, 1e-9);
  // Centring includes the space: "A" starts further left.
  EXPECT_NEAR(spaced.items[0].cx, tight.items[0].cx - space / 2, 1e-9);
}

// In these cases the count is the page area times 0.43, divided by the area of one speck. For 100
// by 100 and radius 3 that is 4308 / 28.27 = 152.36; radius 6 has four times the area and gives
// 38.
TEST(GlyphPathsSpeckles, CountAndRadiusFollowPageAreaAndFontSize) {
  struct Case {
    int width, height;
    double fontPx;
    long long count;
    double radius;
  } const cases[] = {
      {100, 100, 20, 152, 3}, // 152.36 rounded
      {10, 10, 20, 2, 3},     // 1.52 rounded
      {3, 3, 20, 0, 3},       // 0.14: none
      {100, 100, 100, 38, 6}, // larger font, larger and fewer specks
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GlyphPaths::speckleCount(c.width, c.height, c.fontPx), c.count) << c.width << " " << c.fontPx;
    EXPECT_EQ(GlyphPaths::speckRadius(c.fontPx), c.radius);
  }
}

// The 152 specks take 304 numbers. Whatever draws from the same generator afterwards depends on
// this count, so one extra or missing draw would change it.
TEST(GlyphPathsSpeckles, EachSpeckDrawsTwoNumbers) {
  Mulberry32 fx(77);
  Mulberry32 expected(77);
  for (int k = 0; k < 2 * 152; ++k) expected.next();
  const std::vector<std::uint8_t> coverage = GlyphPaths::speckleCoverage(100, 100, fx, 20);
  EXPECT_EQ(fx, expected);
  EXPECT_EQ(coverage.size(), 100u * 100u);

  // Without specks nothing is drawn.
  Mulberry32 none(77);
  // A count of zero returns an empty vector, not nine zero bytes, so callers must not index the
  // result unconditionally.
  EXPECT_TRUE(GlyphPaths::speckleCoverage(3, 3, none, 20).empty());
  EXPECT_EQ(none, Mulberry32(77));
}

// Specks overlap, so their areas do not simply add up. Total speck area is about 43% of the page,
// and random placement leaves a share of e^-0.43 = 0.65 bare, which makes 35% covered.
TEST(GlyphPathsSpeckles, CoverAboutAThirdOfThePage) {
  Mulberry32 fx(5);
  const std::vector<std::uint8_t> coverage = GlyphPaths::speckleCoverage(400, 300, fx, 40);
  const auto covered =
      std::count_if(coverage.begin(), coverage.end(), [](std::uint8_t q) { return q >= 128; });
  EXPECT_NEAR(static_cast<double>(covered) / coverage.size(), 0.35, 0.05);
}

TEST(GlyphPathsSpeckles, ASpeckOnTheLeftEdgeIsClippedAndStillDrawn) {
  // A seed whose first speck is centred within half a pixel of the left edge.
  std::uint32_t seed = 0;
  // About one seed in twenty qualifies, so the search ends quickly.
  for (;; ++seed) {
    Mulberry32 g(seed);
    if (g.next() * 10 < 0.5) break;
  }
  Mulberry32 fx(seed);
  // Replays the two draws of the first speck: x comes first and is skipped, y is kept to find the
  // row to inspect.
  Mulberry32 probe(seed);
  probe.next();
  const double cy = probe.next() * 10;
  const std::vector<std::uint8_t> coverage = GlyphPaths::speckleCoverage(10, 10, fx, 20);
  const int row = std::min(static_cast<int>(cy), 9);
  // The first pixel of that row has its centre less than a pixel from the speck's centre, well
  // within the radius of 3, so it must be fully covered.
  EXPECT_EQ(coverage[static_cast<std::size_t>(row) * 10], 255);
}

class GlyphPathsDrawSpeckles : public ::testing::TestWithParam<std::pair<const char*, int>> {};

// Light watermark colours get light specks and dark ones dark specks; every
// speck pixel's alpha is its coverage.
TEST_P(GlyphPathsDrawSpeckles, PaintTheSpeckGreyAtTheSpeckCoverage) {
  const auto [colour, grey] = GetParam();
  const int size = 100;
  // The opacity of 0.4 must not show up in the result: the alpha expected below is the bare
  // coverage.
  WatermarkOptions options{"x", 0, colour, 0.4, 0.05, 0, 1, ProtectionMode::reinforced, false, ""};
  Path wholePage;
  wholePage.moveTo({0, 0});
  wholePage.lineTo({size, 0});
  wholePage.lineTo({size, size});
  wholePage.lineTo({0, size});
  wholePage.close();

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  Mulberry32 fx(9);
  GlyphPaths::drawSpeckles(cr, size, size, wholePage, options, fx, 20);
  cairo_destroy(cr);
  // Pending drawing has to be flushed before the pixels are read directly. The surface outlives
  // the context because it holds its own reference.
  cairo_surface_flush(surface);

  Mulberry32 again(9);
  const std::vector<std::uint8_t> coverage = GlyphPaths::speckleCoverage(size, size, again, 20);
  EXPECT_EQ(fx, again);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  int specks = 0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
      const int q = coverage[static_cast<std::size_t>(y) * size + x];
      ASSERT_EQ(Pixels::alpha(p), q) << x << "," << y;
      // ARGB32 stores colours multiplied by alpha. With grey 245 and coverage 128 the red byte is
      // 128 / 255 * 245 = 123, and one step either way is allowed for rounding.
      const int expected = static_cast<int>(std::round(q / 255.0 * grey));
      ASSERT_NEAR(Pixels::red(p), expected, 1) << x << "," << y;
      ASSERT_EQ(Pixels::red(p), Pixels::green(p));
      ASSERT_EQ(Pixels::red(p), Pixels::blue(p));
      specks += q > 0;
    }
  // Without this an entirely blank image with zero coverage would satisfy the loop.
  EXPECT_GT(specks, 1000);
  cairo_surface_destroy(surface);
}

// A colour that cannot be parsed is treated as dark and gets the grey 20.
INSTANTIATE_TEST_SUITE_P(Colours, GlyphPathsDrawSpeckles,
                         ::testing::Values(std::pair{"#ffffff", 245}, std::pair{"#1f2937", 20},
                                           std::pair{"not a colour", 20}));

// The mask ends at x = 30, exactly on a pixel boundary, so antialiasing cannot spill into the
// right half and the count there can be required to be zero.
TEST(GlyphPathsDrawSpeckles, StayInsideTheMask) {
  const int size = 60;
  Path leftHalf;
  leftHalf.moveTo({0, 0});
  leftHalf.lineTo({size / 2.0, 0});
  leftHalf.lineTo({size / 2.0, size});
  leftHalf.lineTo({0, size});
  leftHalf.close();
  WatermarkOptions options{"x", 0, "#000000", 0.4, 0.05, 0, 1, ProtectionMode::reinforced, false, ""};
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  Mulberry32 fx(3);
  GlyphPaths::drawSpeckles(cr, size, size, leftHalf, options, fx, 10);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  int left = 0, right = 0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const bool inked =
          reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(surface))[x] != 0;
      (x < size / 2 ? left : right) += inked;
    }
  EXPECT_GT(left, 200);
  EXPECT_EQ(right, 0);
  cairo_surface_destroy(surface);
}

} // namespace
} // namespace quorvenda
