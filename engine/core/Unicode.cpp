// SPDX-License-Identifier: AGPL-3.0-or-later
#include "core/Unicode.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace quorvenda::Unicode {

namespace {
// Converts text between UTF-8, UTF-16 units and Unicode scalars, and trims blanks on the scalar
// form. Decoding goes through ICU here, which turns ill-formed bytes into U+FFFD, so toUTF16 and
// toScalars start from well-formed text. Scalars are encoded by hand, with the same replacement
// for values that are no scalar.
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
    // Code points above U+FFFF fill two UTF-16 units, so a step of one would land inside a
    // surrogate pair.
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
      // The replacement is itself in the three-byte range, so the lines below write it as EF BF
      // BD; U+20AC gives E2 82 AC.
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
  // A tab has the control category, not Zs, so it needs its own test; line breaks match neither
  // and stay.
  return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

std::string trimSpacesAndTabs(std::string_view utf8) {
  std::u32string s = toScalars(utf8);
  std::size_t begin = 0, end = s.size();
  while (begin < end && isSpaceOrTab(s[begin])) ++begin;
  while (end > begin && isSpaceOrTab(s[end - 1])) --end;
  // Keep the original bytes when nothing needs trimming (invalid UTF-8 survives untouched).
  if (begin == 0 && end == s.size()) return std::string(utf8);
  // Trimmed text is encoded anew, so ill-formed bytes inside it come back as U+FFFD; text of
  // blanks alone gives an empty string.
  return fromScalars(std::u32string_view(s).substr(begin, end - begin));
}

} // namespace quorvenda::Unicode
