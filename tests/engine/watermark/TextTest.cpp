// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/watermark/WatermarkText.h"

#include <gtest/gtest.h>


namespace quorvenda::WatermarkText {
namespace {

using namespace std::chrono;

// 2024-03-05 23:30 UTC: already 6 March east of UTC.
const system_clock::time_point kLateEvening = sys_days{2024y / 3 / 5} + 23h + 30min;

// Serves as a predictable DateJoiner for build, so that the expected strings can be written out in
// full.
std::string joined(const std::string& text, const std::string& date) { return text + " - " + date; }

// All cases use the same instant, so the zone alone moves the day: 23:30 UTC is 00:30 on the 6th
// in Paris but 18:30 on the 5th in New York.
TEST(FormatDateTest, LocaleArrangesTwoDigitDayMonthAndFourDigitYear) {
  const struct {
    const char* locale;
    const char* zone;
    const char* expected;
  } kCases[] = {
      {"fr_FR", "UTC", "05/03/2024"},
      {"en_US", "UTC", "03/05/2024"},
      {"en_GB", "UTC", "05/03/2024"},
      {"de_DE", "UTC", "05.03.2024"},
      {"fr_FR", "Europe/Paris", "06/03/2024"},
      {"en_US", "America/New_York", "03/05/2024"},
  };
  for (const auto& c : kCases) EXPECT_EQ(formatDate(kLateEvening, c.locale, c.zone), c.expected) << c.locale;
}

TEST(BuildTest, JoinsWhitespaceRunsAndAddsTheDate) {
  int calls = 0;
  // Counts its calls, which shows whether build asked for a date at all, something the returned
  // string alone would not prove.
  const DateJoiner counting = [&](const std::string& t, const std::string& d) {
    ++calls;
    return joined(t, d);
  };
  EXPECT_EQ(build("  \n \t\r\n ", true, kLateEvening, "fr_FR", counting), "");
  EXPECT_EQ(calls, 0) << "no date without a text";

  // Runs of whitespace become one space and the ends are trimmed; with the flag false the joiner
  // must stay untouched.
  EXPECT_EQ(build("  Rental   file \n third ", false, kLateEvening, "fr_FR", counting), "Rental file third");
  EXPECT_EQ(calls, 0);
  // Other White_Space characters (no-break space, ideographic space, U+0085) count as well.
  EXPECT_EQ(build("a\xC2\xA0\xE3\x80\x80" "b\xC2\x85" "c", false, kLateEvening, "en_US", counting), "a b c");

  // The machine's current zone decides the day.
  EXPECT_EQ(build(" ID card ", true, kLateEvening, "fr_FR", counting),
            "ID card - " + formatDate(kLateEvening, "fr_FR", ""));
  EXPECT_EQ(calls, 1);
}

// maxLength is 120, yet build returns all 300 characters: it does not enforce that limit itself.
TEST(BuildTest, NeverShortensLongText) {
  const std::string base(300, 'x');
  EXPECT_EQ(build(base, false, kLateEvening, "en_US", joined), base);
  EXPECT_EQ(maxLength, 120);
}

} // namespace
} // namespace quorvenda::WatermarkText
