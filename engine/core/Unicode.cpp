// SPDX-License-Identifier: AGPL-3.0-or-later
#include "core/Unicode.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>

namespace quorvenda::Unicode {

namespace {
icu::UnicodeString fromUTF8(std::string_view utf8) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}
} // namespace

std::u16string toUTF16(std::string_view utf8) {
  const icu::UnicodeString s = fromUTF8(utf8);
  return std::u16string(s.getBuffer(), static_cast<std::size_t>(s.length()));
}

std::u32string toScalars(std::string_view utf8) {
  const icu::UnicodeString s = fromUTF8(utf8);
  std::u32string out;
  out.reserve(static_cast<std::size_t>(s.length()));
  for (int32_t i = 0; i < s.length();) {
    const UChar32 c = s.char32At(i);
    out.push_back(static_cast<char32_t>(c));
    i += U16_LENGTH(c);
  }
  return out;
}

std::string fromScalars(std::u32string_view scalars) {
  std::string out;
  out.reserve(scalars.size());
  for (char32_t c : scalars) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x110000) {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out += "\xEF\xBF\xBD";
    }
  }
  return out;
}

std::string fromUTF16(std::u16string_view units) {
  icu::UnicodeString s(units.data(), static_cast<int32_t>(units.size()));
  std::string out;
  s.toUTF8String(out);
  return out;
}

bool isSpaceOrTab(char32_t c) {
  return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

std::string trimSpacesAndTabs(std::string_view utf8) {
  std::u32string s = toScalars(utf8);
  std::size_t begin = 0, end = s.size();
  while (begin < end && isSpaceOrTab(s[begin])) ++begin;
  while (end > begin && isSpaceOrTab(s[end - 1])) --end;
  // Keep the original bytes when nothing needs trimming (invalid UTF-8 survives untouched).
  if (begin == 0 && end == s.size()) return std::string(utf8);
  return fromScalars(std::u32string_view(s).substr(begin, end - begin));
}

std::vector<std::size_t> characterEnds(std::string_view utf8, std::size_t limit) {
  std::vector<std::size_t> ends;
  if (utf8.empty() || limit == 0) return ends;
  UErrorCode status = U_ZERO_ERROR;
  // UText over the UTF-8 bytes: boundaries come back as byte offsets, no copy of the text.
  UText* text = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
  std::unique_ptr<UText, decltype(&utext_close)> closer(text, utext_close);
  std::unique_ptr<icu::BreakIterator> it(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) {
    // Without segmentation data every code point stands alone.
    for (std::size_t offset = 0; offset < utf8.size() && ends.size() < limit;)
      ends.push_back(offset += codePointPrefix(utf8.substr(offset), 1));
    return ends;
  }
  it->setText(text, status);
  it->first();
  while (ends.size() < limit) {
    const int32_t next = it->next();
    if (next == icu::BreakIterator::DONE) break;
    ends.push_back(static_cast<std::size_t>(next));
  }
  return ends;
}

std::size_t codePointCount(std::string_view utf8) {
  std::size_t count = 0;
  const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
  const auto length = static_cast<int32_t>(utf8.size());
  for (int32_t i = 0; i < length; ++count) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    (void)c;
  }
  return count;
}

std::size_t codePointPrefix(std::string_view utf8, std::size_t n) {
  const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
  const auto length = static_cast<int32_t>(utf8.size());
  int32_t i = 0;
  for (std::size_t k = 0; k < n && i < length; ++k) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    (void)c;
  }
  return static_cast<std::size_t>(i);
}

} // namespace quorvenda::Unicode
