// SPDX-License-Identifier: AGPL-3.0-or-later
#include "model/L10n.h"

#include "quorvenda/core/FileRules.h"
#include "model/Localization.h"
#include "quorvenda/watermark/WatermarkLayout.h"
#include "quorvenda/watermark/WatermarkOptions.h"
#include "quorvenda/watermark/WatermarkText.h"

#include <QDate>
#include <QDateTime>
#include <QMimeDatabase>
#include <QTextBoundaryFinder>

namespace quorvenda {

namespace {
QString raw(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }

QVariantMap option(const QString& value, const QString& label) {
  return {{QStringLiteral("value"), value}, {QStringLiteral("label"), label}};
}

const char* sizeKey(WatermarkSize size) {
  switch (size) {
  case WatermarkSize::small: return trKey("size.small");
  case WatermarkSize::medium: return trKey("size.medium");
  case WatermarkSize::large: return trKey("size.large");
  }
  return trKey("size.medium");
}

const char* densityKey(WatermarkDensity density) {
  switch (density) {
  case WatermarkDensity::loose: return trKey("density.loose");
  case WatermarkDensity::normal: return trKey("density.normal");
  case WatermarkDensity::tight: return trKey("density.tight");
  }
  return trKey("density.normal");
}

ProtectionMode modeOf(const QString& name) {
  return ProtectionModes::fromRaw(name.toStdString()).value_or(ProtectionMode::reinforced);
}
} // namespace

QString L10n::localized(const QString& key, const QVariantMap& arguments) const {
  const QByteArray id = key.toUtf8();
  return quorvenda::localized(id.constData(), arguments);
}

QString L10n::byteSizeText(qint64 bytes) const { return quorvenda::byteSizeText(bytes); }
QString L10n::numberText(double value, int fractionDigits) const { return quorvenda::numberText(value, fractionDigits); }
QString L10n::listText(const QStringList& items) const { return quorvenda::listText(items); }
QString L10n::dateText(const QString& isoDay) const { return quorvenda::dateText(isoDay); }

QString L10n::withDateOnDay(const QString& text, const QString& isoDay) const {
  const QDate date = QDate::fromString(isoDay, Qt::ISODate);
  const QDateTime noon(date.isValid() ? date : QDate::currentDate(), QTime(12, 0), Qt::LocalTime);
  return withDateText(text, std::chrono::system_clock::time_point(std::chrono::milliseconds(noon.toMSecsSinceEpoch())));
}

QString L10n::modeLabel(const QString& mode) const { return quorvenda::modeLabel(modeOf(mode)); }
QString L10n::modeHelp(const QString& mode) const { return quorvenda::modeHelp(modeOf(mode)); }

int L10n::characterCount(const QString& text) const {
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (graphemes.toNextBoundary() >= 0)
    ++count;
  return count;
}

QColor L10n::colorOfHex(const QString& hex) const {
  const auto rgb = WatermarkLayout::rgbFromHex(hex.toStdString());
  if (!rgb)
    return QColor(Qt::black);
  return QColor::fromRgbF(static_cast<float>(rgb->r), static_cast<float>(rgb->g), static_cast<float>(rgb->b));
}

QString L10n::hexOfColor(const QColor& color) const {
  const QColor srgb = color.isValid() ? color.toRgb() : QColor(Qt::black);
  return QString::fromStdString(WatermarkLayout::hex(srgb.redF(), srgb.greenF(), srgb.blueF()));
}

QVariantList L10n::modes() {
  QVariantList list;
  for (ProtectionMode mode : ProtectionModes::allCases)
    list << option(raw(ProtectionModes::rawValue(mode)), quorvenda::modeLabel(mode));
  return list;
}

QVariantList L10n::sizes() {
  QVariantList list;
  for (WatermarkSize size : WatermarkSizes::allCases)
    list << option(raw(WatermarkSizes::rawValue(size)), quorvenda::localized(sizeKey(size)));
  return list;
}

QVariantList L10n::densities() {
  QVariantList list;
  for (WatermarkDensity density : WatermarkDensities::allCases)
    list << option(raw(WatermarkDensities::rawValue(density)), quorvenda::localized(densityKey(density)));
  return list;
}

QVariantList L10n::presetColors() {
  QVariantList list;
  for (const PresetColor& preset : PresetColor::all)
    list << QVariantMap{{QStringLiteral("hex"), raw(preset.hex)}, {QStringLiteral("name"), colorName(preset.name)}};
  return list;
}

QVariantList L10n::suggestions() {
  QVariantList list;
  for (Suggestion suggestion : Suggestions::allCases)
    list << QVariantMap{{QStringLiteral("id"), QString::fromUtf8(Suggestions::id(suggestion))},
                        {QStringLiteral("label"), suggestionLabel(suggestion)},
                        {QStringLiteral("text"), suggestionText(suggestion)}};
  return list;
}

QStringList L10n::acceptedNameFilters() {
  // The globs the system knows for the accepted types, and the extensions the engine recognises;
  // both cases, since the dialogs match names case-sensitively.
  QStringList globs;
  const QMimeDatabase mimes;
  for (std::string_view type : FileRules::acceptedTypes)
    for (const QString& glob : mimes.mimeTypeForName(raw(type)).globPatterns())
      if (!globs.contains(glob.toLower()))
        globs << glob.toLower();
  for (std::string_view extension : FileRules::acceptedExtensions)
    if (const QString glob = QStringLiteral("*.") + raw(extension); !globs.contains(glob))
      globs << glob;
  QStringList patterns;
  for (const QString& glob : std::as_const(globs))
    patterns << glob << glob.toUpper();
  return {QStringLiteral("%1 (%2)").arg(quorvenda::localized("mac.formats"), patterns.join(u' '))};
}

int L10n::maxFiles() { return FileRules::maxFiles; }
int L10n::maxTextLength() { return WatermarkText::maxLength; }
QString L10n::maxFileSizeText() { return quorvenda::byteSizeText(FileRules::maxFileSize); }

} // namespace quorvenda
