// SPDX-License-Identifier: AGPL-3.0-or-later
// WatermarkSettings: the watermark the user has set up (text, date, mode, mark,
// colour, seed, opacity, size, density). The issuing service turns them, with the
// interface language's date locale and phrase, into the engine's options, and cuts
// the text as it is set; so the app and the command line issue alike. Nothing of
// it outlives the session: the history file is the application's only lasting
// state. Written on the main thread only.
#pragma once

#include "quorvenda/roads/Issuing.h"
#include "quorvenda/watermark/WatermarkOptions.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

namespace quorvenda {

class WatermarkSettings : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Owned by the application model")
  Q_PROPERTY(QString baseText READ baseText WRITE setBaseText NOTIFY baseTextChanged)
  Q_PROPERTY(bool addDate READ addDate WRITE setAddDate NOTIFY addDateChanged)
  Q_PROPERTY(Mode mode READ modeValue WRITE setModeValue NOTIFY modeChanged)
  Q_PROPERTY(bool invisibleMark READ invisibleMark WRITE setInvisibleMark NOTIFY invisibleMarkChanged)
  Q_PROPERTY(QString colorHex READ colorHex WRITE setColorHex NOTIFY colorHexChanged)
  Q_PROPERTY(quint32 seed READ seed WRITE setSeed NOTIFY seedChanged)
  Q_PROPERTY(double opacityPercent READ opacityPercent WRITE setOpacityPercent NOTIFY opacityPercentChanged)
  Q_PROPERTY(Size size READ sizeValue WRITE setSizeValue NOTIFY sizeChanged)
  Q_PROPERTY(Density density READ densityValue WRITE setDensityValue NOTIFY densityChanged)
  /// The text as it will be drawn (with the date when asked for).
  Q_PROPERTY(QString watermarkText READ watermarkText NOTIFY outputsChanged)

public:
  // The engine's enumerations, in their order, as QML sees them.
  enum Mode {
    Reinforced = static_cast<int>(ProtectionMode::reinforced),
    Legible = static_cast<int>(ProtectionMode::legible),
    Invisible = static_cast<int>(ProtectionMode::invisible),
  };
  Q_ENUM(Mode)
  enum Size {
    Small = static_cast<int>(WatermarkSize::small),
    Medium = static_cast<int>(WatermarkSize::medium),
    Large = static_cast<int>(WatermarkSize::large),
  };
  Q_ENUM(Size)
  enum Density {
    Loose = static_cast<int>(WatermarkDensity::loose),
    Normal = static_cast<int>(WatermarkDensity::normal),
    Tight = static_cast<int>(WatermarkDensity::tight),
  };
  Q_ENUM(Density)

  explicit WatermarkSettings(QObject* parent = nullptr);

  QString baseText() const { return baseText_; }
  /// Keeps what the issuing service keeps of it (Issuing::cutText: 120 user-perceived characters).
  void setBaseText(const QString& text);
  bool addDate() const { return addDate_; }
  void setAddDate(bool value);
  ProtectionMode mode() const { return mode_; }
  void setMode(ProtectionMode mode);
  bool invisibleMark() const { return invisibleMark_; }
  void setInvisibleMark(bool value);
  QString colorHex() const { return colorHex_; }
  void setColorHex(const QString& hex);
  quint32 seed() const { return seed_; }
  void setSeed(quint32 seed);
  /// A new random seed (a new start).
  void reseed();
  double opacityPercent() const { return opacityPercent_; }
  void setOpacityPercent(double percent);
  WatermarkSize size() const { return size_; }
  void setSize(WatermarkSize size);
  WatermarkDensity density() const { return density_; }
  void setDensity(WatermarkDensity density);

  /// What the issuing service gets: these settings with the interface language's date locale and phrase.
  IssueSettings issueSettings() const;
  QString watermarkText() const;
  /// The engine's options of these settings now (the date is the clock's day).
  WatermarkOptions options() const;

  /// Seam for tests: where "now" comes from (the system clock unless set).
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  void setClock(Clock clock) { clock_ = std::move(clock); }

  Mode modeValue() const { return static_cast<Mode>(mode_); }
  void setModeValue(Mode mode);
  Size sizeValue() const { return static_cast<Size>(size_); }
  void setSizeValue(Size size);
  Density densityValue() const { return static_cast<Density>(density_); }
  void setDensityValue(Density density);

signals:
  void baseTextChanged();
  void addDateChanged();
  void modeChanged();
  void invisibleMarkChanged();
  void colorHexChanged();
  void seedChanged();
  void opacityPercentChanged();
  void sizeChanged();
  void densityChanged();
  /// A setting that the outputs depend on changed: every one but the seed.
  void outputsChanged();
  /// Any setting changed, the seed included.
  void changed();

private:
  QString baseText_;
  bool addDate_ = true;
  ProtectionMode mode_ = ProtectionMode::reinforced;
  bool invisibleMark_ = true;
  QString colorHex_;
  quint32 seed_ = 0;
  double opacityPercent_ = 40.0;
  WatermarkSize size_ = WatermarkSize::medium;
  WatermarkDensity density_ = WatermarkDensity::normal;
  Clock clock_ = [] { return std::chrono::system_clock::now(); };
};

} // namespace quorvenda
