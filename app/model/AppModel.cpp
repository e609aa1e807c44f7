// SPDX-License-Identifier: AGPL-3.0-or-later
#include "model/AppModel.h"

#include "quorvenda/core/EngineError.h"
#include "quorvenda/core/FileRules.h"
#include "model/AssignIfChanged.h"
#include "model/Localization.h"
#include "model/Logging.h"
#include "model/MainThread.h"

#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvenda {

// Keeps the application's state on the main thread and sends slow work to background threads.
// Imported files return through applyImport, which appends them and starts countPages; the count
// or error is stored in the document by its id. Changes to documents, selection, page or settings
// meet in announcePreviewKey, whose signal leads the view to call refreshPreview. A PreviewRun
// stands for one preview request: the waiting timer and the render callback share it and drop
// their work once its stop source is triggered. Changed inputs pass through discardResultsIfDone,
// so finished results do not outlive what they were made from.
struct AppModel::PreviewRun {
  std::stop_source stop;
};

QImage imageOf(const Bitmap& bitmap) {
  // An empty bitmap gives a null QImage, which setPreviewImage and hasPreviewImage read as no
  // picture.
  if (bitmap.isEmpty())
    return {};
  // QImage does not own the pixels it is given here, so a Bitmap on the heap goes along as the
  // cleanup argument and is deleted when the last QImage sharing the data goes.
  auto* kept = new Bitmap(bitmap);
  // RGB32 ignores the alpha byte; the other format expects colours already multiplied by their
  // alpha.
  const QImage::Format format = bitmap.alphaKind() == AlphaKind::opaque ? QImage::Format_RGB32
                                                                        : QImage::Format_ARGB32_Premultiplied;
  return QImage(
      kept->data(), kept->width(), kept->height(), kept->stride(), format,
      [](void* info) { delete static_cast<Bitmap*>(info); }, kept);
}

AppModel::AppModel(EngineServices engine, RegistryStore store, QObject* parent)
    : QObject(parent), engine_(std::move(engine)), self_(this),
      renderer_(std::make_unique<PreviewRenderer>(engine_)) {
  // The parts are children of this object, so QObject deletes them. The order matters: run_ is
  // given verification_, and saver_ is given the results of run_.
  verification_ = new VerifyModel(engine_, std::move(store), this);
  documents_ = new DocumentListModel(this);
  rejected_ = new RejectedListModel(this);
  settings_ = new WatermarkSettings(this);
  run_ = new ProcessingRun(engine_, verification_, this);
  saver_ = new OutputSaver(run_->results(), this);

  connect(documents_, &DocumentListModel::documentsChanged, this, [this] {
    emit inputsChanged();
    announcePreviewKey();
  });
  connect(documents_, &DocumentListModel::selectedIDChanged, this, &AppModel::announcePreviewKey);
  // A settings change that affects the outputs makes finished results stale and may change
  // canProcess; the separate changed signal below concerns the preview.
  connect(settings_, &WatermarkSettings::outputsChanged, this, [this] {
    discardResultsIfDone();
    emit inputsChanged();
  });
  connect(settings_, &WatermarkSettings::changed, this, &AppModel::announcePreviewKey);
  // canProcess and processHint both read the phase, so a phase change has to announce them again.
  connect(run_, &ProcessingRun::phaseChanged, this, &AppModel::inputsChanged);
}

AppModel::~AppModel() { cancelPreview(); }

void AppModel::setSection(Section section) {
  // Choosing the section already shown stops here, so the history is reloaded on entering Verify,
  // not on repeated calls.
  if (!assignIfChanged(section_, section))
    return;
  // The list shown is the file's as it is now, whatever the command line did meanwhile.
  if (section == Section::Verify)
    verification_->loadHistory();
  emit sectionChanged();
}

void AppModel::setImporterPresented(bool presented) {
  if (assignIfChanged(isImporterPresented_, presented))
    emit isImporterPresentedChanged();
}

void AppModel::setIsImporting(bool value) {
  if (assignIfChanged(isImporting_, value))
    emit isImportingChanged();
}

void AppModel::setPageIndex(int index) {
  if (!assignIfChanged(pageIndex_, index))
    return;
  emit pageIndexChanged();
  announcePreviewKey();
}

void AppModel::setPreviewImage(QImage image) {
  // Null after null is the one case skipped; other images are announced without a comparison,
  // which for QImage could mean going through the pixels.
  if (image.isNull() && previewImage_.isNull())
    return;
  previewImage_ = std::move(image);
  emit previewImageChanged();
}

void AppModel::setPreviewError(std::optional<QString> error) {
  if (assignIfChanged(previewError_, std::move(error)))
    emit previewErrorChanged();
}

void AppModel::setIsPreviewLoading(bool value) {
  if (assignIfChanged(isPreviewLoading_, value))
    emit isPreviewLoadingChanged();
}

// Several signals may report the same change, so the subject is compared with the last one
// announced. Example: a selected document without a page count has no key id; when its count fails
// the key stays equal, but selectedError differs and the signal goes out.
void AppModel::announcePreviewKey() {
  PreviewSubject subject{previewKey(), {}, {}};
  if (!subject.key.documentID) {
    if (const DocumentItem* selected = documents_->selectedDocument()) {
      subject.selectedID = selected->id;
      subject.selectedError = selected->error;
    }
  }
  if (announcedPreviewSubject_ && *announcedPreviewSubject_ == subject)
    return;
  // Stored before the signal, so that a handler leading back here compares with the new subject
  // and does not announce it twice.
  announcedPreviewSubject_ = std::move(subject);
  emit previewKeyChanged();
}

// ----- documents and import -----

bool AppModel::handleDrop(const QList<QUrl>& urls) {
  if (run_->phase() == Phase::Processing)
    return false;
  // A mixed drop goes on with its local files and leaves the other locations out. True means the
  // import has started; single files can still be refused in applyImport.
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
  if (urls.isEmpty() || run_->phase() == Phase::Processing)
    return;
  // Stays set until applyImport clears it on the main thread.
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
  QList<DocumentItem> added;
  for (const auto& outcome : outcomes) {
    if (const auto* refused = std::get_if<FileLoader::Rejected>(&outcome)) {
      rejected << RejectedFile{QUuid::createUuid(), refused->name, refused->message};
      continue;
    }
    const auto& loaded = std::get<FileLoader::Loaded>(outcome);
    // The batch is appended after the loop, so files accepted so far count too. With a limit of 10
    // and 8 documents present, a batch of three gives 8, 9 and 10: two are added, the third is
    // refused.
    if (documents_->count() + added.size() < FileRules::maxFiles)
      added << DocumentItem{QUuid::createUuid(), loaded.name, loaded.size, loaded.kind, loaded.data, {}, {}};
    else
      rejected << RejectedFile{QUuid::createUuid(), loaded.name,
                               localized("error.tooManyFiles", {{QStringLiteral("count"), FileRules::maxFiles}})};
  }
  // Replaced even by an empty list, so the refusals of the previous import disappear.
  rejected_->set(std::move(rejected));
  if (!added.isEmpty()) {
    documents_->append(added);
    discardResultsIfDone();
    const DocumentItem* selected = documents_->selectedDocument();
    // A selection that has its pages and no error is kept; otherwise the first new document takes
    // over.
    if (!selected || !selected->pageCount || selected->error)
      select(added.first());
    // Counting starts after the append, so the documents are in the list when the results look for
    // their ids.
    for (const DocumentItem& item : added)
      countPages(item);
  }
  emit importFinished();
}

void AppModel::countPages(const DocumentItem& document) {
  const QPointer<AppModel> guard = self_;
  // The function and the document are copied into the task, so the worker reads neither engine_
  // nor the list, which may change meanwhile.
  const auto count = engine_.pageCount;
  (void)QtConcurrent::run(QThreadPool::globalInstance(), [guard, count, document] {
    std::optional<int> pages;
    QString error;
    // Exceptions become an error text here: the future is discarded, so one left to it would be
    // lost and the document would get neither a count nor an error.
    try {
      pages = count(document.bytes(), document.kind);
    } catch (const EngineFailure& failure) {
      error = errorMessage(failure);
    } catch (const std::exception& failure) {
      qCWarning(lcImport) << "counting the pages of" << document.name << "failed:" << failure.what();
      error = errorMessage(EngineError::unreadable);
    } catch (...) {
      qCWarning(lcImport) << "counting the pages of" << document.name << "failed with an unknown exception";
      error = errorMessage(EngineError::unreadable);
    }
    postToMain(guard, [guard, id = document.id, pages, error] {
      guard->documents_->update(id, [&](DocumentItem& item) {
        if (pages)
          item.pageCount = *pages;
        else
          item.error = error;
      });
      emit guard->pageCountFinished();
    });
  });
}

void AppModel::presentImporter() {
  if (section_ == Section::Verify)
    verification_->setImporterPresented(true);
  else
    setImporterPresented(true);
}

void AppModel::select(const DocumentItem& document) {
  // Copied first, since the document may be a reference into the list. Selecting the current
  // document again returns early and keeps its page.
  const QUuid id = document.id;
  if (documents_->selectedID() == id)
    return;
  documents_->setSelectedID(id);
  setPageIndex(0);
}

void AppModel::selectID(const QString& id) {
  // A malformed string becomes a null QUuid, which no document has, as their ids come from
  // createUuid.
  if (const DocumentItem* item = documents_->find(QUuid(id)))
    select(*item);
}

void AppModel::removeDocument(const QUuid& documentID) {
  const QUuid id = documentID; // the argument may live in the list about to change
  if (run_->phase() == Phase::Processing)
    return;
  const qsizetype index = documents_->remove(id);
  if (index < 0)
    return;
  discardResultsIfDone();
  renderer_->evict(id);
  if (documents_->selectedID() == id) {
    const QList<DocumentItem>& documents = documents_->documents();
    // The index is where the document was, so its successor now stands there. Removing B from A,
    // B, C gives index 1, now C; removing C gives index 2, past the end, so the last one, B, is
    // chosen.
    std::optional<QUuid> next;
    if (index < documents.size())
      next = documents[index].id;
    else if (!documents.isEmpty())
      next = documents.last().id;
    documents_->setSelectedID(next);
    setPageIndex(0);
  }
  if (documents_->count() == 0) {
    setPreviewImage(QImage());
    setPreviewError(std::nullopt);
  }
}

void AppModel::discardResultsIfDone() {
  if (run_->phase() != Phase::Done)
    return;
  // The saver works on the results of run_, so it is reset before they are discarded.
  saver_->reset();
  run_->discardIfDone();
}

// ----- preview -----

PreviewKey AppModel::previewKey() const {
  const DocumentItem* selected = documents_->selectedDocument();
  PreviewKey key;
  if (selected && selected->isReady())
    key.documentID = selected->id;
  // Page and options are filled in even without a ready document, so the key is complete once the
  // document becomes ready.
  key.pageIndex = pageIndex_;
  key.options = settings_->options();
  return key;
}

void AppModel::cancelPreview() {
  if (previewRun_) {
    // The callbacks hold their own reference to the run, so they can still see the stop request
    // after the pointer is dropped here.
    previewRun_->stop.request_stop();
    previewRun_.reset();
  }
}

void AppModel::refreshPreview(const PreviewKey& key) {
  cancelPreview();
  // Compared before lastPreviewKey_ is overwritten below. The first request has no predecessor and
  // so does not wait.
  const bool debounce = lastPreviewKey_ && lastPreviewKey_->documentID == key.documentID &&
                        lastPreviewKey_->pageIndex == key.pageIndex;
  lastPreviewKey_ = key;

  const DocumentItem* document = key.documentID ? documents_->find(*key.documentID) : nullptr;
  // Three cases end here: nothing selected shows an empty pane, a selected document still being
  // read shows loading, and a failed one shows its error.
  if (!document) {
    setPreviewImage(QImage());
    const DocumentItem* selected = documents_->selectedDocument();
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
    // For another page or document the old image would show the wrong content, so it goes at once.
    setPreviewImage(QImage());
    startRender(run, *document, key);
  }
}

void AppModel::startRender(const std::shared_ptr<PreviewRun>& run, const DocumentItem& document,
                           const PreviewKey& key) {
  setIsPreviewLoading(true);
  renderer_->render(document, key.pageIndex, key.options, run->stop.get_token(), QPointer<QObject>(this),
                    [this, run, name = document.name](PreviewRenderer::Outcome outcome) {
                      // Checked again on arrival, because the result may already have been queued
                      // when the stop was requested.
                      if (run->stop.stop_requested())
                        return;
                      if (const auto* bitmap = std::get_if<Bitmap>(&outcome)) {
                        setPreviewImage(imageOf(*bitmap));
                        setPreviewError(std::nullopt);
                        setIsPreviewLoading(false);
                        return;
                      }
                      std::optional<QString> message;
                      // Rethrown to sort the failure by type: engine failures have their own
                      // message, others are logged and shown as unreadable.
                      try {
                        std::rethrow_exception(std::get<std::exception_ptr>(outcome));
                      } catch (const Cancelled&) {
                        // A cancelled render leaves image, error and loading flag alone; they
                        // belong to whatever came after it.
                        return;
                      } catch (const EngineFailure& failure) {
                        message = errorMessage(failure);
                      } catch (const std::exception& failure) {
                        qCWarning(lcPreview) << "the preview of" << name << "failed:" << failure.what();
                        message = errorMessage(EngineError::unreadable);
                      } catch (...) {
                        qCWarning(lcPreview) << "the preview of" << name << "failed with an unknown exception";
                        message = errorMessage(EngineError::unreadable);
                      }
                      setPreviewImage(QImage());
                      setPreviewError(message);
                      setIsPreviewLoading(false);
                    });
}

void AppModel::movePage(int delta) {
  const DocumentItem* selected = documents_->selectedDocument();
  // An unknown page count is taken as one page, which holds the index at 0. With 5 pages, index 4
  // and delta 1 give min(4, 5) = 4; index 0 and delta -1 give 0.
  const int pages = selected && selected->pageCount ? *selected->pageCount : 1;
  const int last = std::max(pages - 1, 0);
  setPageIndex(std::min(last, std::max(pageIndex_ + delta, 0)));
}

// ----- processing -----

// A run takes the documents as they are when it starts: one still being analysed would
// be left out, so the run waits until every document is read or has failed.
bool AppModel::canProcess() const {
  return run_->phase() != Phase::Processing && !documents_->isAnalysing() && !documents_->readyDocuments().isEmpty() &&
         !settings_->watermarkText().isEmpty();
}

// Tests the conditions of canProcess and names the first one that fails; while processing, or when
// nothing is missing, there is no hint.
std::optional<QString> AppModel::processHint() const {
  if (run_->phase() == Phase::Processing)
    return std::nullopt;
  if (documents_->isAnalysing())
    return localized("process.hint.analysing");
  if (documents_->readyDocuments().isEmpty())
    return localized("process.hint.noFile");
  if (settings_->watermarkText().isEmpty())
    return localized("process.hint.noText");
  return std::nullopt;
}

void AppModel::process() {
  if (!canProcess())
    return;
  saver_->reset();
  // Documents with an error are handed over separately, beside the ready ones.
  QList<DocumentItem> failed;
  for (const DocumentItem& document : documents_->documents())
    if (document.error)
      failed << document;
  run_->start(documents_->readyDocuments(), settings_->options(), std::move(failed));
}

void AppModel::startOver() {
  // Cancelled first, before the documents and results are cleared; removeDocument, in contrast,
  // refuses while a run is processing.
  run_->cancel();
  settings_->reseed();
  documents_->clear();
  rejected_->set({});
  documents_->setSelectedID(std::nullopt);
  setPageIndex(0);
  setPreviewImage(QImage());
  setPreviewError(std::nullopt);
  saver_->reset();
  run_->reset();
  renderer_->clear();
}

} // namespace quorvenda
