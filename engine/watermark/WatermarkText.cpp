// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/watermark/WatermarkText.h"

#include "core/Unicode.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>

#include <memory>

namespace quorvenda::WatermarkText {

namespace {
// Turns a watermark's base text and a date into the final line. build collapses the whitespace of
// the text and, when a date is wanted, hands the cleaned text and the output of formatDate to the
// caller's withDate, which decides how the two are joined. ICU does the locale work, so strings
// cross from UTF-8 to UTF-16 and back.
icu::UnicodeString fromUTF8(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}
} // namespace

std::string formatDate(std::chrono::system_clock::time_point date, std::string_view locale,
                       std::string_view timeZone) {
  const icu::Locale loc = icu::Locale::createCanonical(std::string(locale).c_str());
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(loc, status));
  icu::UnicodeString pattern("dd/MM/yyyy");
  if (U_SUCCESS(status)) {
    icu::UnicodeString best = generator->getBestPattern(icu::UnicodeString("ddMMyyyy"), status);
    if (U_SUCCESS(status)) pattern = best;
  }
  // ICU calls do nothing when handed a failed status, so an error left by the pattern generator
  // would also stop the formatter from being built.
  status = U_ZERO_ERROR;
  icu::SimpleDateFormat formatter(pattern, loc, status);
  if (U_FAILURE(status)) {
    status = U_ZERO_ERROR;
    formatter.applyPattern(pattern);
  }
  // The formatter takes ownership of the zone. ICU answers an unknown id with a zone that behaves
  // as GMT, not with an error.
  formatter.adoptTimeZone(timeZone.empty() ? icu::TimeZone::createDefault()
                                           : icu::TimeZone::createTimeZone(fromUTF8(timeZone)));
  const double ms =
      static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count());
  icu::UnicodeString out;
  formatter.format(ms, out);
  std::string result;
  out.toUTF8String(result);
  return result;
}

std::string build(std::string_view base, bool addDate, std::chrono::system_clock::time_point date,
                  std::string_view locale, const DateJoiner& withDate) {
  const std::u32string scalars = Unicode::toScalars(base);
  std::u32string joined;
  bool pendingSpace = false;
  for (char32_t c : scalars) {
    if (u_isUWhiteSpace(static_cast<UChar32>(c))) {
      // Leading whitespace is dropped because joined is still empty, and trailing whitespace stays
      // pending and is not written: "  a \n b " gives "a b".
      pendingSpace = !joined.empty();
      continue;
    }
    if (pendingSpace) joined.push_back(U' ');
    pendingSpace = false;
    joined.push_back(c);
  }
  std::string result = Unicode::fromScalars(joined);
  // A blank text stays blank even with addDate, so a date does not stand alone as a watermark.
  if (result.empty()) return result;
  if (addDate && withDate) return withDate(result, formatDate(date, locale, ""));
  return result;
}

} // namespace quorvenda::WatermarkText
