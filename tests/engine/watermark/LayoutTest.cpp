// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/watermark/WatermarkLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <numbers>

namespace quorvenda::WatermarkLayout {
namespace {

// Pins down the arithmetic behind the watermark layout: random numbers, text hashes, font sizes,
// tile placement and colours. A page seed is a hash of joined text, that seed and a cell's indices
// start a generator for the tile, and compute turns those draws into positions on the page. Many
// comparisons are exact on purpose, so that equal input yields an identical layout down to the
// last bit. Changing the order of draws or the grouping of a floating-point expression will
// therefore fail here.
TEST(Mulberry32Test, KnownSequenceAndState) {
  Mulberry32 g(0);
  EXPECT_EQ(g.next(), 0.26642920868471265);
  EXPECT_EQ(g.next(), 0.0003297457005828619);
  EXPECT_EQ(g.next(), 0.2232720274478197);
  // Three steps of 0x6D2B79F5 from state 0, wrapped to 32 bits.
  EXPECT_EQ(g.a, 0x47826DDFu);
  EXPECT_EQ(g, Mulberry32(0x47826DDFu));
}

// The state only moves by a fixed step, so two calls can be skipped by adding two steps to the
// seed.
TEST(Mulberry32Test, NthOutputDependsOnlyOnSeedPlusNSteps) {
  Mulberry32 a(12345);
  a.next();
  a.next();
  Mulberry32 b(12345u + 2u * 0x6D2B79F5u);
  EXPECT_EQ(a.next(), b.next());
}

// Empty text returns the FNV offset basis, as no unit is mixed in.
TEST(HashStringTest, FNV1aOverUTF16Units) {
  const struct {
    const char* text;
    std::uint32_t hash;
  } kCases[] = {
      {"", 0x811C9DC5u},
      {"a", 0xE40C292Cu},
      {"\xC3\xA9", 0x6C0B6C44u}, // é is one code unit, 0xE9
      {"abc", 0x1A47E90Bu},
      {"7|a.pdf|1234|2", 0xEB9C45F9u},
  };
  for (const auto& c : kCases) EXPECT_EQ(hashString(c.text), c.hash) << c.text;
}

TEST(HashStringTest, AccentedTextDiffersFromByteWiseHash) {
  const std::string text = "\xC3\xA9t\xC3\xA9";
  std::uint32_t bytewise = 0x811C9DC5u;
  // The byte must be unsigned: a signed char would turn 0xC3 into 0xFFFFFFC3 before the xor. For
  // "é" this loop takes two rounds where hashString takes one, while for ASCII both agree.
  for (unsigned char byte : text) bytewise = (bytewise ^ byte) * 16777619u;
  EXPECT_NE(hashString(text), bytewise);
  std::uint32_t ascii = 0x811C9DC5u;
  for (unsigned char byte : std::string("Rental 2024")) ascii = (ascii ^ byte) * 16777619u;
  EXPECT_EQ(hashString("Rental 2024"), ascii);
}

TEST(HashStringTest, AstralCharactersContributeTwoSurrogates) {
  // U+1F600 is D83D DE00 in UTF-16.
  EXPECT_EQ(hashString("\xF0\x9F\x98\x80"), hashUTF16(u"\xD83D\xDE00"));
}

TEST(PageSeedTest, IsTheHashOfTheJoinedText) {
  EXPECT_EQ(pageSeed(7, "a.pdf", 1234, 2), 0xEB9C45F9u);
  EXPECT_NE(pageSeed(8, "a.pdf", 1234, 2), 0xEB9C45F9u);
  EXPECT_NE(pageSeed(7, "b.pdf", 1234, 2), 0xEB9C45F9u);
  EXPECT_NE(pageSeed(7, "a.pdf", 1235, 2), 0xEB9C45F9u);
  EXPECT_NE(pageSeed(7, "a.pdf", 1234, 3), 0xEB9C45F9u);
  // The seed is written as an unsigned number, and negative values keep their minus sign.
  EXPECT_EQ(pageSeed(4294967295u, "x", -1, -2), hashString("4294967295|x|-1|-2"));
}

// Lines are trimmed, blank ones are dropped and inner spaces stay. The literals are split after
// \xA8 and \x85 because a hex escape would otherwise swallow the letter that follows.
TEST(ParseLinesTest, Table) {
  const struct {
    const char* text;
    std::vector<std::string> lines;
  } kCases[] = {
      {"  hello \r\n\n world\t", {"hello", "world"}},
      {"  \n \r\n\t ", {}},
      {"", {}},
      {"one", {"one"}},
      {"a\xE2\x80\xA8" "b\xC2\x85" "c", {"a", "b", "c"}}, // U+2028 and U+0085 break lines
      {"\xC2\xA0inner  spaces\xC2\xA0", {"inner  spaces"}},
  };
  for (const auto& c : kCases) EXPECT_EQ(parseLines(c.text), c.lines) << c.text;
}

TEST(FontSizeTest, BaseAndFit) {
  // 200 * 0.03 would be 6, so the floor of 10 applies.
  EXPECT_EQ(baseFontPx(300, 200, 0.03), 10.0);
  EXPECT_EQ(baseFontPx(1240, 1754, 0.045), 1240 * 0.045);
  const double limit = std::hypot(300.0, 400.0) * 0.9; // 450
  EXPECT_EQ(fitFontPx(20, limit, 300, 400), 20.0);      // exactly as wide as the limit
  // Twice the limit of 450 halves the size; narrower text, as in the next case, is never enlarged.
  EXPECT_EQ(fitFontPx(20, 900, 300, 400), 10.0);
  EXPECT_EQ(fitFontPx(20, 100, 300, 400), 20.0);
}

// With all inputs zero the generator starts at state 0, so ju is 2 * 0.26642920868471265 - 1, from
// the first number of the known sequence. The final state lies five steps on: a tile uses five
// numbers and passes the generator along.
TEST(TileDrawsTest, CellZeroOfSeedZero) {
  const TileDraws d = tileDraws(0, 0, 0);
  EXPECT_EQ(d.ju, -0.4671415826305747);
  EXPECT_EQ(d.jv, -0.9993405085988343);
  EXPECT_EQ(d.scale, 0.9150885155051947);
  EXPECT_EQ(d.opacityFactor, 1.007030302612111);
  EXPECT_EQ(d.rng.a, 567894473u);
  EXPECT_EQ(jitterFor(0, 0, 0), (Jitter{d.ju, d.jv}));
}

TEST(TileDrawsTest, NegativeIndicesUseTheirLow32Bits) {
  // i = -1 contributes 0x61C8864F, the wrapped product of 0xFFFFFFFF and 0x9E3779B1.
  const TileDraws d = tileDraws(0, -1, 0);
  // Seed 0 and j = 0 leave the contribution of i as the whole starting state.
  Mulberry32 g(0x61C8864Fu);
  EXPECT_EQ(d.ju, 2 * g.next() - 1);
  EXPECT_EQ(tileDraws(5, -3, 7), tileDraws(5, 0xFFFFFFFDll, 7));
}

TEST(TileDrawsTest, RangesHold) {
  for (int i = -20; i <= 20; ++i) {
    const TileDraws d = tileDraws(0xDEADBEEF, i, 3 * i);
    EXPECT_GE(d.scale, minScale);
    EXPECT_LT(d.scale, maxScale);
    EXPECT_GE(d.opacityFactor, 0.75);
    EXPECT_LT(d.opacityFactor, 1.30);
    EXPECT_LE(std::fabs(d.dAngle), 6 * std::numbers::pi / 180);
  }
}

TEST(EffectsTest, DisplacementAndGenerators) {
  const Displacement d = displacement(99, 40);
  Mulberry32 g(99u ^ 0xA5A5A5A5u);
  // The angle takes the first number and the amplitude the second. The amplitude is 10 to 16% of
  // the font size, here 4 to 6.4.
  const double r1 = g.next(), r2 = g.next();
  EXPECT_EQ(d.angle, (2 * r1) * std::numbers::pi);
  EXPECT_EQ(d.amplitude, (r2 * 0.06 + 0.1) * 40);
  EXPECT_GE(d.amplitude, 4.0);
  EXPECT_LE(d.amplitude, 6.4);
  EXPECT_DOUBLE_EQ(std::hypot(d.dx, d.dy), d.amplitude);
  EXPECT_EQ(fxGenerator(99).a, 99u ^ 0x5BD1E995u);
}

TEST(EffectsTest, TileAlphaIsClamped) {
  EXPECT_EQ(tileAlpha(0.4, 1.0), 0.4);
  EXPECT_EQ(tileAlpha(0.0, 1.3), 0.05);
  EXPECT_EQ(tileAlpha(1.0, 1.3), 0.9);
}

// Keeps the three sizes after the page dimensions fixed, so tests vary only page, angle, spacing
// and seed.
Params page(double w, double h, double angle = 0, double spacing = 1.0, std::uint32_t seed = 42) {
  return Params{w, h, 300, 40, 30, angle, spacing, seed};
}

TEST(ComputeTest, TilesCoverThePage) {
  const Layout layout = compute(page(1240, 1754, -30));
  ASSERT_FALSE(layout.tiles.empty());
  bool nearCentre = false, nearCorner = false;
  for (const Tile& t : layout.tiles) {
    nearCentre |= std::hypot(t.x - 620, t.y - 877) < layout.stepU;
    nearCorner |= std::hypot(t.x, t.y) < layout.stepU;
  }
  EXPECT_TRUE(nearCentre);
  EXPECT_TRUE(nearCorner);
  EXPECT_EQ(layout.angleRad, -30 * std::numbers::pi / 180);
}

// Searches the cells for the one that reproduces each tile's generator state and exact position.
// The sum is grouped as grid point plus jitter, then page centre, because another grouping could
// differ in the last bit.
TEST(ComputeTest, OddRowsAreShiftedByHalfAStep) {
  const Params p = page(1000, 1000);
  const Layout layout = compute(p);
  const double J = jitter * p.fontPx;
  std::set<long> rows;
  // At angle 0 every kept tile is its cell's grid point plus jitter, odd rows half a step right.
  for (const Tile& t : layout.tiles) {
    bool matched = false;
    for (long j = -40; j <= 40 && !matched; ++j) {
      for (long i = -40; i <= 40 && !matched; ++i) {
        const TileDraws d = tileDraws(p.seed, i, j);
        // Compares with != 0 because -1 % 2 is -1 in C++; testing for 1 would miss negative odd
        // rows.
        const double offset = (j % 2 != 0) ? 0.5 : 0.0;
        if (d.rng == t.rng && t.x == ((i + offset) * layout.stepU + d.ju * J) + 500 &&
            t.y == (j * layout.stepV + d.jv * J) + 500) {
          rows.insert(j);
          matched = true;
        }
      }
    }
    EXPECT_TRUE(matched) << t.x << "," << t.y;
  }
  // Rows of both parities and a negative one must have been seen.
  EXPECT_TRUE(rows.count(-1) && rows.count(0) && rows.count(1));
}

TEST(ComputeTest, TurningBy180DegreesKeepsTheSameCells) {
  const Layout a = compute(page(900, 1300, 20));
  const Layout b = compute(page(900, 1300, 200));
  ASSERT_EQ(a.tiles.size(), b.tiles.size());
  for (std::size_t k = 0; k < a.tiles.size(); ++k) {
    EXPECT_EQ(a.tiles[k].rng, b.tiles[k].rng);
    // Mirrored through the page centre.
    EXPECT_NEAR(a.tiles[k].x - 450, -(b.tiles[k].x - 450), 1e-6);
    // The tolerance absorbs rounding in the sines and cosines of the two angles.
    EXPECT_NEAR(a.tiles[k].y - 650, -(b.tiles[k].y - 650), 1e-6);
  }
}

// Spacing below 0.2, negative included, counts as 0.2. Steps are at least 1 even for text of no
// size, since a step of zero could not cover a page with finitely many tiles.
TEST(ComputeTest, SpacingAndStepFloors) {
  Params zero = page(800, 600, 0, 0.0);
  Params floor = page(800, 600, 0, 0.2);
  EXPECT_EQ(compute(zero), compute(floor));
  EXPECT_EQ(compute(page(800, 600, 0, -3)).stepU, compute(floor).stepU);

  Params empty{50, 50, 0, 0, 0, 0, 1, 1};
  const Layout tiny = compute(empty);
  EXPECT_EQ(tiny.stepU, 1.0);
  EXPECT_EQ(tiny.stepV, 1.0);
  EXPECT_FALSE(tiny.tiles.empty());
}

TEST(ComputeTest, SameParamsSameLayoutOtherSeedOtherLayout) {
  EXPECT_EQ(compute(page(1240, 1754, 30)), compute(page(1240, 1754, 30)));
  EXPECT_NE(compute(page(1240, 1754, 30, 1.0, 1)), compute(page(1240, 1754, 30, 1.0, 2)));
}

// A sign counts towards the six characters: "+12345" reads as 0x012345, giving 1, 35 and 69.
// "-00000" is zero and passes, "-00001" is negative and fails. Three digits are doubled, so 0a0
// becomes 00aa00.
TEST(ColorTest, RgbFromHex) {
  const struct {
    const char* text;
    std::optional<RGB> rgb;
  } kCases[] = {
      {" #1F2937 ", RGB{31 / 255.0, 41 / 255.0, 55 / 255.0}},
      {"\t1f2937", RGB{31 / 255.0, 41 / 255.0, 55 / 255.0}},
      {"fff", RGB{1, 1, 1}},
      {"#0a0", RGB{0, 170 / 255.0, 0}},
      {"+12345", RGB{1 / 255.0, 35 / 255.0, 69 / 255.0}},
      {"-00000", RGB{0, 0, 0}},
      {"-00001", std::nullopt},
      {"#12345", std::nullopt},
      {"#11223344", std::nullopt},
      {"#1234", std::nullopt},
      {"#gggggg", std::nullopt},
      {"##ffffff", std::nullopt},
      {"", std::nullopt},
      {"#", std::nullopt},
      {"\xC3\xA9\xC3\xA9\xC3\xA9", std::nullopt},
      {"ff ff ff", std::nullopt},
  };
  for (const auto& c : kCases) EXPECT_EQ(rgbFromHex(c.text), c.rgb) << '"' << c.text << '"';
}

TEST(ColorTest, HexAndLightness) {
  // Channels are clamped to 0..1 and rounded: 0.5 * 255 = 127.5 becomes 128, or 80 in hex. NaN
  // becomes 0.
  EXPECT_EQ(hex(1.2, -0.1, 0.5), "#ff0080");
  EXPECT_EQ(hex(std::nan(""), 0, 1), "#0000ff");
  EXPECT_EQ(hex(31 / 255.0, 41 / 255.0, 55 / 255.0), "#1f2937");
  EXPECT_TRUE(isLightColor("#ffffff"));
  EXPECT_FALSE(isLightColor("#1f2937"));
  EXPECT_FALSE(isLightColor("not a colour"));
  // Luminance exactly 140 is not light: grey 140 gives 140 * (0.2126 + 0.7152 + 0.0722).
  EXPECT_FALSE(isLightColor("#8c8c8c"));
  EXPECT_TRUE(isLightColor("#8d8d8d"));
}

} // namespace
} // namespace quorvenda::WatermarkLayout
