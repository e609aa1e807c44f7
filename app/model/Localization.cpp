// SPDX-License-Identifier: AGPL-3.0-or-later
#include "model/Localization.h"

#include "quorvenda/core/FileRules.h"
#include "quorvenda/watermark/WatermarkText.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTranslator>

#include <climits>
#include <memory>
#include <mutex>

namespace quorvenda {

// Turns keys, numbers, sizes, lists, dates and enum values into text for the interface. The
// system's UI languages choose a language that has a table, and appLocale joins it with the
// system's region and keeps the result for the process. Most texts pass through localized, which
// looks the key up with qtTrId and hands the argument values to substitutePositional; numbers,
// lists and dates are formatted with appLocale. installTranslation loads the table qtTrId reads,
// so until it succeeds the keys show as themselves.
const char* Suggestions::id(Suggestion suggestion) {
  switch (suggestion) {
  case Suggestion::rental: return "rental";
  case Suggestion::bank: return "bank";
  case Suggestion::job: return "job";
  case Suggestion::admin: return "admin";
  }
  return "rental";
}

namespace Localization {

// Walks the user's languages in their order of preference, so the order of available does not
// matter. Its entries must be bare lower-case codes, since that is the form compared: "fr-CA" and
// "FR_ca" both become "fr".
QString preferredLanguage(const QStringList& uiLanguages, const QStringList& available) {
  for (const QString& ui : uiLanguages) {
    const QString language = ui.section(QRegularExpression(QStringLiteral("[-_]")), 0, 0).toLower();
    if (available.contains(language))
      return language;
  }
  return QStringLiteral("fr");
}

namespace {
// A subtag after the language of two letters or three digits is a region ("fr-CA", "es_419").
bool namesRegion(const QString& identifier) {
  const QStringList tags = identifier.split(QRegularExpression(QStringLiteral("[-_.@]")));
  // Starts at 1 because the first tag is the language, itself often two letters. "zh-Hans" names
  // no region, as its four-letter tag is a script.
  for (qsizetype i = 1; i < tags.size(); ++i) {
    const QString& tag = tags[i];
    const bool letters = tag.size() == 2 && tag[0].isLetter() && tag[1].isLetter();
    const bool digits = tag.size() == 3 && tag[0].isDigit() && tag[1].isDigit() && tag[2].isDigit();
    if (letters || digits)
      return true;
  }
  return false;
}
} // namespace

// A region in the identifier wins over the system's. Otherwise "fr" on a Swiss German system gives
// French with the territory Switzerland, so numbers and dates follow the user's region while the
// language stays that of the interface.
QLocale makeAppLocale(const QString& language, const QLocale& system) {
  const QLocale base(language);
  if (namesRegion(language) || system.territory() == QLocale::AnyTerritory)
    return base;
  return QLocale(base.language(), base.script(), system.territory());
}

bool installTranslation(const QString& language) {
  // The mutex guards installed, which owns the translator now in use: the application keeps just a
  // pointer to it, so it has to outlive its installation.
  static std::mutex mutex;
  static std::unique_ptr<QTranslator> installed;
  std::lock_guard lock(mutex);
  // Loads into a new translator first, so that a language without a table leaves the installed one
  // in place.
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QStringLiteral(":/i18n/quorvenda_%1.qm").arg(language)))
    return false;
  if (installed)
    QCoreApplication::removeTranslator(installed.get());
  // The old translator was taken out above and is destroyed by the assignment below, when the
  // application no longer refers to it.
  QCoreApplication::installTranslator(translator.get());
  installed = std::move(translator);
  return true;
}

QString interfaceLanguage() {
  // English when the user's languages name no table of ours.
  QStringList languages = QLocale::system().uiLanguages();
  // Added last, so it is reached after the user's own languages have failed. As "en" has a table,
  // the "fr" fallback of preferredLanguage does not come into play here.
  languages << QStringLiteral("en");
  return preferredLanguage(languages);
}

} // namespace Localization

const QLocale& appLocale() {
  // Computed on the first call and kept, so a later change of the system's settings has no effect
  // on it.
  static const QLocale locale = Localization::makeAppLocale(Localization::interfaceLanguage(), QLocale::system());
  return locale;
}

std::string appLocaleID() { return appLocale().name().toStdString(); }

// Copies the format once from left to right and never rescans inserted values, so a file name
// containing "%2" comes out unchanged.
QString substitutePositional(const QString& format, const QStringList& values) {
  QString out;
  out.reserve(format.size());
  const qsizetype n = format.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = format[i];
    if (c == u'%') {
      qsizetype j = i + 1;
      if (j < n && format[j] == u'L')
        ++j;
      int number = 0;
      qsizetype digits = 0;
      // Reads at most two digits: with twelve or more values, "%123" is value 12 followed by a
      // literal "3".
      while (j < n && digits < 2 && format[j].isDigit()) {
        number = number * 10 + format[j].digitValue();
        ++j;
        ++digits;
      }
      // Position 0 or one beyond the values is no placeholder. With two values, "%12" fails here,
      // its percent sign is copied below and the loop then copies "1" and "2" as ordinary
      // characters.
      if (digits > 0 && number >= 1 && number <= values.size()) {
        out += values[number - 1];
        // Steps to the last character of the placeholder; the loop's own increment moves past it.
        i = j - 1;
        continue;
      }
    }
    out += c;
  }
  return out;
}

namespace {
bool isInteger(const QVariant& value) {
  switch (value.typeId()) {
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Long:
  case QMetaType::ULong:
  case QMetaType::Short:
  case QMetaType::UShort:
    return true;
  default:
    return false;
  }
}

// Values of other types go through their text: "12" counts as 12, while "3.5" or "many" does not
// parse and counts as 0.
long long countValue(const QVariant& value) {
  if (isInteger(value))
    return value.toLongLong();
  bool ok = false;
  const long long parsed = value.toString().toLongLong(&ok, 10);
  return ok ? parsed : 0;
}
} // namespace

QString localized(const char* key, const QVariantMap& arguments) {
  if (arguments.isEmpty())
    return qtTrId(key);
  // QVariantMap keeps its keys sorted, which is the order of positions.
  QStringList values;
  // -1 is what qtTrId takes for a text without a plural form, and stays when no argument is named
  // "count".
  int n = -1;
  for (auto it = arguments.cbegin(); it != arguments.cend(); ++it) {
    if (it.key() == QLatin1String("count")) {
      const long long count = countValue(it.value());
      // qtTrId takes an int, so a larger count is clamped for the choice of plural; the text below
      // still shows the full number.
      n = static_cast<int>(std::clamp<long long>(count, INT_MIN + 1, INT_MAX));
      values << QString::number(count);
    } else {
      values << it.value().toString();
    }
  }
  return substitutePositional(qtTrId(key, n), values);
}

// The cases have no default, which lets the compiler warn about an enumerator left out. The return
// after the switch serves a value outside the enumeration.
QString errorMessage(EngineError error) {
  switch (error) {
  case EngineError::unreadable: return localized("error.unreadable");
  case EngineError::passwordProtected: return localized("error.passwordProtected");
  case EngineError::unsupported:
    return localized("error.unsupported", {{QStringLiteral("formats"), localized("mac.formats")}});
  case EngineError::outputFailed: return localized("error.outputFailed");
  case EngineError::empty: return localized("error.empty");
  case EngineError::tooLarge:
    return localized("error.tooLarge", {{QStringLiteral("size"), byteSizeText(FileRules::maxFileSize)}});
  }
  return localized("error.unreadable");
}

QString numberText(double value, int fractionDigits) {
  const int digits = std::max(fractionDigits, 0);
  QString text = appLocale().toString(value, 'f', digits);
  const QString point = appLocale().decimalPoint();
  // Zeros are removed only after a decimal point, so 20 stays "20". With one digit, 2.0 is
  // formatted as "2.0", loses its zero, then the bare point, and becomes "2"; 2.5 is untouched.
  if (digits > 0 && !point.isEmpty() && text.contains(point)) {
    while (text.endsWith(u'0'))
      text.chop(1);
    if (text.endsWith(point))
      text.chop(point.size());
  }
  if (text.isEmpty())
    return QString::number(value);
  return text;
}

// sizeParts picks the unit and the value in it. Megabytes keep up to one decimal, smaller units
// are shown whole.
QString byteSizeText(std::int64_t bytes) {
  const auto parts = FileRules::sizeParts(bytes);
  if (!parts)
    return QStringLiteral("\u2014");
  switch (parts->unit) {
  case FileRules::SizeUnit::bytes:
    return localized("size.bytes", {{QStringLiteral("size"), numberText(parts->value, 0)}});
  case FileRules::SizeUnit::kilobytes:
    return localized("size.kilobytes", {{QStringLiteral("size"), numberText(parts->value, 0)}});
  case FileRules::SizeUnit::megabytes:
    return localized("size.megabytes", {{QStringLiteral("size"), numberText(parts->value, 1)}});
  }
  return QStringLiteral("\u2014");
}

QString listText(const QStringList& items) {
  const QString text = appLocale().createSeparatedList(items);
  // Falls back to a plain comma list when the locale yields no text for a list that has items.
  if (text.isEmpty() && !items.isEmpty())
    return items.join(QStringLiteral(", "));
  return text;
}

QString dateText(const QString& isoDay) {
  QList<int> numbers;
  for (const QString& piece : isoDay.split(u'-', Qt::SkipEmptyParts)) {
    bool ok = false;
    const int value = piece.toInt(&ok, 10);
    if (ok)
      numbers << value;
  }
  // "2024-03" leaves two numbers and comes back as it was. "2023-02-30" has three, but fails the
  // validity test below.
  if (numbers.size() != 3)
    return isoDay;
  const QDate date(numbers[0], numbers[1], numbers[2]);
  if (!date.isValid())
    return isoDay;
  // Noon keeps the day whatever the offset of the zone.
  const QDateTime noon(date, QTime(12, 0), Qt::LocalTime);
  const auto instant = std::chrono::system_clock::time_point(std::chrono::milliseconds(noon.toMSecsSinceEpoch()));
  return QString::fromStdString(WatermarkText::formatDate(instant, appLocaleID(), ""));
}

QString withDateText(const QString& text, std::chrono::system_clock::time_point date) {
  const QString formatted = QString::fromStdString(WatermarkText::formatDate(date, appLocaleID(), ""));
  // Arguments are placed by sorted name, so in the table %1 is the date and %2 the text. Renaming
  // one can swap them.
  return localized("watermark.withDate", {{QStringLiteral("date"), formatted}, {QStringLiteral("text"), text}});
}

namespace {
struct ModeKeys {
  ProtectionMode mode;
  const char* label;
  const char* help;
};
// A new mode needs a row here, or keysOf shows it with the texts of the first row.
constexpr ModeKeys modeKeys[] = {
    {ProtectionMode::reinforced, trKey("mode.reinforced.label"), trKey("mode.reinforced.help")},
    {ProtectionMode::legible, trKey("mode.legible.label"), trKey("mode.legible.help")},
    {ProtectionMode::invisible, trKey("mode.invisible.label"), trKey("mode.invisible.help")},
};

struct ColorKey {
  PresetColor::Name name;
  const char* key;
};
constexpr ColorKey colorKeys[] = {
    {PresetColor::Name::charcoal, trKey("color.charcoal")}, {PresetColor::Name::red, trKey("color.red")},
    {PresetColor::Name::blue, trKey("color.blue")},         {PresetColor::Name::green, trKey("color.green")},
    {PresetColor::Name::white, trKey("color.white")},
};

struct SuggestionKeys {
  Suggestion suggestion;
  const char* label;
  const char* text;
};
constexpr SuggestionKeys suggestionKeys[] = {
    {Suggestion::rental, trKey("suggestions.rental.label"), trKey("suggestions.rental.text")},
    {Suggestion::bank, trKey("suggestions.bank.label"), trKey("suggestions.bank.text")},
    {Suggestion::job, trKey("suggestions.job.label"), trKey("suggestions.job.text")},
    {Suggestion::admin, trKey("suggestions.admin.label"), trKey("suggestions.admin.text")},
};

const ModeKeys& keysOf(ProtectionMode mode) {
  for (const auto& k : modeKeys)
    if (k.mode == mode)
      return k;
  return modeKeys[0];
}
const SuggestionKeys& keysOf(Suggestion suggestion) {
  for (const auto& k : suggestionKeys)
    if (k.suggestion == suggestion)
      return k;
  return suggestionKeys[0];
}
} // namespace

QString modeLabel(ProtectionMode mode) { return localized(keysOf(mode).label); }
QString modeHelp(ProtectionMode mode) { return localized(keysOf(mode).help); }

QString colorName(PresetColor::Name name) {
  for (const auto& k : colorKeys)
    if (k.name == name)
      return localized(k.key);
  return localized(colorKeys[0].key);
}

QString suggestionLabel(Suggestion suggestion) { return localized(keysOf(suggestion).label); }
QString suggestionText(Suggestion suggestion) { return localized(keysOf(suggestion).text); }

} // namespace quorvenda
