// SPDX-License-Identifier: AGPL-3.0-or-later
// QuorvendaApp: the application shell. It chooses the interface language, sets the
// look (Fusion with the accent colour), makes the one window from Main.qml around
// the one AppModel, hands it the files of the command line as if they were dropped,
// and, for --screenshot, renders the window offscreen once the work is done.
#pragma once

#include "model/AppModel.h"

#include <QQmlApplicationEngine>
#include <QSize>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

class QGuiApplication;
class QQuickWindow;

namespace quorvenda {

class QuorvendaApp : public QObject {
  Q_OBJECT

public:
  struct Options {
    std::optional<QString> screenshot; ///< output PNG
    QString section = QStringLiteral("watermark");
    QSize size{1180, 780};
    QList<QUrl> files;
    std::optional<QString> text; ///< --text: the watermark text to start with
    bool process = false; ///< --process: the watermark section runs once the preview is ready
    QString error; ///< set when the arguments could not be read
  };

  static constexpr const char* appName = "Quorvenda";

  /// Reads "--screenshot OUT.png [--section watermark|verify] [--size WxH] [--text TEXT] [--process] [FILE...]".
  static Options parse(const QStringList& arguments);
  /// Before the QGuiApplication exists: the style, and the software renderer offscreen.
  static void prepare(bool offscreen);
  /// Once the QGuiApplication exists: the body font size and the accent colour as highlight.
  static void applyLook();
  /// Installs the table of the interface language (French or English, English otherwise).
  static void installLanguage();

  /// The model is the one of the process; the shell takes it over.
  QuorvendaApp(AppModel* model, Options options, QObject* parent = nullptr);
  ~QuorvendaApp() override;

  /// Loads the window and starts the import; false when Main.qml failed to load.
  bool start();
  QQuickWindow* window() const;
  AppModel* model() const { return model_; }
  bool isScreenshot() const { return options_.screenshot.has_value(); }
  QQmlApplicationEngine& engine() { return engine_; }

  /// The window's content as an image, after the scene has been drawn.
  QImage grab();
  /// Whether the work a screenshot waits for is over.
  bool isSettled() const;

signals:
  /// --screenshot only: the PNG is written (ok) or could not be (!ok).
  void screenshotFinished(bool ok);

private:
  void takeScreenshotWhenSettled();

  AppModel* model_;
  Options options_;
  QQmlApplicationEngine engine_;
  int settledChecks_ = 0;
};

/// The whole program: arguments, shell, event loop. The model factory lets a
/// development build run the same shell on another engine.
int runQuorvenda(int argc, char** argv, AppModel* (*makeModel)(QObject* parent));

} // namespace quorvenda
