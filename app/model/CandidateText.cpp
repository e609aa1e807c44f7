// SPDX-License-Identifier: AGPL-3.0-or-later
#include "model/CandidateText.h"

#include "model/Localization.h"
#include "quorvenda/mark/InvisibleMark.h"
#include "quorvenda/watermark/WatermarkText.h"

#include <QDate>
#include <QDateTime>
#include <QTranslator>

#include <map>
#include <memory>

namespace quorvenda::CandidateText {

namespace {
struct DateForm {
  std::string locale; ///< ICU id of the app locale in that language
  QString joiner;     ///< that language's "watermark.withDate" (%1 date, %2 text)
};

// The app locale of each interface language (its language with the user's region, as the app
// makes it), and the language alone; each with the joining text of that language's table.
const std::vector<DateForm>& dateForms() {
  static const std::vector<DateForm> forms = [] {
    std::vector<DateForm> out;
    for (const QString& language : Localization::availableLanguages) {
      QTranslator table;
      if (!table.load(QStringLiteral(":/i18n/quorvenda_%1.qm").arg(language)))
        continue;
      const QString joiner = table.translate(nullptr, "watermark.withDate");
      if (joiner.isEmpty())
        continue;
      for (const QLocale& locale : {Localization::makeAppLocale(language, QLocale::system()), QLocale(language)}) {
        const std::string id = locale.name().toStdString();
        bool seen = false;
        for (const DateForm& form : out)
          seen = seen || (form.locale == id && form.joiner == joiner);
        if (!seen)
          out.push_back({id, joiner});
      }
    }
    return out;
  }();
  return forms;
}

std::optional<std::chrono::system_clock::time_point> noonOf(const QString& isoDay) {
  const QDate date = QDate::fromString(isoDay, Qt::ISODate);
  if (!date.isValid())
    return std::nullopt;
  // Noon keeps the day whatever the offset of the zone, as when the app wrote it.
  const QDateTime noon(date, QTime(12, 0), Qt::LocalTime);
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(noon.toMSecsSinceEpoch()));
}

QString withDate(const QString& text, std::chrono::system_clock::time_point day, const DateForm& form) {
  const auto joiner = [&form](const std::string& base, const std::string& date) {
    return substitutePositional(form.joiner, {QString::fromStdString(date), QString::fromStdString(base)})
        .toStdString();
  };
  return QString::fromStdString(WatermarkText::build(text.toStdString(), true, day, form.locale, joiner));
}
} // namespace

std::vector<Candidate> candidates(const QString& typed, const QString& isoDay) {
  std::vector<Candidate> out;
  if (InvisibleMark::normalize(typed.toStdString()).empty())
    return out;
  const auto add = [&out](Form form, const QString& text) {
    const std::string normal = InvisibleMark::normalize(text.toStdString());
    for (const Candidate& c : out)
      if (InvisibleMark::normalize(c.text.toStdString()) == normal)
        return;
    out.push_back({form, text});
  };
  const QString dashed = QString(typed).replace(QStringLiteral(" - "), QStringLiteral(" \u2013 "));
  add(Form::asTyped, typed);
  add(Form::enDash, dashed);
  // Only the last one read as the dash before the date: the hyphens before it
  // may be the text's own.
  if (const qsizetype last = typed.lastIndexOf(QStringLiteral(" - ")); last >= 0)
    add(Form::enDash, QString(typed).replace(last, 3, QStringLiteral(" \u2013 ")));
  if (const auto day = noonOf(isoDay)) {
    for (const DateForm& form : dateForms())
      add(Form::withDate, withDate(typed, *day, form));
    for (const DateForm& form : dateForms())
      add(Form::enDashWithDate, withDate(dashed, *day, form));
  }
  return out;
}

std::optional<Candidate> firstMatch(const QString& typed, const QString& isoDay, std::uint32_t textHash28) {
  for (const Candidate& candidate : candidates(typed, isoDay))
    if (InvisibleMark::textHash28(candidate.text.toStdString()) == textHash28)
      return candidate;
  return std::nullopt;
}

QString formName(Form form) {
  switch (form) {
  case Form::asTyped: return QStringLiteral("asTyped");
  case Form::enDash: return QStringLiteral("enDash");
  case Form::withDate: return QStringLiteral("withDate");
  case Form::enDashWithDate: return QStringLiteral("enDashWithDate");
  }
  return QStringLiteral("asTyped");
}

} // namespace quorvenda::CandidateText
