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

/// Warnings about the history file; %1 is a path.
/// After a record that moved a damaged file aside: where it now is.
std::string_view historyKeptAsidePhrase(Language language);
/// After a load that found the file damaged: the file, left in place until the next record.
std::string_view historyDamagedPhrase(Language language);
/// After a load that took the records from the backup copy.
std::string_view historyFromBackupPhrase(Language language);
/// When another program held the history lock too long; nothing was recorded.
std::string_view historyLockedPhrase(Language language);
/// After a record whose backup copy could not be refreshed; %1 is why.
std::string_view historyBackupFailedPhrase(Language language);

/// Replaces %1...%9 by the arguments in order; "%%" is a percent sign.
std::string formatPositional(std::string_view format, const std::vector<std::string>& arguments);

} // namespace quorvenda::cli
