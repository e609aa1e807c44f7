// SPDX-License-Identifier: AGPL-3.0-or-later
#include "model/L10n.h"

#include "quorvenda/core/FileRules.h"
#include "model/Localization.h"
#include "quorvenda/watermark/WatermarkLayout.h"
#include "quorvenda/watermark/WatermarkOptions.h"
#include "quorvenda/roads/Issuing.h"
#include "quorvenda/watermark/WatermarkText.h"

#include <QDate>
#include <QDateTime>
#include <QKeySequence>
#include <QMimeDatabase>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <span>

namespace quorvenda {

namespace {
// Gives QML its texts, option lists, colours and file-dialog filters by converting between Qt
// types and those of the engine. Most calls pass straight on to the shared localisation functions
// or to the engine's own rules, so the interface shows the same limits and labels as C++ uses.
// Enumerators cross to QML as plain integers and come back through modeOf, which accepts only
// known values. The part with logic of its own is baseTextOverflow, which finds what an edit
// inserted and how much of it the engine's cut would keep.
QString raw(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }

// value: the enumerator QML compares; key: its raw name, for object names.
template <class E> QVariantMap option(E value, std::string_view key, const QString& label) {
  return {{QStringLiteral("value"), static_cast<int>(value)},
          {QStringLiteral("key"), raw(key)},
          {QStringLiteral("label"), label}};
}

const char* sizeKey(WatermarkSize size) {
  switch (size) {
  case WatermarkSize::small: return trKey("size.small");
  case WatermarkSize::medium: return trKey("size.medium");
  case WatermarkSize::large: return trKey("size.large");
  }
  // Reached only by a value outside the enumerators; it then reads as medium.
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

// QML can pass any integer, so the value is matched against the known modes instead of being cast;
// an unknown one becomes reinforced.
ProtectionMode modeOf(int mode) {
  for (ProtectionMode known : ProtectionModes::allCases)
    if (static_cast<int>(known) == mode)
      return known;
  return ProtectionMode::reinforced;
}
} // namespace

QString L10n::localized(const QString& key, const QVariantMap& arguments) const {
  // Held in a variable so that the pointer from constData stays valid throughout the call.
  const QByteArray id = key.toUtf8();
  return quorvenda::localized(id.constData(), arguments);
}

QString L10n::byteSizeText(qint64 bytes) const { return quorvenda::byteSizeText(bytes); }
QString L10n::numberText(double value, int fractionDigits) const { return quorvenda::numberText(value, fractionDigits); }
QString L10n::listText(const QStringList& items) const { return quorvenda::listText(items); }
QString L10n::dateText(const QString& isoDay) const { return quorvenda::dateText(isoDay); }

QString L10n::withDateOnDay(const QString& text, const QString& isoDay) const {
  const QDate date = QDate::fromString(isoDay, Qt::ISODate);
  // An unreadable day falls back to today. Noon keeps the instant well away from midnight, so a
  // clock change of an hour cannot move it to another day.
  const QDateTime noon(date.isValid() ? date : QDate::currentDate(), QTime(12, 0), Qt::LocalTime);
  return withDateText(text, std::chrono::system_clock::time_point(std::chrono::milliseconds(noon.toMSecsSinceEpoch())));
}

QString L10n::modeLabel(int mode) const { return quorvenda::modeLabel(modeOf(mode)); }
QString L10n::modeHelp(int mode) const { return quorvenda::modeHelp(modeOf(mode)); }

int L10n::characterCount(const QString& text) const {
  // The service's count, so the counter agrees with the cut whatever Qt's own tables say.
  return static_cast<int>(Issuing::characterCount(text.toStdString()));
}

// Works in three steps: find the inserted range by comparing both texts from the end and then from
// the start, test whether the whole edit survives the cut, and if not, search for the longest part
// of the insertion that does. All positions are UTF-16 units of edited, as QString counts them.
QVariantMap L10n::baseTextOverflow(const QString& previous, const QString& edited, int cursor) const {
  // The inserted part lies between what both texts share at the start and at the end; of two
  // equally good readings (one more "x" typed among x's), the one that ends at the caret.
  const qsizetype size = edited.size();
  const qsizetype shared = std::min(size, previous.size());
  // The caret comes from outside, so it is brought into the text before it limits the suffix.
  const qsizetype caret = std::clamp<qsizetype>(cursor, 0, size);
  qsizetype suffix = 0;
  // The suffix may not reach back past the caret. With "axxb" edited to "axxxb" and the caret at
  // 4, it stops at 1 although 3 units match; the prefix then takes 3, and the insertion is the
  // single x from 3 to 4.
  while (suffix < shared && suffix < size - caret &&
         edited[size - 1 - suffix] == previous[previous.size() - 1 - suffix])
    ++suffix;
  qsizetype prefix = 0;
  // Stopping at shared - suffix keeps the two shared parts from overlapping in either text, so
  // prefix never passes end.
  while (prefix < shared - suffix && edited[prefix] == previous[prefix])
    ++prefix;
  const qsizetype end = size - suffix;
  // Builds the edited text with only the first length units of the insertion and asks whether the
  // engine's cut would leave it unchanged.
  const auto kept = [&](qsizetype length) {
    const std::string text = (edited.left(prefix + length) + edited.mid(end)).toStdString();
    return Issuing::cutText(text) == text;
  };
  const auto overflow = [](qsizetype start, qsizetype stop) {
    return QVariantMap{{QStringLiteral("start"), static_cast<int>(start)},
                       {QStringLiteral("end"), static_cast<int>(stop)}};
  };
  if (kept(end - prefix))
    return overflow(end, end);
  // Whole characters of the insertion, as many as the cut keeps: the longest fitting prefix.
  QList<qsizetype> bounds{0};
  // Stepping by grapheme keeps an accent or a joined emoji from being split between the kept and
  // the removed part.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, edited.mid(prefix, end - prefix));
  for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
    bounds << at;
  // The search needs fitting to be monotonic: once a length is too long, longer ones are too. With
  // five one-unit characters and room for three, the middles 2 and 3 fit and 4 does not, so low
  // ends at 3 and the last two are reported. If not even one character fits, low stays 0 and the
  // whole insertion is reported.
  qsizetype low = 0, high = bounds.size() - 1; // bounds[low] fits, bounds[high] does not
  while (high - low > 1) {
    const qsizetype middle = (low + high) / 2;
    (kept(bounds[middle]) ? low : high) = middle;
  }
  return overflow(prefix + bounds[low], end);
}

QColor L10n::colorOfHex(const QString& hex) const {
  const auto rgb = WatermarkLayout::rgbFromHex(hex.toStdString());
  if (!rgb)
    return QColor(Qt::black);
  return QColor::fromRgbF(static_cast<float>(rgb->r), static_cast<float>(rgb->g), static_cast<float>(rgb->b));
}

QString L10n::hexOfColor(const QColor& color) const {
  // The colour may be held in another model such as HSV; toRgb converts it before the channels are
  // read. An invalid colour becomes black, as in colorOfHex.
  const QColor srgb = color.isValid() ? color.toRgb() : QColor(Qt::black);
  return QString::fromStdString(WatermarkLayout::hex(srgb.redF(), srgb.greenF(), srgb.blueF()));
}

QVariantList L10n::modes() {
  QVariantList list;
  for (ProtectionMode mode : ProtectionModes::allCases)
    list << option(mode, ProtectionModes::rawValue(mode), quorvenda::modeLabel(mode));
  return list;
}

QVariantList L10n::sizes() {
  QVariantList list;
  for (WatermarkSize size : WatermarkSizes::allCases)
    list << option(size, WatermarkSizes::rawValue(size), quorvenda::localized(sizeKey(size)));
  return list;
}

QVariantList L10n::densities() {
  QVariantList list;
  for (WatermarkDensity density : WatermarkDensities::allCases)
    list << option(density, WatermarkDensities::rawValue(density), quorvenda::localized(densityKey(density)));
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

namespace {
using Names = std::span<const std::string_view>;

// The globs the system knows for the types, and the extensions the engine recognises; both
// cases, since the dialogs match names case-sensitively. One filter, named by the key.
QString nameFilter(const char* key, std::initializer_list<Names> typeLists,
                   std::initializer_list<Names> extensionLists) {
  // Collected in lower case and without repeats, so a pattern known both to the MIME database and
  // to the engine is listed once.
  QStringList globs;
  const QMimeDatabase mimes;
  for (Names types : typeLists)
    for (std::string_view type : types)
      for (const QString& glob : mimes.mimeTypeForName(raw(type)).globPatterns())
        if (!globs.contains(glob.toLower()))
          globs << glob.toLower();
  // These cover the extensions for which the system's MIME database supplies no pattern.
  for (Names extensions : extensionLists)
    for (std::string_view extension : extensions)
      if (const QString glob = QStringLiteral("*.") + raw(extension); !globs.contains(glob))
        globs << glob;
  // Each pattern goes in twice, "*.pdf" as "*.pdf *.PDF".
  QStringList patterns;
  for (const QString& glob : std::as_const(globs))
    patterns << glob << glob.toUpper();
  // Both values go in with one arg call, so a percent sign in the translated label is not taken
  // for a placeholder.
  return QStringLiteral("%1 (%2)").arg(quorvenda::localized(key), patterns.join(u' '));
}
} // namespace

QStringList L10n::acceptedNameFilters() {
  return {nameFilter(trKey("formats"), {FileRules::acceptedTypes}, {FileRules::acceptedExtensions})};
}

QStringList L10n::verifyNameFilters() {
  return {nameFilter(trKey("verify.formats"), {FileRules::acceptedTypes, FileRules::verifyOnlyTypes},
                     {FileRules::acceptedExtensions, FileRules::verifyOnlyExtensions})};
}

QString L10n::shortcutText(const QVariant& shortcut) const {
  QKeySequence sequence;
  switch (shortcut.typeId()) {
  case QMetaType::Int:
  case QMetaType::UInt:
    // A standard key can have several bindings or none on a platform; value(0) takes the first, or
    // an empty sequence that gives an empty text.
    sequence = QKeySequence::keyBindings(static_cast<QKeySequence::StandardKey>(shortcut.toInt())).value(0);
    break;
  case QMetaType::QKeySequence:
    sequence = shortcut.value<QKeySequence>();
    break;
  default:
    // Read in the portable form, which does not depend on the interface language, and written
    // below in the native one.
    sequence = QKeySequence(shortcut.toString(), QKeySequence::PortableText);
    break;
  }
  return sequence.toString(QKeySequence::NativeText);
}

int L10n::maxFiles() { return FileRules::maxFiles; }
int L10n::maxTextLength() { return static_cast<int>(Issuing::maxCharacters); }
QString L10n::maxFileSizeText() { return quorvenda::byteSizeText(FileRules::maxFileSize); }

} // namespace quorvenda
