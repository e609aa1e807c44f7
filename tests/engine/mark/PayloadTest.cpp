// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/mark/InvisibleMark.h"
#include "quorvenda/mark/MarkPayload.h"
#include "quorvenda/watermark/WatermarkLayout.h"
#include "quorvenda/watermark/WatermarkOptions.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace quorvenda {
namespace {

using namespace std::chrono;

// Pins the 64-bit mark word to fixed numbers and checks which words are accepted back. Mode, day
// and text hash are packed with a version and a CRC-16, and unpacking succeeds when checksum,
// version, mode and day window all hold. One worked example runs through the tests of the word,
// while tables cover the helpers that supply its day number and 28-bit hash. The tests share
// nothing but constants, so they can run in any order.
const MarkPayload kExample(ProtectionMode::invisible, 74, 0x1234567);
// From the top: 4 bits of version (1), 2 of mode (binary 10), 14 of day (0x04A = 74), 28 of text
// hash (0x1234567) and 16 of CRC (0x3DFC).
constexpr std::uint64_t kExampleWord = 0x1804A12345673DFCull;

// 0x29B1 is the well-known check value for polynomial 0x1021 with a start value of 0xFFFF and no
// bit reflection; empty input returns that start value unchanged.
TEST(CrcTest, CheckValues) {
  const std::string digits = "123456789";
  EXPECT_EQ(InvisibleMark::crc16({reinterpret_cast<const std::uint8_t*>(digits.data()), digits.size()}), 0x29B1);
  EXPECT_EQ(InvisibleMark::crc16({}), 0xFFFF);
  // The upper 48 bits of kExampleWord, highest byte first; their CRC is the word's low 16 bits.
  const std::array<std::uint8_t, 6> data = {0x18, 0x04, 0xA1, 0x23, 0x45, 0x67};
  EXPECT_EQ(InvisibleMark::crc16(data), 0x3DFC);
}

TEST(MarkPayloadTest, WorkedExamplePacksAndUnpacks) {
  EXPECT_EQ(kExample.bits(), kExampleWord);
  EXPECT_EQ(kExample.issuedOn(), "2024-03-15");
  for (std::int64_t today : {73LL, 74LL, 75LL, 10'000LL})
    EXPECT_EQ(MarkPayload::fromBits(kExampleWord, today), kExample) << today;
}

// The mark's day 74 may be at most today + 1, so 73 passes and 72 fails. INT64_MAX must pass as
// well, where computing today + 1 would overflow.
TEST(MarkPayloadTest, TodayWindowAcceptsOneDayAhead) {
  EXPECT_TRUE(MarkPayload::fromBits(kExampleWord, 73));
  EXPECT_FALSE(MarkPayload::fromBits(kExampleWord, 72));
  EXPECT_FALSE(MarkPayload::fromBits(kExampleWord, -1));
  EXPECT_FALSE(MarkPayload::fromBits(kExampleWord, INT64_MIN));
  EXPECT_TRUE(MarkPayload::fromBits(kExampleWord, INT64_MAX));
}

// With today at 16383, the largest 14-bit day, no flipped day bit can fall outside the window, so
// the date check cannot hide a missed checksum error.
TEST(MarkPayloadTest, EverySingleBitFlipIsRejected) {
  for (int bit = 0; bit < 64; ++bit)
    EXPECT_FALSE(MarkPayload::fromBits(kExampleWord ^ (1ull << bit), 16383)) << "bit " << bit;
}

// Recomputes the checksum after a field was changed, so that a rejection must come from the field
// itself. The CRC runs over the six data bytes, highest first: k = 0 shifts by 40, k = 5 by 0.
std::uint64_t withValidCrc(std::uint64_t data48) {
  std::array<std::uint8_t, 6> bytes{};
  for (int k = 0; k < 6; ++k) bytes[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(data48 >> (8 * (5 - k)));
  return (data48 << 16) | InvisibleMark::crc16(bytes);
}

TEST(MarkPayloadTest, ValidCrcButWrongVersionOrModeIsRejected) {
  const std::uint64_t data = kExampleWord >> 16;
  // Control case: the unchanged data must pass, or the rejections below would prove nothing. They
  // set the version to 2, the version to 0, and both mode bits to 1.
  EXPECT_TRUE(MarkPayload::fromBits(withValidCrc(data), 100));
  EXPECT_FALSE(MarkPayload::fromBits(withValidCrc((data & 0x0FFFFFFFFFFFull) | (2ull << 44)), 100));
  EXPECT_FALSE(MarkPayload::fromBits(withValidCrc(data & 0x0FFFFFFFFFFFull), 100));
  EXPECT_FALSE(MarkPayload::fromBits(withValidCrc(data | (3ull << 42)), 100));
}

// The day is limited to 0..16383, but the hash is cut to its low 28 bits rather than limited:
// 0x10000000 becomes 0, not 0x0FFFFFFF.
TEST(MarkPayloadTest, ConstructionClampsFields) {
  const struct {
    std::int64_t day;
    std::uint32_t hash;
    int expectedDay;
    std::uint32_t expectedHash;
  } kCases[] = {
      {-5, 1, 0, 1},
      {20000, 1, 16383, 1},
      {16383, 0xFFFFFFFF, 16383, 0x0FFFFFFF},
      {0, 0x10000000, 0, 0},
  };
  for (const auto& c : kCases) {
    const MarkPayload p(ProtectionMode::legible, c.day, c.hash);
    EXPECT_EQ(p.day, c.expectedDay);
    EXPECT_EQ(p.textHash28, c.expectedHash);
    EXPECT_EQ(MarkPayload::fromBits(p.bits(), 16383), p);
  }
}

TEST(MarkPayloadTest, FromIssueUsesTheDateOrToday) {
  // Capped like the payload's own day field, so the expectation still holds once the real day
  // number passes 16383.
  const std::int64_t today = std::min<std::int64_t>(InvisibleMark::today(system_clock::now()), 16383);
  const struct {
    const char* issuedOn;
    std::int64_t day;
  } kCases[] = {
      {"2024-03-15", 74}, {"", today}, {"no date", today}, {"2023-06-01", today}, {"2100-01-01", 16383},
  };
  // A date before 2024 has no day number and falls back to today like unreadable text, whereas one
  // too far ahead is clamped to 16383.
  for (const auto& c : kCases) {
    const MarkPayload p = MarkPayload::fromIssue(ProtectionMode::reinforced, c.issuedOn, "abc");
    EXPECT_EQ(p.day, c.day) << c.issuedOn;
    EXPECT_EQ(p.textHash28, 0x1A47E90u);
  }
}

// Day 0 is 2024-01-01. The text is split at hyphens, pieces that are not numbers drop out, and
// exactly three numbers must remain: "2024-03-15-x" passes, "2024-03-15-16" does not. In
// "2024-03-15 " the space spoils the last piece and leaves two. A result before day 0 gives no
// value, so "2024-01-00" fails while "2025-00-01" is 2024-12-01, day 335.
TEST(DayNumberTest, Table) {
  const struct {
    const char* text;
    std::optional<std::int64_t> day;
  } kCases[] = {
      {"2024-01-01", 0},
      {"2024-3-5", 64},
      {"2024-03-15", 74},
      {"2024--03-15", 74},
      {"2024-03-15-x", 74},
      {"+2024-+03-15", 74},
      {"2068-11-08", 16383},
      {"2023-12-31", std::nullopt},
      {"2024-03", std::nullopt},
      {"2024-03-15-16", std::nullopt},
      {"", std::nullopt},
      {"x-y-z", std::nullopt},
      {"2024-03-15 ", std::nullopt},
      {"2024-13-01", 366},  // the calendar carries the month
      {"2024-02-30", 60},   // and the day
      {"2024-01-00", std::nullopt},
      {"2025-00-01", 335},
      {"99999999999999999999-01-01", std::nullopt}, // 20-digit year: no number
      {"9223372036854775807-01-01", std::nullopt},
      {"2024-01-9223372036854775807", std::nullopt},
      {"2024-9223372036854775807-01", std::nullopt},
      {"10000000-01-01", 3651685749},
  };
  for (const auto& c : kCases) EXPECT_EQ(InvisibleMark::dayNumber(c.text), c.day) << c.text;
}

TEST(IsoDateTest, ByDayAndByInstant) {
  const struct {
    std::int64_t day;
    const char* iso;
  } kCases[] = {{0, "2024-01-01"}, {59, "2024-02-29"}, {74, "2024-03-15"}, {366, "2025-01-01"},
                {16383, "2068-11-08"}, {-1, "2023-12-31"}};
  for (const auto& c : kCases) {
    EXPECT_EQ(InvisibleMark::isoDate(c.day), c.iso);
    // isoDate accepts negative days but dayNumber does not, so the round trip holds from day 0 on.
    if (c.day >= 0) {
      EXPECT_EQ(InvisibleMark::dayNumber(c.iso), c.day);
    }
  }
  // Extremes never overflow.
  EXPECT_FALSE(InvisibleMark::isoDate(INT64_MAX).empty());
  EXPECT_FALSE(InvisibleMark::isoDate(INT64_MIN).empty());

  // 23:30 UTC is already 08:30 the next day in Tokyo and still 15:30 the same day in Los Angeles.
  const auto instant = sys_days{2024y / 3 / 5} + 23h + 30min;
  EXPECT_EQ(InvisibleMark::isoDate(instant, "UTC"), "2024-03-05");
  EXPECT_EQ(InvisibleMark::isoDate(instant, "Asia/Tokyo"), "2024-03-06");
  EXPECT_EQ(InvisibleMark::isoDate(instant, "America/Los_Angeles"), "2024-03-05");
  EXPECT_EQ(InvisibleMark::isoDate(sys_days{1900y / 3 / 1}, "UTC"), "1900-03-01");
  // An instant before 2024 gives day 0, not a negative number.
  EXPECT_EQ(InvisibleMark::today(sys_days{2020y / 1 / 1} + 12h), 0);
  EXPECT_EQ(InvisibleMark::today(system_clock::now()),
            *InvisibleMark::dayNumber(InvisibleMark::isoDate(system_clock::now(), "")));
}

// Runs of the listed spaces, including U+00A0, U+3000 and U+FEFF, shrink to one plain space and
// vanish at the ends. Some literals are split because a hex escape would otherwise swallow a
// following letter such as b, c or f.
TEST(NormalizeTest, Table) {
  const struct {
    const char* text;
    const char* normalized;
  } kCases[] = {
      {"  Rental\xC2\xA0" "file \t 2024 ", "Rental file 2024"},
      {" \t\n\xE3\x80\x80\xEF\xBB\xBF", ""},
      {"e\xCC\x81t\xC3\xA9", "\xC3\xA9t\xC3\xA9"}, // composed to NFC
      {"a\xC2\x85" "b\xE2\x80\x8B" "c", "a\xC2\x85" "b\xE2\x80\x8B" "c"}, // U+0085 and U+200B are kept
      {"A\xE2\x80\xAF\xE2\x81\x9F" "B", "A B"},
      {"Case Stays", "Case Stays"},
  };
  for (const auto& c : kCases) EXPECT_EQ(InvisibleMark::normalize(c.text), c.normalized) << c.text;
}

// The hash keeps the upper 28 bits of a 32-bit hash of the normalized text, so spacing and
// composed or decomposed accents make no difference. Empty and blank text share one value.
TEST(TextHashTest, Examples) {
  EXPECT_EQ(InvisibleMark::textHash28("abc"), 0x1A47E90u);
  EXPECT_EQ(InvisibleMark::textHash28(""), 0x811C9DCu);
  EXPECT_EQ(InvisibleMark::textHash28(" \t "), 0x811C9DCu);
  EXPECT_EQ(InvisibleMark::textHash28("\xC3\xA9t\xC3\xA9"), InvisibleMark::textHash28("e\xCC\x81te\xCC\x81"));
  EXPECT_EQ(InvisibleMark::textHash28("  Rental  file "),
            WatermarkLayout::hashString(InvisibleMark::normalize("Rental file")) >> 4);
}

TEST(PayloadTest, FromOptions) {
  // The values are positional, so a change to the order of the option fields must be followed
  // here. The text is already in normalized form, which lets the last check hash it directly.
  const WatermarkOptions options{"Rental file", 7, "#1f2937", 0.4, 0.045, -30, 1.0,
                                 ProtectionMode::reinforced, false, "2024-03-15"};
  const MarkPayload p = MarkPayload::fromOptions(options);
  EXPECT_EQ(p.mode, ProtectionMode::reinforced);
  EXPECT_EQ(p.day, 74);
  EXPECT_EQ(p.textHash28, WatermarkLayout::hashString("Rental file") >> 4);
}

} // namespace
} // namespace quorvenda
