// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/watermark/WatermarkLayout.h"
#include "quorvenda/watermark/WatermarkOptions.h"

#include <gtest/gtest.h>

#include <functional>

namespace quorvenda {
namespace {

// Guards the values of the watermark options that other code relies on: raw names, numeric codes,
// preset sizes and colours, and the equality and hash of WatermarkOptions. Several tests start
// from the valid set returned here and change a single field, so a difference in the outcome can
// be traced to that field. The seed 7 is also part of the page seed expected at the end.
WatermarkOptions sample() {
  return WatermarkOptions{"Rental file", 7, "#1f2937", 0.4, 0.045, -30, 1.0,
                          ProtectionMode::reinforced, false, "2024-03-15"};
}

TEST(ProtectionModeTest, Table) {
  const struct {
    ProtectionMode mode;
    const char* raw;
    int code;
  } kCases[] = {
      {ProtectionMode::reinforced, "reinforced", 0},
      {ProtectionMode::legible, "legible", 1},
      {ProtectionMode::invisible, "invisible", 2},
  };
  // The table follows the order of allCases, as both are read with the same index; reordering the
  // modes means reordering the rows.
  for (std::size_t k = 0; k < std::size(kCases); ++k) {
    const auto& c = kCases[k];
    EXPECT_EQ(ProtectionModes::allCases[k], c.mode);
    EXPECT_EQ(ProtectionModes::rawValue(c.mode), c.raw);
    EXPECT_EQ(ProtectionModes::fromRaw(c.raw), c.mode);
    EXPECT_EQ(ProtectionModes::markCode(c.mode), c.code);
    EXPECT_EQ(ProtectionModes::fromMarkCode(c.code), c.mode);
  }
  // The low 32 bits of 1 << 40 are all zero. Narrowing the code to int before the range check
  // would turn it into 0 and wrongly yield reinforced.
  for (long long code : {3LL, -1LL, 1LL << 40}) EXPECT_FALSE(ProtectionModes::fromMarkCode(code));
  EXPECT_FALSE(ProtectionModes::fromRaw("Reinforced"));
}

TEST(PresetTest, SizesDensitiesAndColours) {
  EXPECT_EQ(WatermarkSizes::fontScale(WatermarkSize::small), 0.03);
  EXPECT_EQ(WatermarkSizes::fontScale(WatermarkSize::medium), 0.045);
  EXPECT_EQ(WatermarkSizes::fontScale(WatermarkSize::large), 0.065);
  EXPECT_EQ(WatermarkDensities::spacing(WatermarkDensity::loose), 1.5);
  EXPECT_EQ(WatermarkDensities::spacing(WatermarkDensity::normal), 1.0);
  EXPECT_EQ(WatermarkDensities::spacing(WatermarkDensity::tight), 0.7);
  EXPECT_EQ(WatermarkSizes::fromRaw("large"), WatermarkSize::large);
  EXPECT_EQ(WatermarkDensities::fromRaw("tight"), WatermarkDensity::tight);

  const char* names[] = {"charcoal", "red", "blue", "green", "white"};
  const char* hexes[] = {"#1f2937", "#b91c1c", "#1d4ed8", "#15803d", "#ffffff"};
  // Names, hex values and the preset list are matched by position, and the first preset must
  // remain the default colour. Every hex value also has to parse, since rgbFromHex returns nothing
  // for a malformed one.
  for (std::size_t k = 0; k < PresetColor::all.size(); ++k) {
    EXPECT_EQ(PresetColor::rawValue(PresetColor::all[k].name), names[k]);
    EXPECT_EQ(PresetColor::all[k].hex, hexes[k]);
    EXPECT_EQ(PresetColor::all[k].id(), hexes[k]);
    EXPECT_TRUE(WatermarkLayout::rgbFromHex(PresetColor::all[k].hex));
  }
  EXPECT_EQ(WatermarkOptions::defaultColorHex, PresetColor::all[0].hex);
  EXPECT_EQ(WatermarkOptions::defaultOpacity, 0.4);
}

// 0.0 and -0.0 compare equal but differ in their bits. Hashing the raw bits would give equal
// options different hashes and break lookups in unordered containers.
TEST(WatermarkOptionsTest, SignOfZeroDoesNotMatter) {
  WatermarkOptions a = sample(), b = sample();
  a.angle = 0.0;
  b.angle = -0.0;
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<WatermarkOptions>{}(a), std::hash<WatermarkOptions>{}(b));
}

// One change for each field set in sample(). A field added to the options needs an entry here, or
// leaving it out of the comparison or the hash would go unnoticed.
TEST(WatermarkOptionsTest, EveryFieldTakesPartInEquality) {
  const std::function<void(WatermarkOptions&)> kChanges[] = {
      [](auto& o) { o.text += "!"; },       [](auto& o) { o.seed += 1; },
      [](auto& o) { o.colorHex = "#fff"; }, [](auto& o) { o.opacity = 0.5; },
      [](auto& o) { o.fontScale = 0.03; },  [](auto& o) { o.angle = 30; },
      [](auto& o) { o.spacing = 0.7; },     [](auto& o) { o.mode = ProtectionMode::legible; },
      [](auto& o) { o.invisibleMark = true; }, [](auto& o) { o.issuedOn = "2024-03-16"; },
  };
  const auto hash = std::hash<WatermarkOptions>{};
  for (std::size_t k = 0; k < std::size(kChanges); ++k) {
    WatermarkOptions changed = sample();
    kChanges[k](changed);
    EXPECT_NE(changed, sample()) << "field " << k;
    // Unequal values may share a hash in general; the check is only meant for these fixed pairs
    // and shows that the field enters the hash.
    EXPECT_NE(hash(changed), hash(sample())) << "field " << k;
  }
  EXPECT_EQ(hash(sample()), hash(sample()));
}

// The invisible mode adds the mark whatever the flag says; in legible mode the flag decides.
TEST(WatermarkOptionsTest, AddsInvisibleMark) {
  const struct {
    ProtectionMode mode;
    bool invisibleMark;
    bool expected;
  } kCases[] = {
      {ProtectionMode::invisible, false, true}, {ProtectionMode::invisible, true, true},
      {ProtectionMode::legible, true, true},    {ProtectionMode::legible, false, false},
      {ProtectionMode::reinforced, false, false},
  };
  for (const auto& c : kCases) {
    WatermarkOptions o = sample();
    o.mode = c.mode;
    o.invisibleMark = c.invisibleMark;
    EXPECT_EQ(o.addsInvisibleMark(), c.expected);
  }
}

// With seed 7 the hashed text is "7|a.pdf|1234|2".
TEST(WatermarkOptionsTest, PageSeed) { EXPECT_EQ(sample().pageSeed("a.pdf", 1234, 2), 0xEB9C45F9u); }

} // namespace
} // namespace quorvenda
