// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/mark/MarkPayload.h"

#include "quorvenda/mark/InvisibleMark.h"
#include "quorvenda/watermark/WatermarkLayout.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/normalizer2.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <memory>

namespace quorvenda {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
  // January and February count as months 10 and 11 of the year before, so a leap day falls at the
  // very end of a year and can't shift any month after it.
  y -= m <= 2;
  // Integer division truncates towards zero; the 399 makes it round down for negative years, so
  // yoe stays within 0...399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // Days since 1 March: (153 * k + 2) / 5 is the length of the k months before this one. 1 January
  // has k = 10, which gives 306.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 2024-01-01, era is 5 and doe 8706, so the result is 730485 + 8706 - 719468 = 19723.
  return era * 146097 + doe - 719468;
}

struct Civil {
  std::int64_t year;
  int month, day;
};

// Inverse of daysFromCivil, through the same years starting in March, also for days before 1970.
Civil civilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February go back to the civil year that daysFromCivil took them out of.
  return {yoe + era * 400 + (m <= 2), m, d};
}

const std::int64_t epoch2024 = daysFromCivil(2024, 1, 1);

// The widths are minimums, so longer years print whole; three 64-bit numbers, two dashes and the
// terminator still fit the buffer.
std::string formatISO(std::int64_t year, std::int64_t month, std::int64_t day) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day));
  return buffer;
}

bool isBlank(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000 || c == 0xFEFF;
}

} // namespace

namespace InvisibleMark {

// Splits at dashes and passes over pieces that aren't plain digits; exactly three numbers must
// remain. A dash is always a separator, so no number is negative. Dates before 2024 give nothing.
std::optional<std::int64_t> dayNumber(std::string_view text) {
  std::array<std::int64_t, 3> numbers{};
  std::size_t count = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('-', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = text.substr(start, end - start);
    start = end + 1;
    if (piece.empty()) continue;
    if (piece.front() == '+') piece.remove_prefix(1);
    if (piece.empty() || !std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // A number too large for 64 bits is passed over like a piece that isn't a number.
    if (ec != std::errc() || ptr != piece.data() + piece.size()) continue;
    if (count == numbers.size()) return std::nullopt;
    numbers[count++] = value;
  }
  if (count != 3) return std::nullopt;

  // The calendar carries months and days past their range; beyond these
  // bounds no instant can be formed.
  const auto [year, month, day] = numbers;
  if (year > 10'000'000 || month > 120'000'000 || day > 3'650'000'000LL) return std::nullopt;
  const std::int64_t months = month - 1;
  // Month 13 of 2024 has months = 12 and carries to January 2025; month 0 has months = -1 and
  // becomes December of the year before.
  const std::int64_t carryYears = months >= 0 ? months / 12 : -1;
  const std::int64_t monthIndex = months - carryYears * 12;
  // The day is added to the first of the month, so 2024-02-30 gives 31 + 29 = 60, which is 1
  // March.
  const std::int64_t days = daysFromCivil(year + carryYears, monthIndex + 1, 1) + (day - 1) - epoch2024;
  if (days < 0) return std::nullopt;
  return days;
}

std::string isoDate(std::int64_t day) {
  // Keeps the calendar arithmetic far from overflow for absurd inputs.
  day = std::clamp<std::int64_t>(day, -3'000'000'000'000LL, 3'000'000'000'000LL);
  const Civil c = civilFromDays(day + epoch2024);
  return formatISO(c.year, c.month, c.day);
}

std::string isoDate(std::chrono::system_clock::time_point instant, std::string_view timeZone) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::TimeZone> zone(
      timeZone.empty() ? icu::TimeZone::createDefault()
                       : icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
                             icu::StringPiece(timeZone.data(), static_cast<int32_t>(timeZone.size())))));
  // The calendar adopts the zone and deletes it, hence release().
  icu::GregorianCalendar calendar(zone.release(), status);
  // Proleptic Gregorian: no switch to the Julian calendar in the past.
  calendar.setGregorianChange(-1e300, status);
  const double ms =
      static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch()).count());
  calendar.setTime(ms, status);
  // ICU calls do nothing once status holds a failure, so one check covers the steps above. The
  // date 0000-00-00 lies before 2024, so dayNumber rejects it and today() returns 0.
  if (U_FAILURE(status)) return formatISO(0, 0, 0);
  const auto field = [&](UCalendarDateFields f) -> std::int64_t {
    UErrorCode s = U_ZERO_ERROR;
    const int32_t v = calendar.get(f, s);
    return U_FAILURE(s) ? 0 : v;
  };
  // ICU counts months from 0. The extended year runs through zero and below, so no era is needed.
  return formatISO(field(UCAL_EXTENDED_YEAR), field(UCAL_MONTH) + 1, field(UCAL_DATE));
}

std::int64_t today(std::chrono::system_clock::time_point instant) {
  return dayNumber(isoDate(instant, "")).value_or(0);
}

// Brings text to NFC, makes each run of blanks one space and drops blanks at both ends, so that
// such differences don't change textHash28. If normalization fails, the text is used as it came.
std::string normalize(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  icu::UnicodeString source =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  icu::UnicodeString composed = U_SUCCESS(status) ? nfc->normalize(source, status) : source;
  if (U_FAILURE(status)) composed = source;

  icu::UnicodeString out;
  bool pendingBlank = false;
  for (int32_t i = 0; i < composed.length();) {
    const UChar32 c = composed.char32At(i);
    i += U16_LENGTH(c);
    if (isBlank(static_cast<char32_t>(c))) {
      // A blank is only remembered here and written before the next visible character: leading
      // ones find out empty, trailing ones are never written.
      pendingBlank = !out.isEmpty();
      continue;
    }
    if (pendingBlank) out.append(static_cast<UChar>(0x20));
    pendingBlank = false;
    out.append(c);
  }
  std::string result;
  out.toUTF8String(result);
  return result;
}

std::uint32_t textHash28(std::string_view text) { return WatermarkLayout::hashString(normalize(text)) >> 4; }

// Bits are taken highest first, with no final inversion; empty input gives 0xFFFF.
std::uint16_t crc16(std::span<const std::uint8_t> bytes) {
  std::uint16_t crc = 0xFFFF;
  for (std::uint8_t byte : bytes) {
    crc ^= static_cast<std::uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : static_cast<std::uint16_t>(crc << 1);
  }
  return crc;
}

} // namespace InvisibleMark

namespace {
// Takes the low 48 bits, highest byte first, so the checksum doesn't depend on the machine's byte
// order.
std::uint16_t crcOfData(std::uint64_t data) {
  std::array<std::uint8_t, 6> bytes{};
  for (int k = 0; k < 6; ++k) bytes[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(data >> (8 * (5 - k)));
  return InvisibleMark::crc16(bytes);
}
} // namespace

// Clamping the day and masking the hash keep each within its field, which bits() relies on when it
// joins them without masks.
MarkPayload::MarkPayload(ProtectionMode mode, std::int64_t day, std::uint32_t textHash28)
    : mode(mode), day(static_cast<int>(std::clamp<std::int64_t>(day, 0, maxDay))),
      textHash28(textHash28 & 0x0FFFFFFFu) {}

// An issue date that can't be read, or lies before 2024, is replaced by the current local date.
MarkPayload MarkPayload::fromIssue(ProtectionMode mode, std::string_view issuedOn, std::string_view text) {
  std::int64_t day = InvisibleMark::dayNumber(issuedOn).value_or(-1);
  if (day < 0) day = InvisibleMark::today(std::chrono::system_clock::now());
  return MarkPayload(mode, std::min<std::int64_t>(day, maxDay), InvisibleMark::textHash28(text));
}

// From the top, the word holds 4 bits of version, 2 of mode, 14 of day, 28 of text hash and 16 of
// CRC. The CRC is checked first, so the other fields are read only from a word that passes it.
std::optional<MarkPayload> MarkPayload::fromBits(std::uint64_t bits, std::int64_t today) {
  const std::uint64_t data = bits >> 16;
  if (crcOfData(data) != static_cast<std::uint16_t>(bits & 0xFFFF)) return std::nullopt;
  if ((bits >> 60) != static_cast<std::uint64_t>(version)) return std::nullopt;
  const auto mode = ProtectionModes::fromMarkCode(static_cast<long long>((bits >> 58) & 3));
  if (!mode) return std::nullopt;
  const auto day = static_cast<std::int64_t>((bits >> 44) & 0x3FFF);
  // One day past today is still accepted (clock skew between machines).
  if (today < day - 1) return std::nullopt;
  return MarkPayload(*mode, day, static_cast<std::uint32_t>((bits >> 16) & 0x0FFFFFFF));
}

std::uint64_t MarkPayload::bits() const {
  // Shifts here are 16 less than in fromBits, since the CRC is appended below afterwards: version
  // at 44 ends up at 60. A change to one layout must be made in both.
  const std::uint64_t data = (std::uint64_t(version) << 44) |
                             (std::uint64_t(ProtectionModes::markCode(mode)) << 42) |
                             (std::uint64_t(day) << 28) | textHash28;
  return (data << 16) | crcOfData(data);
}

std::string MarkPayload::issuedOn() const { return InvisibleMark::isoDate(day); }

} // namespace quorvenda
