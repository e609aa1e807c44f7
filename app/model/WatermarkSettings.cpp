// SPDX-License-Identifier: AGPL-3.0-or-later
#include "model/WatermarkSettings.h"

#include "model/Localization.h"

#include <QRandomGenerator>

namespace quorvenda {

// Holds the watermark settings and tells listeners when one changes. Each setter stores a value
// only if it differs from the current one, then emits the field's own signal, outputsChanged()
// unless it was the seed, and finally changed(). issueSettings() copies the fields into the form
// the issuing service takes. watermarkText() and options() build on a fresh copy and the clock at
// every call, so no derived result is kept here.
WatermarkSettings::WatermarkSettings(QObject* parent)
    : QObject(parent), colorHex_(QString::fromUtf8(WatermarkOptions::defaultColorHex)),
      seed_(QRandomGenerator::system()->generate()) {}

// The comparison uses the cut text, not the typed one. With a full text stored, one more character
// typed at the end is cut off again, so only the field is told and the outputs stay as they are.
void WatermarkSettings::setBaseText(const QString& text) {
  const QString cut = QString::fromStdString(Issuing::cutText(text.toStdString()));
  if (cut == baseText_) {
    // The text was cut back to what is stored: tell the field, which still shows the longer text.
    if (cut != text)
      emit baseTextChanged();
    return;
  }
  baseText_ = cut;
  emit baseTextChanged();
  // Signals go out after the text is stored, so a slot that calls watermarkText() already gets the
  // new one.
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
// The doubles are compared exactly, so even the smallest difference counts as a change.
void WatermarkSettings::setOpacityPercent(double value) { QV_SETTING(opacityPercent_, opacityPercentChanged, true) }
void WatermarkSettings::setSize(WatermarkSize value) { QV_SETTING(size_, sizeChanged, true) }
void WatermarkSettings::setDensity(WatermarkDensity value) { QV_SETTING(density_, densityChanged, true) }
// The seed changes no result that has been made.
void WatermarkSettings::setSeed(quint32 value) { QV_SETTING(seed_, seedChanged, false) }
#undef QV_SETTING

// Going through setSeed() announces seedChanged() and changed() but not outputsChanged(). Should
// the generator return the current seed, nothing is emitted.
void WatermarkSettings::reseed() { setSeed(QRandomGenerator::system()->generate()); }

// A value outside the range is dropped without a signal and the old mode stays. The cast is valid
// because Mode takes its numbers from ProtectionMode; the range test also needs the first and last
// enumerators to remain the lowest and highest.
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

IssueSettings WatermarkSettings::issueSettings() const {
  IssueSettings s;
  s.text = baseText_.toStdString();
  s.addDate = addDate_;
  s.mode = mode_;
  s.invisibleMark = invisibleMark_;
  s.colorHex = colorHex_.toStdString();
  s.opacityPercent = opacityPercent_;
  s.size = size_;
  s.density = density_;
  s.seed = seed_;
  // Locale and phrase are looked up at each call instead of being stored with the settings.
  s.dateLocale = appLocaleID();
  s.datePhrase = localized("watermark.withDate").toStdString();
  return s;
}

// The clock is read at each call, so the text belongs to that moment; a clock given to setClock()
// makes it repeatable.
QString WatermarkSettings::watermarkText() const {
  return QString::fromStdString(Issuing::watermarkText(issueSettings(), clock_()));
}

WatermarkOptions WatermarkSettings::options() const { return Issuing::options(issueSettings(), clock_()); }

} // namespace quorvenda
