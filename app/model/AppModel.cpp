// SPDX-License-Identifier: AGPL-3.0-or-later
#include "model/AppModel.h"

#include "model/AssignIfChanged.h"

#include "quorvenda/core/EngineError.h"
#include "quorvenda/core/FileRules.h"
#include "quorvenda/mark/InvisibleMark.h"
#include "model/Localization.h"
#include "model/MainThread.h"
#include "model/Reveal.h"
#include "quorvenda/watermark/WatermarkText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTextBoundaryFinder>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quorvenda {

struct AppModel::Run {
  std::stop_source stop;
  QList<DocumentItem> docs;
  WatermarkOptions opts;
  qsizetype index = 0;
};

struct AppModel::PreviewRun {
  std::stop_source stop;
};

QImage imageOf(const Bitmap& bitmap) {
  if (bitmap.isEmpty())
    return {};
  auto* kept = new Bitmap(bitmap);
  const QImage::Format format = bitmap.alphaKind() == AlphaKind::opaque ? QImage::Format_RGB32
                                                                        : QImage::Format_ARGB32_Premultiplied;
  return QImage(
      kept->data(), kept->width(), kept->height(), kept->stride(), format,
      [](void* info) { delete static_cast<Bitmap*>(info); }, kept);
}

AppModel::AppModel(EngineServices engine, RegistryStore store, QObject* parent)
    : QObject(parent), engine_(std::move(engine)), self_(this),
      colorHex_(QString::fromUtf8(WatermarkOptions::defaultColorHex)),
      seed_(QRandomGenerator::system()->generate()), renderer_(std::make_unique<PreviewRenderer>(engine_)),
      progressToken_(QUuid::createUuid()), exists_(OutputNaming::occupied), revealer_(revealInFileManager) {
  verification_ = new VerifyModel(engine_, std::move(store), this);
}

AppModel::~AppModel() {
  cancelPreview();
  if (run_)
    run_->stop.request_stop();
}

// ----- plain setters: an equal value notifies nobody -----

void AppModel::setSection(AppSection section) {
  if (!assignIfChanged(section_, section))
    return;
  emit sectionChanged();
}

void AppModel::setImporterPresented(bool presented) {
  if (!assignIfChanged(isImporterPresented_, presented))
    return;
  emit isImporterPresentedChanged();
}

void AppModel::setDocuments(QList<DocumentItem> documents) {
  if (!assignIfChanged(documents_, std::move(documents)))
    return;
  emit documentsChanged();
  emit selectedDocumentChanged();
  emit inputsChanged();
  announcePreviewKey();
}

void AppModel::setRejected(QList<RejectedFile> rejected) {
  if (!assignIfChanged(rejected_, std::move(rejected)))
    return;
  emit rejectedChanged();
}

void AppModel::setSelectedID(std::optional<QUuid> id) {
  if (!assignIfChanged(selectedID_, id))
    return;
  emit selectedIDChanged();
  emit selectedDocumentChanged();
  announcePreviewKey();
}

void AppModel::setIsImporting(bool value) {
  if (!assignIfChanged(isImporting_, value))
    return;
  emit isImportingChanged();
}

void AppModel::setPreviewImage(QImage image) {
  if (image.isNull() && previewImage_.isNull())
    return;
  previewImage_ = std::move(image);
  emit previewImageChanged();
}

void AppModel::setPreviewError(std::optional<QString> error) {
  if (!assignIfChanged(previewError_, std::move(error)))
    return;
  emit previewErrorChanged();
}

void AppModel::setIsPreviewLoading(bool value) {
  if (!assignIfChanged(isPreviewLoading_, value))
    return;
  emit isPreviewLoadingChanged();
}

void AppModel::setPhase(Phase phase) {
  if (!assignIfChanged(phase_, phase))
    return;
  emit phaseChanged();
  emit inputsChanged();
}

void AppModel::setProgressLabel(const QString& label) {
  if (!assignIfChanged(progressLabel_, label))
    return;
  emit progressLabelChanged();
}

void AppModel::setProgressFraction(double fraction) {
  if (!assignIfChanged(progressFraction_, fraction))
    return;
  emit progressFractionChanged();
}

void AppModel::setResults(QList<ResultItem> results) {
  if (!assignIfChanged(results_, std::move(results)))
    return;
  emit resultsChanged();
}

void AppModel::setSaveError(std::optional<QString> error) {
  if (!assignIfChanged(saveError_, std::move(error)))
    return;
  emit saveErrorChanged();
}

void AppModel::setHistoryError(std::optional<QString> error) {
  if (!assignIfChanged(historyError_, std::move(error)))
    return;
  emit historyErrorChanged();
}

void AppModel::announcePreviewKey() {
  PreviewKey key = previewKey();
  if (announcedPreviewKey_ && *announcedPreviewKey_ == key)
    return;
  announcedPreviewKey_ = std::move(key);
  emit previewKeyChanged();
}

// ----- documents and import -----

bool AppModel::handleDrop(const QList<QUrl>& urls) {
  if (phase_ == Phase::processing)
    return false;
  QList<QUrl> files;
  for (const QUrl& url : urls)
    if (url.isLocalFile())
      files << url;
  if (files.isEmpty())
    return false;
  importFiles(files);
  return true;
}

void AppModel::importFiles(const QList<QUrl>& urls) {
  if (urls.isEmpty() || phase_ == Phase::processing)
    return;
  setIsImporting(true);
  const QPointer<AppModel> guard = self_;
  (void)QtConcurrent::run(QThreadPool::globalInstance(), [guard, urls] {
    QList<FileLoader::Outcome> outcomes = FileLoader::loadAll(urls);
    postToMain(guard, [guard, outcomes = std::move(outcomes)] { guard->applyImport(outcomes); });
  });
}

void AppModel::applyImport(const QList<FileLoader::Outcome>& outcomes) {
  setIsImporting(false);
  QList<RejectedFile> rejected;
  QList<DocumentItem> documents = documents_;
  QList<DocumentItem> added;
  for (const auto& outcome : outcomes) {
    if (const auto* refused = std::get_if<FileLoader::Rejected>(&outcome)) {
      rejected << RejectedFile{QUuid::createUuid(), refused->name, refused->message};
      continue;
    }
    const auto& loaded = std::get<FileLoader::Loaded>(outcome);
    if (documents.size() < FileRules::maxFiles) {
      DocumentItem item{QUuid::createUuid(), loaded.name, loaded.size, loaded.kind, loaded.data, {}, {}};
      documents << item;
      added << item;
    } else {
      rejected << RejectedFile{QUuid::createUuid(), loaded.name,
                               localized("mac.error.tooManyFiles", {{QStringLiteral("count"), FileRules::maxFiles}})};
    }
  }
  setRejected(std::move(rejected));
  if (added.isEmpty())
    return;
  setDocuments(std::move(documents));
  discardResultsIfDone();
  const DocumentItem* selected = selectedDocument();
  if (!selected || !selected->pageCount || selected->error)
    select(added.first());
  for (const DocumentItem& item : added)
    countPages(item);
}

void AppModel::countPages(const DocumentItem& document) {
  const QPointer<AppModel> guard = self_;
  const auto count = engine_.pageCount;
  (void)QtConcurrent::run(QThreadPool::globalInstance(), [guard, count, document] {
    std::optional<int> pages;
    QString error;
    try {
      pages = count(document.bytes(), document.kind);
    } catch (const EngineFailure& failure) {
      error = errorMessage(failure.error());
    } catch (...) {
      error = errorMessage(EngineError::unreadable);
    }
    postToMain(guard, [guard, id = document.id, pages, error] {
      QList<DocumentItem> documents = guard->documents_;
      for (DocumentItem& item : documents) {
        if (item.id != id)
          continue;
        if (pages)
          item.pageCount = *pages;
        else
          item.error = error;
        guard->setDocuments(std::move(documents));
        return;
      }
    });
  });
}

void AppModel::presentImporter() {
  if (section_ == AppSection::verify)
    verification_->setImporterPresented(true);
  else
    setImporterPresented(true);
}

void AppModel::select(const DocumentItem& document) {
  const QUuid id = document.id;
  if (selectedID_ == id)
    return;
  setSelectedID(id);
  if (pageIndex_ != 0)
    setPageIndex(0);
}

void AppModel::selectID(const QString& id) {
  const QUuid uuid(id);
  for (const DocumentItem& item : documents_)
    if (item.id == uuid) {
      select(item);
      return;
    }
}

void AppModel::removeDocument(const QUuid& documentID) {
  const QUuid id = documentID; // the argument may live in the list about to change
  if (phase_ == Phase::processing)
    return;
  qsizetype index = -1;
  for (qsizetype i = 0; i < documents_.size(); ++i)
    if (documents_[i].id == id)
      index = i;
  if (index < 0)
    return;
  QList<DocumentItem> documents = documents_;
  documents.removeAt(index);
  setDocuments(documents);
  discardResultsIfDone();
  renderer_->evict(id);
  if (selectedID_ == id) {
    std::optional<QUuid> next;
    if (index < documents_.size())
      next = documents_[index].id;
    else if (!documents_.isEmpty())
      next = documents_.last().id;
    setSelectedID(next);
    if (pageIndex_ != 0)
      setPageIndex(0);
  }
  if (documents_.isEmpty()) {
    setPreviewImage(QImage());
    setPreviewError(std::nullopt);
  }
}

void AppModel::removeDocumentID(const QString& id) { removeDocument(QUuid(id)); }

void AppModel::clearRejected() { setRejected({}); }

QList<DocumentItem> AppModel::readyDocuments() const {
  QList<DocumentItem> ready;
  for (const DocumentItem& item : documents_)
    if (item.isReady())
      ready << item;
  return ready;
}

const DocumentItem* AppModel::selectedDocument() const {
  if (!selectedID_)
    return nullptr;
  for (const DocumentItem& item : documents_)
    if (item.id == *selectedID_)
      return &item;
  return nullptr;
}

void AppModel::discardResultsIfDone() {
  if (phase_ != Phase::done)
    return;
  setResults({});
  setSaveError(std::nullopt);
  setHistoryError(std::nullopt);
  setPhase(Phase::editing);
}

// ----- settings -----

void AppModel::settingChanged() {
  discardResultsIfDone();
  emit inputsChanged();
  announcePreviewKey();
}

void AppModel::setBaseText(const QString& text) {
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
  settingChanged();
}

#define QV_SETTING(setter, field, signal)                                                                          \
  if (value == field)                                                                                              \
    return;                                                                                                        \
  field = value;                                                                                                   \
  emit signal();

void AppModel::setAddDate(bool value) {
  QV_SETTING(setAddDate, addDate_, addDateChanged)
  settingChanged();
}
void AppModel::setMode(ProtectionMode value) {
  QV_SETTING(setMode, mode_, modeChanged)
  settingChanged();
}
void AppModel::setInvisibleMark(bool value) {
  QV_SETTING(setInvisibleMark, invisibleMark_, invisibleMarkChanged)
  settingChanged();
}
void AppModel::setColorHex(const QString& value) {
  QV_SETTING(setColorHex, colorHex_, colorHexChanged)
  settingChanged();
}
void AppModel::setOpacityPercent(double value) {
  QV_SETTING(setOpacityPercent, opacityPercent_, opacityPercentChanged)
  settingChanged();
}
void AppModel::setSize(WatermarkSize value) {
  QV_SETTING(setSize, size_, sizeChanged)
  settingChanged();
}
void AppModel::setDensity(WatermarkDensity value) {
  QV_SETTING(setDensity, density_, densityChanged)
  settingChanged();
}
// The seed and the page change no result.
void AppModel::setSeed(quint32 value) {
  QV_SETTING(setSeed, seed_, seedChanged)
  announcePreviewKey();
}
void AppModel::setPageIndex(int value) {
  QV_SETTING(setPageIndex, pageIndex_, pageIndexChanged)
  announcePreviewKey();
}
#undef QV_SETTING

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

QString AppModel::watermarkText() const {
  return QString::fromStdString(buildText(baseText_, addDate_, std::chrono::system_clock::now()));
}

WatermarkOptions AppModel::options() const {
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

PreviewKey AppModel::previewKey() const {
  const DocumentItem* selected = selectedDocument();
  PreviewKey key;
  if (selected && selected->isReady())
    key.documentID = selected->id;
  key.pageIndex = pageIndex_;
  key.options = options();
  return key;
}

// ----- preview -----

void AppModel::cancelPreview() {
  if (previewRun_) {
    previewRun_->stop.request_stop();
    previewRun_.reset();
  }
}

void AppModel::refreshPreview(const PreviewKey& key) {
  cancelPreview();
  const bool debounce = lastPreviewKey_ && lastPreviewKey_->documentID == key.documentID &&
                        lastPreviewKey_->pageIndex == key.pageIndex;
  lastPreviewKey_ = key;

  const DocumentItem* document = nullptr;
  if (key.documentID)
    for (const DocumentItem& item : documents_)
      if (item.id == *key.documentID)
        document = &item;

  if (!document) {
    setPreviewImage(QImage());
    const DocumentItem* selected = selectedDocument();
    setPreviewError(selected ? selected->error : std::nullopt);
    setIsPreviewLoading(selected && !selected->error);
    return;
  }

  auto run = std::make_shared<PreviewRun>();
  previewRun_ = run;
  if (debounce) {
    // Settings only: the old image stays while waiting, and a newer request ends the wait.
    QTimer::singleShot(150, Qt::PreciseTimer, this, [this, run, document = *document, key] {
      if (!run->stop.stop_requested())
        startRender(run, document, key);
    });
  } else {
    setPreviewImage(QImage());
    startRender(run, *document, key);
  }
}

void AppModel::startRender(const std::shared_ptr<PreviewRun>& run, const DocumentItem& document,
                           const PreviewKey& key) {
  setIsPreviewLoading(true);
  renderer_->render(document, key.pageIndex, key.options, run->stop.get_token(), QPointer<QObject>(this),
                    [this, run](PreviewRenderer::Outcome outcome) {
                      if (run->stop.stop_requested())
                        return;
                      if (const auto* bitmap = std::get_if<Bitmap>(&outcome)) {
                        setPreviewImage(imageOf(*bitmap));
                        setPreviewError(std::nullopt);
                        setIsPreviewLoading(false);
                        return;
                      }
                      std::optional<QString> message;
                      try {
                        std::rethrow_exception(std::get<std::exception_ptr>(outcome));
                      } catch (const Cancelled&) {
                        return;
                      } catch (const EngineFailure& failure) {
                        message = errorMessage(failure.error());
                      } catch (...) {
                        message = errorMessage(EngineError::unreadable);
                      }
                      setPreviewImage(QImage());
                      setPreviewError(message);
                      setIsPreviewLoading(false);
                    });
}

void AppModel::movePage(int delta) {
  const DocumentItem* selected = selectedDocument();
  const int pages = selected && selected->pageCount ? *selected->pageCount : 1;
  const int last = std::max(pages - 1, 0);
  const int next = std::min(last, std::max(pageIndex_ + delta, 0));
  if (next != pageIndex_)
    setPageIndex(next);
}

// ----- processing -----

bool AppModel::canProcess() const {
  return phase_ != Phase::processing && !readyDocuments().isEmpty() && !watermarkText().isEmpty();
}

std::optional<QString> AppModel::processHint() const {
  if (phase_ == Phase::processing)
    return std::nullopt;
  if (readyDocuments().isEmpty())
    return localized("process.hint.noFile");
  if (watermarkText().isEmpty())
    return localized("process.hint.noText");
  return std::nullopt;
}

void AppModel::process() {
  if (!canProcess())
    return;
  auto run = std::make_shared<Run>();
  run->docs = readyDocuments();
  run->opts = options();
  setPhase(Phase::processing);
  setResults({});
  setSaveError(std::nullopt);
  setHistoryError(std::nullopt);
  setProgressFraction(0);
  run_ = run;
  processNext(run);
}

void AppModel::cancelProcessing() {
  if (run_)
    run_->stop.request_stop();
}

void AppModel::processNext(const std::shared_ptr<Run>& run) {
  if (run->stop.stop_requested() || run->index >= run->docs.size()) {
    finishRun(run);
    return;
  }
  const int index = static_cast<int>(run->index);
  const int total = static_cast<int>(run->docs.size());
  const DocumentItem document = run->docs[index];
  const bool isPDF = document.kind == DocumentKind::pdf;
  const QUuid token = QUuid::createUuid();
  progressToken_ = token;
  applyProgress(token, index, total, 0, std::max(document.pageCount.value_or(1), 1), isPDF);

  const QPointer<AppModel> guard = self_;
  const EngineServices engine = engine_;
  const WatermarkOptions opts = run->opts;
  const std::stop_token stop = run->stop.get_token();
  (void)QtConcurrent::run(QThreadPool::globalInstance(), [=] {
    const Progress report = [guard, token, index, total, isPDF](int done, int pages) {
      postToMain(guard, [=] { guard->applyProgress(token, index, total, done, pages, isPDF); });
    };
    std::shared_ptr<std::vector<std::uint8_t>> output;
    std::optional<EngineError> failure;
    try {
      const std::string name = document.name.toStdString();
      if (isPDF) {
        output = std::make_shared<std::vector<std::uint8_t>>(engine.watermarkPDF(document.bytes(), name, opts, report, stop));
      } else {
        report(0, 1);
        output = std::make_shared<std::vector<std::uint8_t>>(
            engine.watermarkImage(document.bytes(), document.kind, name, opts, stop));
        report(1, 1);
      }
    } catch (const EngineFailure& error) {
      failure = error.error();
    } catch (const Cancelled&) {
      // The run sees its stop request on the main thread and leaves the loop.
    } catch (...) {
      failure = EngineError::unreadable;
    }
    postToMain(guard, [=] { guard->finishDocument(run, document, output, failure); });
  });
}

void AppModel::finishDocument(const std::shared_ptr<Run>& run, const DocumentItem& document,
                              std::shared_ptr<std::vector<std::uint8_t>> output, std::optional<EngineError> failure) {
  if (run != run_)
    return; // superseded: a newer run owns every field
  if (run->stop.stop_requested()) {
    finishRun(run);
    return;
  }
  const QString suffix = localized("file.suffix");
  ResultItem result;
  result.id = QUuid::createUuid();
  result.sourceName = document.name;
  result.outputName = QString::fromStdString(
      OutputNaming::outputFileName(document.name.toStdString(), document.kind, suffix.toStdString()));
  result.outputType = DocumentKinds::outputType(document.kind);
  if (output)
    result.data = QByteArray(reinterpret_cast<const char*>(output->data()), static_cast<qsizetype>(output->size()));
  else
    result.error = errorMessage(failure.value_or(EngineError::unreadable));
  QList<ResultItem> results = results_;
  results << result;
  setResults(std::move(results));
  ++run->index;
  processNext(run);
}

void AppModel::finishRun(const std::shared_ptr<Run>& run) {
  if (run != run_)
    return;
  progressToken_ = QUuid::createUuid();
  if (run->stop.stop_requested()) {
    setPhase(Phase::editing);
    setResults({});
  } else {
    setProgressFraction(1);
    setPhase(Phase::done);
    std::vector<std::string> files;
    for (const ResultItem& result : results_)
      if (result.data)
        files.push_back(result.outputName.toStdString());
    recordHistory(run->opts, files);
  }
  run_.reset();
}

void AppModel::applyProgress(const QUuid& token, int index, int total, int done, int pages, bool isPDF) {
  if (token != progressToken_)
    return;
  const int p = std::max(pages, 1);
  const int page = std::min(done + 1, p);
  if (isPDF)
    setProgressLabel(localized("progress.filePage", {{QStringLiteral("current"), index + 1},
                                                     {QStringLiteral("total"), total},
                                                     {QStringLiteral("page"), page},
                                                     {QStringLiteral("pages"), p}}));
  else
    setProgressLabel(
        localized("progress.file", {{QStringLiteral("current"), index + 1}, {QStringLiteral("total"), total}}));
  setProgressFraction((static_cast<double>(std::min(done, p)) / p + index) / std::max(total, 1));
}

void AppModel::recordHistory(const WatermarkOptions& options, const std::vector<std::string>& files) {
  if (!options.addsInvisibleMark() || files.empty())
    return;
  const RegistryEntry entry(InvisibleMark::textHash28(options.text), options.text, options.issuedOn, options.mode,
                            files);
  bool failed = false;
  try {
    verification_->store().record(entry);
  } catch (...) {
    failed = true;
  }
  verification_->setHistory(verification_->store().load());
  if (failed)
    setHistoryError(localized("history.recordFailed"));
}

void AppModel::startOver() {
  if (run_)
    run_->stop.request_stop();
  setSeed(QRandomGenerator::system()->generate());
  setDocuments({});
  setRejected({});
  setResults({});
  setSelectedID(std::nullopt);
  if (pageIndex_ != 0)
    setPageIndex(0);
  setPreviewImage(QImage());
  setPreviewError(std::nullopt);
  setSaveError(std::nullopt);
  setHistoryError(std::nullopt);
  setPhase(Phase::editing);
  setProgressLabel(QString());
  setProgressFraction(0);
  renderer_->clear();
}

// ----- saving -----

namespace {
ResultItem* findResult(QList<ResultItem>& results, const QUuid& id) {
  for (ResultItem& result : results)
    if (result.id == id)
      return &result;
  return nullptr;
}

std::filesystem::path pathOf(const QString& localFile) { return QFile::encodeName(localFile).toStdString(); }

bool writeAll(int fd, const QByteArray& data) {
  const char* p = data.constData();
  qsizetype left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    p += n;
    left -= n;
  }
  return true;
}

// Creates the file exclusively under the first free name; a name taken between the
// check and the creation moves on to the next one, so no existing file is replaced.
std::optional<std::filesystem::path> writeNew(const std::filesystem::path& folder, const std::string& name,
                                              const QByteArray& data, const OutputNaming::ExistsFunction& exists) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::filesystem::path target = OutputNaming::uniqueURL(folder, name, exists);
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST || errno == EINTR)
        continue;
      return std::nullopt;
    }
    const bool written = writeAll(fd, data);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
      ::unlink(target.c_str()); // ours, and incomplete
      return std::nullopt;
    }
    return target;
  }
  return std::nullopt;
}
} // namespace

void AppModel::save(const QUuid& resultID) {
  QList<ResultItem> results = results_;
  const ResultItem* result = findResult(results, resultID);
  if (!result || !result->data)
    return;
  emit saveRequested(resultID.toString(QUuid::WithoutBraces), result->outputName, localized("mac.save.title"),
                     localized("mac.save.prompt"), QString::fromUtf8(OutputTypes::mimeType(result->outputType)));
}

void AppModel::save(const QString& resultID) { save(QUuid(resultID)); }

void AppModel::saveResult(const QString& resultID, const QUrl& location) { saveResult(QUuid(resultID), location); }

void AppModel::saveResult(const QUuid& resultID, const QUrl& location) {
  QList<ResultItem> results = results_;
  ResultItem* result = findResult(results, resultID);
  if (!result || !result->data || !location.isLocalFile())
    return;
  QSaveFile file(location.toLocalFile());
  const bool saved = file.open(QIODevice::WriteOnly) && file.write(*result->data) == result->data->size() &&
                     file.commit();
  if (!saved) {
    setSaveError(localized("mac.save.failed",
                           {{QStringLiteral("name"), location.fileName()}, {QStringLiteral("reason"), file.errorString()}}));
    return;
  }
  result->savedURL = location;
  setResults(std::move(results));
  setSaveError(std::nullopt);
}

void AppModel::saveAll() {
  emit saveAllRequested(localized("mac.saveAll.title"), localized("mac.saveAll.prompt"),
                        localized("mac.saveAll.message"));
}

void AppModel::saveAllTo(const QUrl& folder) {
  if (!folder.isLocalFile())
    return;
  const std::filesystem::path directory = pathOf(folder.toLocalFile());
  QList<ResultItem> results = results_;
  QStringList failed;
  for (ResultItem& result : results) {
    if (!result.data)
      continue;
    const auto target = writeNew(directory, result.outputName.toStdString(), *result.data, exists_);
    if (target)
      result.savedURL = QUrl::fromLocalFile(QFile::decodeName(target->c_str()));
    else
      failed << result.outputName;
  }
  setResults(std::move(results));
  setSaveError(failed.isEmpty() ? std::nullopt
                                : std::optional(localized("mac.saveAll.failed",
                                                          {{QStringLiteral("names"), failed.join(QStringLiteral(", "))}})));
}

bool AppModel::hasSavedResults() const {
  return std::any_of(results_.begin(), results_.end(), [](const ResultItem& r) { return r.savedURL.has_value(); });
}

void AppModel::showResultsInFinder() {
  QList<QUrl> urls;
  for (const ResultItem& result : results_)
    if (result.savedURL)
      urls << *result.savedURL;
  if (!urls.isEmpty() && revealer_)
    revealer_(urls);
}

void AppModel::revealResult(const QString& resultID) {
  const QUuid id(resultID);
  for (const ResultItem& result : results_)
    if (result.id == id && result.savedURL && revealer_)
      revealer_({*result.savedURL});
}

int AppModel::readyResultCount() const {
  return static_cast<int>(
      std::count_if(results_.begin(), results_.end(), [](const ResultItem& r) { return r.data.has_value(); }));
}

// ----- QML faces -----

QString AppModel::sectionName() const {
  return section_ == AppSection::verify ? QStringLiteral("verify") : QStringLiteral("watermark");
}

void AppModel::setSectionName(const QString& name) {
  if (name == QLatin1String("verify"))
    setSection(AppSection::verify);
  else if (name == QLatin1String("watermark"))
    setSection(AppSection::watermark);
}

QString AppModel::modeName() const { return QString::fromUtf8(ProtectionModes::rawValue(mode_)); }
void AppModel::setModeName(const QString& name) {
  if (const auto mode = ProtectionModes::fromRaw(name.toStdString()))
    setMode(*mode);
}
QString AppModel::sizeName() const { return QString::fromUtf8(WatermarkSizes::rawValue(size_)); }
void AppModel::setSizeName(const QString& name) {
  if (const auto size = WatermarkSizes::fromRaw(name.toStdString()))
    setSize(*size);
}
QString AppModel::densityName() const { return QString::fromUtf8(WatermarkDensities::rawValue(density_)); }
void AppModel::setDensityName(const QString& name) {
  if (const auto density = WatermarkDensities::fromRaw(name.toStdString()))
    setDensity(*density);
}

QString AppModel::phaseName() const {
  switch (phase_) {
  case Phase::editing: return QStringLiteral("editing");
  case Phase::processing: return QStringLiteral("processing");
  case Phase::done: return QStringLiteral("done");
  }
  return QStringLiteral("editing");
}

namespace {
QVariantMap documentMap(const DocumentItem& item, bool selected) {
  return QVariantMap{{QStringLiteral("id"), item.id.toString(QUuid::WithoutBraces)},
                        {QStringLiteral("name"), item.name},
                        {QStringLiteral("size"), static_cast<qlonglong>(item.size)},
                        {QStringLiteral("sizeText"), byteSizeText(item.size)},
                        {QStringLiteral("kind"), QString::fromUtf8(DocumentKinds::rawValue(item.kind))},
                        {QStringLiteral("kindLabel"), QString::fromUtf8(DocumentKinds::label(item.kind))},
                        {QStringLiteral("pageCount"), item.pageCount ? QVariant(*item.pageCount) : QVariant()},
                        {QStringLiteral("error"), item.error ? QVariant(*item.error) : QVariant()},
                        {QStringLiteral("isReady"), item.isReady()},
                        {QStringLiteral("isSelected"), selected}};
}
} // namespace

QVariantList AppModel::documentList() const {
  QVariantList list;
  for (const DocumentItem& item : documents_)
    list << documentMap(item, selectedID_ == item.id);
  return list;
}

QVariantMap AppModel::selectedDocumentMap() const {
  const DocumentItem* selected = selectedDocument();
  return selected ? documentMap(*selected, true) : QVariantMap();
}

QVariantList AppModel::rejectedList() const {
  QVariantList list;
  for (const RejectedFile& file : rejected_)
    list << QVariantMap{{QStringLiteral("id"), file.id.toString(QUuid::WithoutBraces)},
                        {QStringLiteral("name"), file.name},
                        {QStringLiteral("message"), file.message}};
  return list;
}

QVariantList AppModel::resultList() const {
  QVariantList list;
  for (const ResultItem& result : results_)
    list << QVariantMap{{QStringLiteral("id"), result.id.toString(QUuid::WithoutBraces)},
                        {QStringLiteral("sourceName"), result.sourceName},
                        {QStringLiteral("outputName"), result.outputName},
                        {QStringLiteral("mimeType"), QString::fromUtf8(OutputTypes::mimeType(result.outputType))},
                        {QStringLiteral("size"), result.data ? QVariant(static_cast<qlonglong>(result.data->size()))
                                                             : QVariant()},
                        {QStringLiteral("error"), result.error ? QVariant(*result.error) : QVariant()},
                        {QStringLiteral("savedURL"), result.savedURL ? QVariant(*result.savedURL) : QVariant()},
                        {QStringLiteral("savedFolder"),
                         result.savedURL ? QFileInfo(result.savedURL->toLocalFile()).dir().dirName() : QString()}};
  return list;
}

} // namespace quorvenda
