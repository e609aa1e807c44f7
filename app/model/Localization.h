// SPDX-License-Identifier: AGPL-3.0-or-later
// Localised texts of the application.
//
// Every user-visible text is a key of the id-based translation tables
// (app/resources/quorvenda_*.ts), looked up with qtTrId. Named arguments are
// sorted by name and substituted by position (%1, %2, ...): the argument named
// "count" is an integer, and also selects the plural form; every other argument
// is text. A key missing from the tables shows as itself.
#pragma once

#include "quorvenda/core/EngineError.h"
#include "quorvenda/watermark/ProtectionMode.h"
#include "quorvenda/watermark/WatermarkOptions.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <array>
#include <chrono>
#include <cstdint>

class QCoreApplication;

namespace quorvenda {

/// Marks a literal as a localisation key, so that the tables' coverage check finds it.
constexpr const char* trKey(const char* key) { return key; }

enum class Suggestion { rental, bank, job, admin };

namespace Suggestions {
inline constexpr std::array<Suggestion, 4> allCases = {Suggestion::rental, Suggestion::bank, Suggestion::job,
                                                       Suggestion::admin};
/// "rental", "bank", "job", "admin": also the suggestion's id.
const char* id(Suggestion suggestion);
} // namespace Suggestions

namespace Localization {
/// Interface languages that have a table.
inline const QStringList availableLanguages = {QStringLiteral("en"), QStringLiteral("fr")};

/// The first of the user's preferred languages that has a table ("fr-CA" finds "fr"); "fr" when none does.
QString preferredLanguage(const QStringList& uiLanguages, const QStringList& available = availableLanguages);

/// The language identifier with the system's region added when the identifier names none.
QLocale makeAppLocale(const QString& language, const QLocale& system);

/// Loads the table of a language from the embedded resources into the application
/// (replacing one installed before); false when there is no such table.
bool installTranslation(const QString& language);

/// The interface language of this process: the first of the system's UI languages that has
/// a table, English when none has.
QString interfaceLanguage();
} // namespace Localization

/// The application locale, computed once: the interface language with the user's region.
const QLocale& appLocale();
/// appLocale() as an ICU locale id ("fr_CA"), for the engine's date formatting.
std::string appLocaleID();

/// The localised, formatted text of a key. Without arguments the text is returned
/// as it stands, percent signs included.
QString localized(const char* key, const QVariantMap& arguments = {});
/// Substitutes %1...%99 (also written %L1) in one pass; other percent signs stay.
QString substitutePositional(const QString& format, const QStringList& values);

QString errorMessage(EngineError error);
/// Decimal number in appLocale with at most fractionDigits decimals (fewer when not needed).
QString numberText(double value, int fractionDigits);
/// "20 MB"-like text; "—" for a negative count.
QString byteSizeText(std::int64_t bytes);
QString listText(const QStringList& items);
/// The short localised date of a "year-month-day" text; the text itself when it is no valid day.
QString dateText(const QString& isoDay);
QString withDateText(const QString& text, std::chrono::system_clock::time_point date);

QString modeLabel(ProtectionMode mode);
QString modeHelp(ProtectionMode mode);
QString colorName(PresetColor::Name name);
QString suggestionLabel(Suggestion suggestion);
QString suggestionText(Suggestion suggestion);

} // namespace quorvenda
