// SPDX-License-Identifier: AGPL-3.0-or-later
#include "model/ProcessingRun.h"

#include "quorvenda/core/EngineError.h"
#include "model/AssignIfChanged.h"
#include "model/Localization.h"
#include "model/Logging.h"
#include "model/MainThread.h"
#include "model/VerifyModel.h"

#include <QtConcurrent/QtConcurrentRun>

#include <filesystem>

namespace quorvenda {

namespace {

// What the done screen says about the history write; nothing when all went well.
std::optional<QString> historyWarning(const Issuing::HistoryWrite& write) {
  // The status is settled first: a locked or failed write returns its own message before the
  // notice is looked at. A recorded write falls through to the notice, where a damaged history
  // outranks a failed backup, so at most one message comes out.
  switch (write.status) {
  case Issuing::HistoryWrite::Status::locked: return localized("history.locked");
  case Issuing::HistoryWrite::Status::failed: return localized("history.recordFailed");
  case Issuing::HistoryWrite::Status::recorded: break;
  }
  if (write.notice.damaged)
    return localized("history.damaged", {{QStringLiteral("path"), QString::fromStdString(write.notice.keptAs.string())}});
  if (!write.notice.backupFailure.empty())
    return localized("history.backupFailed", {{QStringLiteral("reason"), QString::fromStdString(write.notice.backupFailure)}});
  return std::nullopt;
}

} // namespace

// State of one run, shared by the main thread and the pending worker callback, which keeps it
// alive after run_ has moved on. The pointer doubles as the run's identity: comparing it with run_
// or last_ tells whether a late callback still counts.
struct ProcessingRun::Run {
  std::stop_source stop;
  QList<DocumentItem> docs;
  QList<DocumentItem> skipped;
  WatermarkOptions opts;
  std::string suffix; ///< of the output names, from the interface language's table
  // The next document to work on. It moves only in finishDocument, after that document's row has
  // been appended.
  qsizetype index = 0;
};

ProcessingRun::ProcessingRun(EngineServices engine, VerifyModel* verification, QObject* parent)
    : QObject(parent), engine_(std::move(engine)), verification_(verification), results_(new ResultListModel(this)),
      self_(this), progressToken_(QUuid::createUuid()) {}

// Requests a stop but does not wait. The worker can outlive this object because it uses its own
// copies of the engine, the options and the Run.
ProcessingRun::~ProcessingRun() {
  if (run_)
    run_->stop.request_stop();
}

void ProcessingRun::setPhase(Phase phase) {
  if (assignIfChanged(phase_, phase))
    emit phaseChanged();
}

void ProcessingRun::setProgressLabel(const QString& label) {
  if (assignIfChanged(progressLabel_, label))
    emit progressLabelChanged();
}

void ProcessingRun::setProgressFraction(double fraction) {
  if (assignIfChanged(progressFraction_, fraction))
    emit progressFractionChanged();
}

void ProcessingRun::setHistoryError(std::optional<QString> error) {
  if (assignIfChanged(historyError_, std::move(error)))
    emit historyErrorChanged();
}

// Replaces whatever run came before. A document of an earlier run that is still being worked on
// reports back later, and finishDocument drops it because its run is no longer run_.
void ProcessingRun::start(QList<DocumentItem> documents, WatermarkOptions options, QList<DocumentItem> skipped) {
  auto run = std::make_shared<Run>();
  run->docs = std::move(documents);
  run->skipped = std::move(skipped);
  run->opts = std::move(options);
  // Looked up once, so that all outputs of the run share one suffix even if the interface language
  // changes meanwhile.
  run->suffix = localized("file.suffix").toStdString();
  setPhase(Phase::Processing);
  results_->clear();
  setHistoryError(std::nullopt);
  setProgressFraction(0);
  // Both must be set before processNext: with no documents it goes straight to finishRun, which
  // ignores a run that is not run_. finishRun clears run_, while last_ stays so that the later
  // history callback can tell whose results are on show.
  run_ = run;
  last_ = run;
  processNext(run);
}

// Only leaves a request. The phase stays Processing until the current document comes back and
// finishDocument passes the run to finishRun.
void ProcessingRun::cancel() {
  if (run_)
    run_->stop.request_stop();
}

// The history write may still be under way here; leaving the Done phase keeps its warning from
// appearing later.
void ProcessingRun::discardIfDone() {
  if (phase_ != Phase::Done)
    return;
  results_->clear();
  setHistoryError(std::nullopt);
  setPhase(Phase::Editing);
}

// Goes back to Editing at once, without waiting for the worker. run_ stays set until the current
// document returns, so isTaskRunning() can still be true after this call.
void ProcessingRun::reset() {
  cancel();
  results_->clear();
  setHistoryError(std::nullopt);
  setPhase(Phase::Editing);
  setProgressLabel(QString());
  setProgressFraction(0);
}

// Starts one document or ends the run. The loop closes through finishDocument, which advances the
// index and calls this again, so a run has one document in work at a time. With three documents
// the indexes 0, 1 and 2 are processed, and index 3 leads to finishRun.
void ProcessingRun::processNext(const std::shared_ptr<Run>& run) {
  if (run->stop.stop_requested() || run->index >= run->docs.size()) {
    finishRun(run);
    return;
  }
  const int index = static_cast<int>(run->index);
  const int total = static_cast<int>(run->docs.size());
  const DocumentItem document = run->docs[index];
  const bool isPDF = document.kind == DocumentKind::pdf;
  // A new token for each document makes reports still queued from the one before it stale, so they
  // cannot pull the progress back.
  const QUuid token = QUuid::createUuid();
  progressToken_ = token;
  // Shows the document before the worker has reported anything; an unknown page count is taken as
  // 1.
  applyProgress(token, index, total, 0, std::max(document.pageCount.value_or(1), 1), isPDF);

  // The worker gets copies of everything it needs, since members belong to the main thread and may
  // change or vanish while it runs.
  const QPointer<ProcessingRun> guard = self_;
  const EngineServices engine = engine_;
  const WatermarkOptions opts = run->opts;
  const std::stop_token stop = run->stop.get_token();
  const std::string suffix = run->suffix;
  (void)QtConcurrent::run(QThreadPool::globalInstance(), [=] {
    const Progress report = [guard, token, index, total, isPDF](int done, int pages) {
      postToMain(guard, [=] { guard->applyProgress(token, index, total, done, pages, isPDF); });
    };
    // The engine's roads as EngineServices has them, so that tests can bring their own.
    const Issuing::Road road = [&engine](const IssueDocument& d, const WatermarkOptions& options,
                                         const Progress& progress, std::stop_token roadStop) {
      // The two expected outcomes pass through unlogged and must be caught before the general
      // handlers. Anything else is logged here, where the document's name is at hand, and then
      // thrown on.
      try {
        if (d.kind == DocumentKind::pdf)
          return engine.watermarkPDF(d.data, d.name, options, progress, std::move(roadStop));
        // The image road takes no progress callback, so an image counts as a single step: 0 of 1
        // before the work, 1 of 1 after it.
        if (progress)
          progress(0, 1);
        WatermarkOutcome output = engine.watermarkImage(d.data, d.kind, d.name, options, std::move(roadStop));
        if (progress)
          progress(1, 1);
        return output;
      } catch (const EngineFailure&) {
        throw;
      } catch (const Cancelled&) {
        throw;
      } catch (const std::exception& error) {
        qCWarning(lcProcessing) << "watermarking" << d.name.c_str() << "failed:" << error.what();
        throw;
      } catch (...) {
        qCWarning(lcProcessing) << "watermarking" << d.name.c_str() << "failed with an unknown exception";
        throw;
      }
    };
    // Stays null when the work was cancelled. Sharing it lets the callbacks be copied without
    // copying the output's bytes.
    std::shared_ptr<Issued> issued;
    try {
      const IssueDocument input{document.bytes(), document.kind, document.name.toStdString()};
      issued = std::make_shared<Issued>(Issuing::issue(input, opts, suffix, report, stop, road));
    } catch (const Cancelled&) {
      // The run sees its stop request on the main thread and leaves the loop.
    }
    // Posted after a cancellation too, because finishDocument is what carries the run to its end.
    postToMain(guard, [=] { guard->finishDocument(run, document, issued); });
  });
}

// Runs on the main thread for each document that comes back. The signal goes out before the checks
// for a superseded or stopped run, and only an outcome that passes both becomes a row.
void ProcessingRun::finishDocument(const std::shared_ptr<Run>& run, const DocumentItem& document,
                                   const std::shared_ptr<Issued>& issued) {
  emit documentFinished();
  if (run != run_)
    return; // superseded: a newer run owns every field
  // A stop request outranks a finished outcome: bytes that arrive after it are thrown away.
  if (run->stop.stop_requested()) {
    finishRun(run);
    return;
  }
  ResultItem result;
  result.id = QUuid::createUuid();
  result.sourceName = document.name;
  // Without an outcome the name is still built from the source name and the run's suffix, so a
  // failed row has an output name too.
  result.outputParts = issued ? issued->outputName
                              : Issuing::outputName(document.name.toStdString(), document.kind, run->suffix);
  result.outputName = QString::fromStdString(result.outputParts.fileName());
  result.outputType = DocumentKinds::outputType(document.kind);
  if (issued && issued->data) {
    // This constructor copies the bytes, so the row does not depend on how long the outcome lives.
    result.data = QByteArray(reinterpret_cast<const char*>(issued->data->data()),
                             static_cast<qsizetype>(issued->data->size()));
    // Kept and offered, but a check of it would find no mark: said on its row, left out of the history.
    if (!issued->markFits())
      result.warning = localized("results.markDoesNotFit");
  } else {
    result.error = errorMessage(issued ? issued->failure() : EngineFailure(EngineError::unreadable));
  }
  results_->append(std::move(result));
  ++run->index;
  processNext(run);
}

// Ends a run once; a second call finds run_ changed and returns. Callers must pass their own
// shared_ptr, not run_ itself, since the reference would turn null at the reset below.
void ProcessingRun::finishRun(const std::shared_ptr<Run>& run) {
  if (run != run_)
    return;
  // Page reports still queued no longer match, so they cannot overwrite the final label and
  // fraction.
  progressToken_ = QUuid::createUuid();
  // Cleared before the signals below, so that their receivers already see isTaskRunning() as
  // false.
  run_.reset();
  // A cancelled run leaves no rows and no history entry, and it reports finished right here.
  if (run->stop.stop_requested()) {
    setPhase(Phase::Editing);
    results_->clear();
    emit finished();
    return;
  }
  // Skipped documents follow the processed ones. Their rows carry no data, which also keeps them
  // out of the history.
  for (const DocumentItem& document : run->skipped) {
    ResultItem result;
    result.id = QUuid::createUuid();
    result.sourceName = document.name;
    result.outputParts = Issuing::outputName(document.name.toStdString(), document.kind, run->suffix);
    result.outputName = QString::fromStdString(result.outputParts.fileName());
    result.outputType = DocumentKinds::outputType(document.kind);
    result.error = document.error.value_or(errorMessage(EngineError::unreadable));
    results_->append(std::move(result));
  }
  setProgressFraction(1);
  // Done comes before the history write, whose callback shows its warning only in this phase. The
  // finished signal follows from recordHistory.
  setPhase(Phase::Done);
  recordHistory(run);
}

// The page shown is the one in work, the fraction counts finished pages. For index 1 of 4
// documents with 2 of 5 pages done, the label says file 2, page 3, and the fraction is (2/5 + 1) /
// 4 = 0.35. At 5 of 5 the page stays 5 and the fraction is 0.5, just where the next document
// starts.
void ProcessingRun::applyProgress(const QUuid& token, int index, int total, int done, int pages, bool isPDF) {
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

// Takes the file names from the rows, so it must run while they are still there. Only rows with
// data and without a warning count.
void ProcessingRun::recordHistory(const std::shared_ptr<Run>& run) {
  std::vector<std::string> files;
  for (const ResultItem& result : results_->results())
    if (result.data && !result.warning)
      files.push_back(result.outputName.toStdString());
  const std::optional<RegistryEntry> recorded = Issuing::historyEntry(run->opts, std::move(files));
  // With no entry to write there is no worker to wait for, so the run is over at once.
  if (!recorded) {
    emit finished();
    return;
  }
  const RegistryEntry entry = *recorded;
  const RegistryStore store = verification_->store();
  const QPointer<ProcessingRun> guard = self_;
  (void)QtConcurrent::run(QThreadPool::globalInstance(), [guard, run, store, entry] {
    const Issuing::HistoryWrite write = Issuing::recordHistory(store, entry);
    if (write.status != Issuing::HistoryWrite::Status::recorded)
      qCWarning(lcHistory) << "recording the history failed:" << write.reason.c_str();
    if (write.notice.damaged)
      qCWarning(lcHistory) << "the history file was damaged; it was kept as" << write.notice.keptAs.c_str();
    if (!write.notice.backupFailure.empty())
      qCWarning(lcHistory) << "the history's backup copy could not be written:" << write.notice.backupFailure.c_str();
    HistoryNotice loaded;
    // Read back whether or not the write succeeded, so the verify model gets what the store now
    // holds.
    std::vector<RegistryEntry> history = store.load(loaded);
    postToMain(guard, [guard, run, write, loaded, history = std::move(history)]() mutable {
      guard->verification_->setHistory(std::move(history), loaded);
      // The history is handed over in any case, but the warning belongs to one run's results. It
      // is dropped when a newer run has started or the results were discarded.
      if (run == guard->last_ && guard->phase_ == Phase::Done)
        guard->setHistoryError(historyWarning(write));
      emit guard->finished();
    });
  });
}

} // namespace quorvenda
