// SPDX-License-Identifier: AGPL-3.0-or-later
// L10n: the localisation helpers and the fixed option lists, as seen from QML.
// The views format every text through it, so that QML and C++ share one rule for
// named arguments, plurals, numbers, sizes and dates.
#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace quorvenda {

class L10n : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  /// {value, key, label} per protection mode, size and density, in their order: value is the
  /// enumerator of WatermarkSettings, key its raw name.
  Q_PROPERTY(QVariantList modes READ modes CONSTANT)
  Q_PROPERTY(QVariantList sizes READ sizes CONSTANT)
  Q_PROPERTY(QVariantList densities READ densities CONSTANT)
  /// {hex, name} per preset colour.
  Q_PROPERTY(QVariantList presetColors READ presetColors CONSTANT)
  /// {id, label, text} per suggestion.
  Q_PROPERTY(QVariantList suggestions READ suggestions CONSTANT)
  /// File-dialog name filters of the accepted types.
  Q_PROPERTY(QStringList acceptedNameFilters READ acceptedNameFilters CONSTANT)
  Q_PROPERTY(int maxFiles READ maxFiles CONSTANT)
  Q_PROPERTY(int maxTextLength READ maxTextLength CONSTANT)
  Q_PROPERTY(QString maxFileSizeText READ maxFileSizeText CONSTANT)

public:
  using QObject::QObject;

  Q_INVOKABLE QString localized(const QString& key, const QVariantMap& arguments = {}) const;
  Q_INVOKABLE QString byteSizeText(qint64 bytes) const;
  Q_INVOKABLE QString numberText(double value, int fractionDigits = 0) const;
  Q_INVOKABLE QString listText(const QStringList& items) const;
  Q_INVOKABLE QString dateText(const QString& isoDay) const;
  /// "watermark.withDate" of the text and the day (year-month-day) at noon.
  Q_INVOKABLE QString withDateOnDay(const QString& text, const QString& isoDay) const;
  /// Of a WatermarkSettings.Mode value.
  Q_INVOKABLE QString modeLabel(int mode) const;
  Q_INVOKABLE QString modeHelp(int mode) const;
  /// User-perceived characters.
  Q_INVOKABLE int characterCount(const QString& text) const;
  /// What an edit of the base text (previous to edited, caret after what it put in) brings in
  /// beyond what the cut keeps: {start, end} in edited, the end of the inserted part that the
  /// text has no room for; start equals end when all of it stays.
  Q_INVOKABLE QVariantMap baseTextOverflow(const QString& previous, const QString& edited, int cursor) const;
  /// The colour of a hex text; black when it cannot be read.
  Q_INVOKABLE QColor colorOfHex(const QString& hex) const;
  /// "#rrggbb" of a colour converted to sRGB.
  Q_INVOKABLE QString hexOfColor(const QColor& color) const;
  /// An action's shortcut as the desktop writes it ("Ctrl+O"): a StandardKey, or a key sequence
  /// text; empty for none.
  Q_INVOKABLE QString shortcutText(const QVariant& shortcut) const;

  static QVariantList modes();
  static QVariantList sizes();
  static QVariantList densities();
  static QVariantList presetColors();
  static QVariantList suggestions();
  static QStringList acceptedNameFilters();
  /// The same of what verify reads: the accepted types, WebP and AVIF.
  static QStringList verifyNameFilters();
  static int maxFiles();
  static int maxTextLength();
  static QString maxFileSizeText();
};

} // namespace quorvenda
