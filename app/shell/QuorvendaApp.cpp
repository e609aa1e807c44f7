// SPDX-License-Identifier: AGPL-3.0-or-later
#include "shell/QuorvendaApp.h"

#include "model/Localization.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QPalette>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

namespace quorvenda {

namespace {
// Turns the command line into Options, builds the window around an AppModel and runs the event
// loop, either for a user or to write one PNG. runQuorvenda sets the order: parse and prepare run
// before the QGuiApplication exists, language and look follow it, then the shell is built and
// started. start() loads the QML first and passes the options to the model afterwards. In
// screenshot mode a single-shot timer re-arms itself until isSettled() holds or the checks run
// out, and screenshotFinished carries the result to the exit code.
const QColor accentColor = QColor::fromRgbF(0.05f, 0.46f, 0.47f, 1.0f);
constexpr int settleInterval = 50;
// Gives 60000 / 50 = 1200 checks. Only the timer delays are counted, so slow event handling
// stretches the real wait.
constexpr int settleLimit = 60 * 1000 / settleInterval; // give up waiting after a minute
} // namespace

// An error does not stop the loop, and a later one replaces an earlier one. Callers must look at
// error before using the other fields.
QuorvendaApp::Options QuorvendaApp::parse(const QStringList& arguments) {
  Options options;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    // False for the last argument, so an option that lacks its value falls through to the "--"
    // branch, which reports it.
    const bool hasValue = i + 1 < arguments.size();
    if (argument == QLatin1String("--screenshot") && hasValue) {
      options.screenshot = arguments[++i];
    } else if (argument == QLatin1String("--section") && hasValue) {
      options.section = arguments[++i];
      if (options.section != QLatin1String("watermark") && options.section != QLatin1String("verify"))
        options.error = QStringLiteral("--section takes watermark or verify");
    } else if (argument == QLatin1String("--size") && hasValue) {
      const QStringList parts = arguments[++i].split(u'x');
      // Anything but two numbers yields 0 and fails the minimum below: "1200x800" gives 1200 and
      // 800, while "1200" gives 0 and 0.
      const int w = parts.size() == 2 ? parts[0].toInt() : 0;
      const int h = parts.size() == 2 ? parts[1].toInt() : 0;
      if (w < 960 || h < 640)
        options.error = QStringLiteral("--size takes WIDTHxHEIGHT, at least 960x640");
      else
        options.size = QSize(w, h);
    } else if (argument == QLatin1String("--text") && hasValue) {
      options.text = arguments[++i];
    } else if (argument == QLatin1String("--process")) {
      options.process = true;
    } else if (argument.startsWith(QLatin1String("--"))) {
      // One of these four names gets here only when nothing followed it.
      const bool takesValue = QStringList{"--screenshot", "--section", "--size", "--text"}.contains(argument);
      options.error = takesValue ? QStringLiteral("%1 needs a value").arg(argument)
                                 : QStringLiteral("unknown option %1").arg(argument);
    } else {
      // Relative names are resolved against the current directory; whether the file exists is not
      // checked here.
      options.files << QUrl::fromLocalFile(QFileInfo(argument).absoluteFilePath());
    }
  }
  return options;
}

void QuorvendaApp::prepare(bool offscreen) {
  // Both settings must precede the first QML window: the style is fixed once the controls are
  // loaded, the graphics API once a scene graph is set up.
  QQuickStyle::setStyle(QStringLiteral("Fusion"));
  if (offscreen)
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

void QuorvendaApp::applyLook() {
  // One body size for every control that does not choose its own (menus, dialogs, buttons).
  QFont font = QGuiApplication::font();
  font.setPixelSize(14);
  QGuiApplication::setFont(font);
  QPalette palette = QGuiApplication::palette();
  palette.setColor(QPalette::Highlight, accentColor);
  QGuiApplication::setPalette(palette);
}

void QuorvendaApp::installLanguage() {
  Localization::installTranslation(Localization::interfaceLanguage());
}

QuorvendaApp::QuorvendaApp(AppModel* model, Options options, QObject* parent)
    : QObject(parent), model_(model), options_(std::move(options)) {
  // As a child, the model is deleted by the QObject base destructor, which runs after the member
  // engine_ is gone, so the QML never outlives the model it binds to.
  model_->setParent(this);
  // Must be set before start() calls load(), because initial properties apply to the root object
  // while it is being created.
  engine_.setInitialProperties({{QStringLiteral("model"), QVariant::fromValue(model_)},
                                {QStringLiteral("width"), options_.size.width()},
                                {QStringLiteral("height"), options_.size.height()}});
}

QuorvendaApp::~QuorvendaApp() = default;

bool QuorvendaApp::start() {
  engine_.load(QUrl(QStringLiteral("qrc:/Quorvenda/UI/Main.qml")));
  // load() returns nothing, so a missing root object, or a root that is not a window, is the sign
  // of failure.
  if (!window())
    return false;
  model_->setSectionName(options_.section);
  if (options_.text)
    model_->setBaseText(*options_.text);
  if (!options_.files.isEmpty()) {
    if (options_.section == QLatin1String("verify"))
      model_->verification()->handleDrop(options_.files);
    else
      model_->handleDrop(options_.files);
  }
  if (options_.screenshot)
    QTimer::singleShot(settleInterval, this, &QuorvendaApp::takeScreenshotWhenSettled);
  return true;
}

QQuickWindow* QuorvendaApp::window() const {
  const auto roots = engine_.rootObjects();
  return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
}

// In the verify section only the verification state counts. Otherwise the checks follow the work
// in order: import, page counts, preview, then the optional run.
bool QuorvendaApp::isSettled() const {
  if (options_.section == QLatin1String("verify")) {
    const QString state = model_->verification()->stateName();
    return options_.files.isEmpty() || state == QLatin1String("finished") || state == QLatin1String("failed");
  }
  if (model_->isImporting())
    return false;
  // A document is still being read while it has neither a page count nor an error.
  for (const DocumentItem& document : model_->documents())
    if (!document.pageCount && !document.error)
      return false;
  // With no documents, the work is over if no files were given or if some were rejected; otherwise
  // their import has yet to show.
  if (model_->documents().isEmpty())
    return options_.files.isEmpty() || !model_->rejected().isEmpty();
  // A preview that failed counts as finished too, or the wait would last until the limit.
  const bool previewed = !model_->isPreviewLoading() && (model_->hasPreviewImage() || model_->previewError());
  if (!options_.process || !previewed)
    return previewed;
  return model_->phase() == Phase::done;
}

QImage QuorvendaApp::grab() {
  QQuickWindow* shown = window();
  return shown ? shown->grabWindow() : QImage();
}

void QuorvendaApp::takeScreenshotWhenSettled() {
  // The phase test keeps later ticks from starting a second run once the model has left editing.
  if (options_.process && model_->phase() == Phase::editing && model_->canProcess() && !model_->isPreviewLoading() &&
      model_->hasPreviewImage())
    model_->process();
  // At the limit the picture is taken anyway, showing whatever state the window has reached.
  if (!isSettled() && ++settledChecks_ < settleLimit) {
    QTimer::singleShot(settleInterval, this, &QuorvendaApp::takeScreenshotWhenSettled);
    return;
  }
  // One more turn of the event loop, so that the last change is laid out and drawn.
  QTimer::singleShot(settleInterval, this, [this] {
    // Opaque and at the strongest compression: screenshots end up in documentation.
    const QImage image = grab().convertToFormat(QImage::Format_RGB32);
    // Without a window grab() returns a null image, which stays null through the conversion and is
    // reported as a failed write.
    const bool ok = !image.isNull() && image.save(*options_.screenshot, "PNG", 0);
    if (!ok)
      std::fprintf(stderr, "quorvenda: could not write %s\n", qPrintable(*options_.screenshot));
    emit screenshotFinished(ok);
  });
}

int runQuorvenda(int argc, char** argv, AppModel* (*makeModel)(QObject* parent)) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i)
    arguments << QString::fromLocal8Bit(argv[i]);
  QuorvendaApp::Options options = QuorvendaApp::parse(arguments);
  if (!options.error.isEmpty()) {
    std::fprintf(stderr,
                 "quorvenda: %s\nusage: quorvenda [FILE...]\n"
                 "       quorvenda --screenshot OUT.png [--section watermark|verify] [--size WxH] [--text TEXT] [--process] [FILE...]\n",
                 qPrintable(options.error));
    // 2 means bad arguments; 1 is used for a window that did not load or a PNG that was not
    // written.
    return 2;
  }
  // A screenshot needs no screen.
  if (options.screenshot && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // Reads the variable back, so an offscreen platform chosen by the user gets the software
  // renderer as well. It is set before the QGuiApplication is constructed, which is when the
  // platform plugin is picked.
  QuorvendaApp::prepare(qgetenv("QT_QPA_PLATFORM") == "offscreen");

  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QString::fromLatin1(QuorvendaApp::appName));
  QGuiApplication::setApplicationDisplayName(QString::fromLatin1(QuorvendaApp::appName));
  QGuiApplication::setDesktopFileName(QStringLiteral("quorvenda"));
  QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/quorvenda/icons/quorvenda.svg")));
  QuorvendaApp::installLanguage();
  QuorvendaApp::applyLook();

  // The options are moved away here, so later questions go to the shell. Declared after app, the
  // shell is also destroyed before it.
  QuorvendaApp shell(makeModel(nullptr), std::move(options));
  const bool screenshot = shell.isScreenshot();
  if (!shell.start())
    return 1;
  // start() has only armed a timer, so the signal cannot come before exec() runs, when exit()
  // would have no effect.
  if (screenshot)
    QObject::connect(&shell, &QuorvendaApp::screenshotFinished, &app, [](bool ok) { QCoreApplication::exit(ok ? 0 : 1); });
  return app.exec();
}

} // namespace quorvenda
