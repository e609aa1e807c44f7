// SPDX-License-Identifier: AGPL-3.0-or-later
// The user's language for the few texts that must read like the application's:
// the phrase that joins the watermark text and today's date.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvenda::cli {

enum class Language { english, french };

/// French when the messages locale (LC_ALL, LC_MESSAGES, LANG) is French; English otherwise.
Language userLanguage();
/// ICU locale id for dates: the time locale (LC_ALL, LC_TIME, LANG) without
/// encoding, in the user's language ("fr_CA", "en_GB", "en_US" by default).
std::string dateLocale(Language language);

/// The application's "watermark.withDate" message; %1 is the date, %2 the text.
std::string_view withDatePhrase(Language language);

/// Replaces %1...%9 by the arguments in order; "%%" is a percent sign.
std::string formatPositional(std::string_view format, const std::vector<std::string>& arguments);

} // namespace quorvenda::cli
