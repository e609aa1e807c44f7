// SPDX-License-Identifier: AGPL-3.0-or-later
// QuorvendaApp: the application shell. It chooses the interface language, sets the
// look (Fusion with the accent colour, light or dark as the desktop is), makes the one
// window from Main.qml around the one AppModel, gives it the platform's file dialogs,
// hands it the files of the command line as if they were dropped, and, for
// --screenshot, renders the window offscreen once the work is done.
#pragma once

#include "model/AppModel.h"
#include "shell/SingleInstance.h"
#include "shell/FileDialogs.h"

#include <QQmlApplicationEngine>
#include <QSize>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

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
    bool help = false;    ///< --help: print the usage and exit
    bool version = false; ///< --version: print the version and exit
    std::optional<bool> dark; ///< --color-scheme light|dark, instead of the desktop's
    QString error; ///< set when the arguments could not be read
  };

  static constexpr const char* appName = "Quorvenda";

  /// Reads "--screenshot OUT.png [--section watermark|verify] [--size WxH] [--text TEXT] [--process] [FILE...]",
  /// "--verify" (the same as "--section verify"), "--color-scheme light|dark", "--help" and "--version".
  static Options parse(const QStringList& arguments);
  /// The text of --help.
  static QString usage();
  /// Before the QApplication exists: the style, and the software renderer offscreen.
  static void prepare(bool offscreen);
  /// Once the QApplication exists: the body font size, and the light or dark palette of the desktop.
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
  FileDialogs& dialogs() { return dialogs_; }

  /// A request of another process (or of the desktop): the section, its files, then the
  /// window to the front.
  void open(const SingleInstance::Request& request);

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
  FileDialogs dialogs_;
  int settledChecks_ = 0;
};

/// The whole program: arguments, shell, event loop. The model factory lets a
/// development build run the same shell on another engine.
int runQuorvenda(int argc, char** argv, AppModel* (*makeModel)(QObject* parent));

} // namespace quorvenda
