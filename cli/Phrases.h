// SPDX-License-Identifier: AGPL-3.0-or-later
// The user's language for the few texts that must read like the application's:
// the phrase that joins the watermark text and today's date.
#pragma once

#include <string>
#include <string_view>

namespace quorvenda::cli {

enum class Language { english, french };

/// French when the messages locale (LC_ALL, LC_MESSAGES, LANG) is French; English otherwise.
Language userLanguage();
/// ICU locale id for dates: the time locale (LC_ALL, LC_TIME, LANG) without
/// encoding, in the user's language ("fr_CA", "en_GB", "en_US" by default).
std::string dateLocale(Language language);

/// The application's "watermark.withDate" message; %1 is the date, %2 the text.
std::string_view withDatePhrase(Language language);

} // namespace quorvenda::cli
