// SPDX-License-Identifier: AGPL-3.0-or-later
#include "model/WatermarkSettings.h"

#include "quorvenda/mark/InvisibleMark.h"
#include "model/Localization.h"
#include "quorvenda/watermark/WatermarkText.h"

#include <QRandomGenerator>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace quorvenda {

WatermarkSettings::WatermarkSettings(QObject* parent)
    : QObject(parent), colorHex_(QString::fromUtf8(WatermarkOptions::defaultColorHex)),
      seed_(QRandomGenerator::system()->generate()) {}

void WatermarkSettings::setBaseText(const QString& text) {
  QString cut = text;
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (graphemes.toNextBoundary() >= 0) {
    if (++count == WatermarkText::maxLength) {
      cut = text.left(graphemes.position());
      break;
    }
  }
  if (cut == baseText_) {
    // The text was cut back to what is stored: tell the field, which still shows the longer text.
    if (cut != text)
      emit baseTextChanged();
    return;
  }
  baseText_ = cut;
  emit baseTextChanged();
  emit outputsChanged();
  emit changed();
}

// Stores the value and notifies; an equal value notifies nobody.
#define QV_SETTING(field, signal, affectsOutputs)                                                                  \
  if (value == field)                                                                                              \
    return;                                                                                                        \
  field = value;                                                                                                   \
  emit signal();                                                                                                   \
  if (affectsOutputs)                                                                                              \
    emit outputsChanged();                                                                                         \
  emit changed();

void WatermarkSettings::setAddDate(bool value) { QV_SETTING(addDate_, addDateChanged, true) }
void WatermarkSettings::setMode(ProtectionMode value) { QV_SETTING(mode_, modeChanged, true) }
void WatermarkSettings::setInvisibleMark(bool value) { QV_SETTING(invisibleMark_, invisibleMarkChanged, true) }
void WatermarkSettings::setColorHex(const QString& value) { QV_SETTING(colorHex_, colorHexChanged, true) }
void WatermarkSettings::setOpacityPercent(double value) { QV_SETTING(opacityPercent_, opacityPercentChanged, true) }
void WatermarkSettings::setSize(WatermarkSize value) { QV_SETTING(size_, sizeChanged, true) }
void WatermarkSettings::setDensity(WatermarkDensity value) { QV_SETTING(density_, densityChanged, true) }
// The seed changes no result that has been made.
void WatermarkSettings::setSeed(quint32 value) { QV_SETTING(seed_, seedChanged, false) }
#undef QV_SETTING

void WatermarkSettings::reseed() { setSeed(QRandomGenerator::system()->generate()); }

void WatermarkSettings::setModeValue(Mode mode) {
  if (mode >= Reinforced && mode <= Invisible)
    setMode(static_cast<ProtectionMode>(mode));
}
void WatermarkSettings::setSizeValue(Size size) {
  if (size >= Small && size <= Large)
    setSize(static_cast<WatermarkSize>(size));
}
void WatermarkSettings::setDensityValue(Density density) {
  if (density >= Loose && density <= Tight)
    setDensity(static_cast<WatermarkDensity>(density));
}

namespace {
WatermarkText::DateJoiner dateJoiner() {
  return [](const std::string& text, const std::string& date) {
    return localized("watermark.withDate",
                     {{QStringLiteral("date"), QString::fromStdString(date)},
                      {QStringLiteral("text"), QString::fromStdString(text)}})
        .toStdString();
  };
}

std::string buildText(const QString& base, bool addDate, std::chrono::system_clock::time_point now) {
  return WatermarkText::build(base.toStdString(), addDate, now, appLocaleID(), dateJoiner());
}
} // namespace

QString WatermarkSettings::watermarkText() const {
  return QString::fromStdString(buildText(baseText_, addDate_, std::chrono::system_clock::now()));
}

WatermarkOptions WatermarkSettings::options() const {
  const auto now = std::chrono::system_clock::now();
  WatermarkOptions o;
  o.text = buildText(baseText_, addDate_, now);
  o.seed = seed_;
  o.colorHex = colorHex_.toStdString();
  o.opacity = !(opacityPercent_ >= 10) ? 0.1 : std::min(opacityPercent_, 80.0) / 100;
  o.fontScale = WatermarkSizes::fontScale(size_);
  o.angle = -30.0;
  o.spacing = WatermarkDensities::spacing(density_);
  o.mode = mode_;
  o.invisibleMark = invisibleMark_;
  o.issuedOn = InvisibleMark::isoDate(now, "");
  return o;
}

} // namespace quorvenda
