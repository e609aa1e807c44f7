// SPDX-License-Identifier: AGPL-3.0-or-later
// WatermarkText: from what the user typed to the text that is drawn.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace quorvenda::WatermarkText {

/// Longest base text in user-perceived characters; the application enforces it.
inline constexpr int maxLength = 120;

/// The instant's date in the locale's arrangement of the "ddMMyyyy" skeleton
/// (two-digit day and month, four-digit year). timeZone is an IANA name; empty
/// means the machine's current zone. locale is an ICU/BCP 47 id ("fr_FR", "en-US").
std::string formatDate(std::chrono::system_clock::time_point date, std::string_view locale,
                       std::string_view timeZone);

using DateJoiner = std::function<std::string(const std::string& text, const std::string& date)>;

/// Collapses every run of White_Space to one space and trims the ends; an
/// empty result stays empty (no date without a text); with addDate the
/// joiner receives the text and today's date in the current time zone.
std::string build(std::string_view base, bool addDate, std::chrono::system_clock::time_point date,
                  std::string_view locale, const DateJoiner& withDate);

} // namespace quorvenda::WatermarkText
