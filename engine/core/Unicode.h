// SPDX-License-Identifier: AGPL-3.0-or-later
// Internal text helpers over ICU. The engine keeps text as UTF-8; where a rule
// is defined on UTF-16 code units or scalars these give the other forms.
// Invalid UTF-8 reads as U+FFFD, one per maximal ill-formed subsequence.
#pragma once

#include <string>
#include <string_view>

namespace quorvenda::Unicode {

std::u16string toUTF16(std::string_view utf8);
std::u32string toScalars(std::string_view utf8);
std::string fromScalars(std::u32string_view scalars);
std::string fromUTF16(std::u16string_view units);

/// General category Zs (space separators) or U+0009.
bool isSpaceOrTab(char32_t c);
/// Trims isSpaceOrTab scalars from both ends.
std::string trimSpacesAndTabs(std::string_view utf8);

} // namespace quorvenda::Unicode
