// SPDX-License-Identifier: AGPL-3.0-or-later
#include "shell/QuorvendaApp.h"

#include "quorvenda/core/Version.h"
#include "model/Appearance.h"
#include "model/Localization.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QApplication>
#include <QIcon>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

namespace quorvenda {

namespace {
constexpr int settleInterval = 50;
constexpr int settleLimit = 60 * 1000 / settleInterval; // give up waiting after a minute
} // namespace

QuorvendaApp::Options QuorvendaApp::parse(const QStringList& arguments) {
  Options options;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    const bool hasValue = i + 1 < arguments.size();
    if (argument == QLatin1String("--screenshot") && hasValue) {
      options.screenshot = arguments[++i];
    } else if (argument == QLatin1String("--section") && hasValue) {
      options.section = arguments[++i];
      if (options.section != QLatin1String("watermark") && options.section != QLatin1String("verify"))
        options.error = QStringLiteral("--section takes watermark or verify");
    } else if (argument == QLatin1String("--size") && hasValue) {
      const QStringList parts = arguments[++i].split(u'x');
      const int w = parts.size() == 2 ? parts[0].toInt() : 0;
      const int h = parts.size() == 2 ? parts[1].toInt() : 0;
      if (w < 960 || h < 640)
        options.error = QStringLiteral("--size takes WIDTHxHEIGHT, at least 960x640");
      else
        options.size = QSize(w, h);
    } else if (argument == QLatin1String("--text") && hasValue) {
      options.text = arguments[++i];
    } else if (argument == QLatin1String("--color-scheme") && hasValue) {
      const QString scheme = arguments[++i];
      if (scheme != QLatin1String("light") && scheme != QLatin1String("dark"))
        options.error = QStringLiteral("--color-scheme takes light or dark");
      else
        options.dark = scheme == QLatin1String("dark");
    } else if (argument == QLatin1String("--process")) {
      options.process = true;
    } else if (argument == QLatin1String("--verify")) {
      options.section = QStringLiteral("verify");
    } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
      options.help = true;
    } else if (argument == QLatin1String("--version")) {
      options.version = true;
    } else if (argument.startsWith(QLatin1String("--"))) {
      const bool takesValue =
          QStringList{"--screenshot", "--section", "--size", "--text", "--color-scheme"}.contains(argument);
      options.error = takesValue ? QStringLiteral("%1 needs a value").arg(argument)
                                 : QStringLiteral("unknown option %1").arg(argument);
    } else {
      options.files << QUrl::fromLocalFile(QFileInfo(argument).absoluteFilePath());
    }
  }
  return options;
}

QString QuorvendaApp::usage() {
  return QStringLiteral(
      "Usage: quorvenda [FILE...]\n"
      "       quorvenda --verify [FILE]\n"
      "       quorvenda --screenshot OUT.png [--section watermark|verify] [--size WxH] [--text TEXT] [--process]\n"
      "                 [--color-scheme light|dark] [FILE...]\n"
      "\n"
      "Watermark documents before sending them, and verify marked documents.\n"
      "Files are added to the documents step; when Quorvenda is already running, to its window.\n"
      "\n"
      "  --verify            open the Verify section (with FILE, verify it)\n"
      "  --section SECTION   watermark (default) or verify\n"
      "  --screenshot FILE   render the window into a PNG once the work is done, then exit\n"
      "  --size WxH          window size of the screenshot, at least 960x640 (default 1180x780)\n"
      "  --text TEXT         the watermark text to start with\n"
      "  --process           with --screenshot: apply the watermark once the preview is ready\n"
      "  --color-scheme SCHEME\n"
      "                      light or dark, instead of the desktop's colour scheme\n"
      "  -h, --help          show this text\n"
      "  --version           show the version\n");
}

void QuorvendaApp::prepare(bool offscreen) {
  QQuickStyle::setStyle(QStringLiteral("Fusion"));
  if (offscreen)
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

void QuorvendaApp::applyLook() {
  // One body size for every control that does not choose its own (menus, dialogs, buttons).
  QFont font = QGuiApplication::font();
  font.setPixelSize(14);
  QGuiApplication::setFont(font);
  Appearance::instance()->followDesktop();
}

void QuorvendaApp::installLanguage() {
  Localization::installTranslation(Localization::interfaceLanguage());
}

QuorvendaApp::QuorvendaApp(AppModel* model, Options options, QObject* parent)
    : QObject(parent), model_(model), options_(std::move(options)) {
  model_->setParent(this);
  engine_.setInitialProperties({{QStringLiteral("model"), QVariant::fromValue(model_)},
                                {QStringLiteral("width"), options_.size.width()},
                                {QStringLiteral("height"), options_.size.height()}});
}

QuorvendaApp::~QuorvendaApp() = default;

bool QuorvendaApp::start() {
  if (options_.dark)
    Appearance::instance()->setDark(*options_.dark);
  engine_.load(QUrl(QStringLiteral("qrc:/Quorvenda/UI/Main.qml")));
  if (!window())
    return false;
  dialogs_.attach(model_, window());
  model_->setSection(options_.section == QLatin1String("verify") ? AppModel::Section::Verify
                                                                  : AppModel::Section::Watermark);
  if (options_.text)
    model_->settings()->setBaseText(*options_.text);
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

void QuorvendaApp::open(const SingleInstance::Request& request) {
  if (!request.section.isEmpty())
    model_->setSection(request.section == QLatin1String("verify") ? AppModel::Section::Verify
                                                                  : AppModel::Section::Watermark);
  if (!request.files.isEmpty()) {
    if (request.section == QLatin1String("verify"))
      model_->verification()->handleDrop(request.files);
    else
      model_->handleDrop(request.files);
  }
  QQuickWindow* shown = window();
  if (!shown)
    return;
  // Wayland lets a window take the focus only with the token of the launch that asked.
  if (!request.activationToken.isEmpty())
    qputenv("XDG_ACTIVATION_TOKEN", request.activationToken.toUtf8());
  shown->show();
  shown->raise();
  shown->requestActivate();
}

QQuickWindow* QuorvendaApp::window() const {
  const auto roots = engine_.rootObjects();
  return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
}

bool QuorvendaApp::isSettled() const {
  if (options_.section == QLatin1String("verify")) {
    const VerifyModel::Status status = model_->verification()->status();
    return options_.files.isEmpty() || status == VerifyModel::Status::Finished ||
           status == VerifyModel::Status::Failed;
  }
  if (model_->isImporting())
    return false;
  const QList<DocumentItem>& documents = model_->documents()->documents();
  for (const DocumentItem& document : documents)
    if (!document.pageCount && !document.error)
      return false;
  if (documents.isEmpty())
    return options_.files.isEmpty() || model_->rejected()->count() > 0;
  const bool previewed = !model_->isPreviewLoading() && (model_->hasPreviewImage() || model_->previewError());
  if (!options_.process || !previewed)
    return previewed;
  return model_->run()->phase() == Phase::Done;
}

QImage QuorvendaApp::grab() {
  QQuickWindow* shown = window();
  return shown ? shown->grabWindow() : QImage();
}

void QuorvendaApp::takeScreenshotWhenSettled() {
  if (options_.process && model_->run()->phase() == Phase::Editing && model_->canProcess() && !model_->isPreviewLoading() &&
      model_->hasPreviewImage())
    model_->process();
  if (!isSettled() && ++settledChecks_ < settleLimit) {
    QTimer::singleShot(settleInterval, this, &QuorvendaApp::takeScreenshotWhenSettled);
    return;
  }
  // One more turn of the event loop, so that the last change is laid out and drawn.
  QTimer::singleShot(settleInterval, this, [this] {
    // Opaque and at the strongest compression: screenshots end up in documentation.
    const QImage image = grab().convertToFormat(QImage::Format_RGB32);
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
    std::fprintf(stderr, "quorvenda: %s\n%s", qPrintable(options.error), qPrintable(QuorvendaApp::usage()));
    return 2;
  }
  if (options.help) {
    std::fputs(qPrintable(QuorvendaApp::usage()), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("quorvenda %s\n", kitVersionString);
    return 0;
  }
  // A screenshot needs no screen.
  if (options.screenshot && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QuorvendaApp::prepare(qgetenv("QT_QPA_PLATFORM") == "offscreen");

  // A QApplication, for the widget file dialogs where the desktop offers none of its own.
  QApplication app(argc, argv);
  QGuiApplication::setApplicationName(QString::fromLatin1(QuorvendaApp::appName));
  QGuiApplication::setApplicationDisplayName(QString::fromLatin1(QuorvendaApp::appName));
  QGuiApplication::setDesktopFileName(QStringLiteral("org.quorvenda.Quorvenda"));
  QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/quorvenda/icons/quorvenda.svg")));
  QuorvendaApp::installLanguage();
  QuorvendaApp::applyLook();

  // One window per user: a running Quorvenda takes the request. Screenshots are
  // batch renders and always run on their own.
  std::unique_ptr<SingleInstance> instance;
  if (!options.screenshot) {
    instance = std::make_unique<SingleInstance>(QDBusConnection::sessionBus());
    if (instance->claim() == SingleInstance::Claim::taken) {
      const QString error = SingleInstance::forward(
          QDBusConnection::sessionBus(),
          {options.section == QLatin1String("verify") ? options.section : QString(), options.files,
           qEnvironmentVariable("XDG_ACTIVATION_TOKEN", qEnvironmentVariable("DESKTOP_STARTUP_ID"))});
      if (error.isEmpty())
        return 0;
      std::fprintf(stderr, "quorvenda: the running window did not answer: %s\n", qPrintable(error));
      return 1;
    }
  }

  QuorvendaApp shell(makeModel(nullptr), std::move(options));
  const bool screenshot = shell.isScreenshot();
  if (!shell.start())
    return 1;
  if (instance)
    QObject::connect(instance.get(), &SingleInstance::requested, &shell, &QuorvendaApp::open);
  if (screenshot)
    QObject::connect(&shell, &QuorvendaApp::screenshotFinished, &app, [](bool ok) { QCoreApplication::exit(ok ? 0 : 1); });
  return app.exec();
}

} // namespace quorvenda
