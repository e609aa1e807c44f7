// SPDX-License-Identifier: AGPL-3.0-or-later
#include "model/OutputSaver.h"

#include "model/AssignIfChanged.h"
#include "model/Localization.h"
#include "model/Logging.h"
#include "model/MainThread.h"
#include "model/Reveal.h"

#include "quorvenda/roads/Issuing.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <system_error>

namespace quorvenda {

// Saves results to disk and reveals them in the file manager. A save request becomes a signal to
// the view, whose answer arrives in saveResult or saveAllTo; these copy what they need from the
// results model and pass a write to runWrite. The write runs on the thread pool and returns an
// Outcome, which is applied on the main thread, where all members are used. A counter of running
// writes drives isSaving, and an epoch raised by reset keeps older writes from recording anything.
OutputSaver::OutputSaver(ResultListModel* results, QObject* parent)
    : QObject(parent), results_(results), self_(this) {
  // The failure callback may come after this object is gone, hence the guarded pointer rather than
  // a plain this.
  revealer_ = [guard = QPointer<OutputSaver>(this)](const QList<QUrl>& files) {
    revealInFileManager(files, [guard](const QString& folder) {
      if (guard)
        guard->reportRevealFailure(folder);
    });
  };
}

void OutputSaver::reportRevealFailure(const QString& folder) { setRevealFailedFolder(folder); }

void OutputSaver::setRevealFailedFolder(const QString& folder) {
  if (assignIfChanged(revealFailedFolder_, folder))
    emit revealFailedFolderChanged();
}

QString OutputSaver::notLocalError(const QString& name) {
  return localized("save.failed", {{QStringLiteral("name"), name}, {QStringLiteral("reason"), localized("save.notLocal")}});
}

void OutputSaver::setSaveError(std::optional<QString> error) {
  if (assignIfChanged(saveError_, std::move(error)))
    emit saveErrorChanged();
}

void OutputSaver::reset() {
  // Writes already running are not stopped. They find another epoch when they come back and leave
  // the results and the error alone.
  ++epoch_;
  setSaveError(std::nullopt);
  setRevealFailedFolder(QString());
}

void OutputSaver::runWrite(std::function<Outcome()> write) {
  // Writes can overlap, so the signal is sent on the first start and the last end: two overlapping
  // saves move the counter 0, 1, 2, 1, 0 and notify twice.
  if (running_++ == 0)
    emit isSavingChanged();
  const QPointer<OutputSaver> guard = self_;
  const quint64 epoch = epoch_;
  (void)QtConcurrent::run(QThreadPool::globalInstance(), [guard, epoch, write = std::move(write)] {
    // The capture initialiser calls write() here, on the pool thread; only the body runs on the
    // main thread. postToMain tests the guard before calling it, so the body can use guard
    // directly.
    postToMain(guard, [guard, epoch, outcome = write()] {
      if (epoch == guard->epoch_) {
        for (const Written& w : outcome.written)
          if (w.location)
            guard->results_->markSaved(w.id, *w.location);
        // A write without an error clears the message of an earlier one, so the last write to
        // finish decides what is shown.
        guard->setSaveError(outcome.errorKey ? std::optional(localized(outcome.errorKey, outcome.errorArguments))
                                             : std::nullopt);
      }
      // Done for an outdated epoch too, since the write was counted when it started; otherwise
      // isSaving would stay true after a reset.
      if (--guard->running_ == 0)
        emit guard->isSavingChanged();
      emit guard->saveFinished();
    });
  });
}

void OutputSaver::save(const QUuid& resultID) {
  const ResultItem* result = results_->find(resultID);
  if (!result || !result->data)
    return;
  emit saveRequested(resultID.toString(QUuid::WithoutBraces), result->shownName(), localized("save.title"),
                     localized("save.prompt"), QString::fromUtf8(OutputTypes::mimeType(result->outputType)));
}

namespace {
// A view, not a copy: the byte array must outlive the span. The callers below hold theirs in the
// write's captures.
std::span<const std::uint8_t> bytesOf(const QByteArray& data) {
  return {reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size())};
}

std::filesystem::path pathOf(const QString& localFile) { return QFile::encodeName(localFile).toStdString(); }
} // namespace

void OutputSaver::saveResult(const QUuid& resultID, const QUrl& location) {
  const ResultItem* result = results_->find(resultID);
  if (!result || !result->data)
    return;
  // A dialog may answer with a place that is not a file here (a portal's document, a
  // network address): say so rather than write nothing in silence.
  if (!location.isLocalFile()) {
    setSaveError(notLocalError(location.fileName().isEmpty() ? result->shownName() : location.fileName()));
    return;
  }
  // Captures copies, because the model may change or drop the result while the write runs. The
  // byte array is implicitly shared, so its contents are not duplicated.
  runWrite([id = result->id, data = *result->data, location] {
    try {
      Issuing::saveOutput(pathOf(location.toLocalFile()), bytesOf(data));
      return Outcome{{Written{id, location}}, nullptr, {}};
    } catch (const std::system_error& error) {
      qCWarning(lcSaving) << "saving" << location.toLocalFile() << "failed:" << error.what();
      // Carries a key and arguments instead of finished text; runWrite localises them on the main
      // thread.
      return Outcome{{}, "save.failed",
                     {{QStringLiteral("name"), location.fileName()},
                      {QStringLiteral("reason"), QString::fromLocal8Bit(error.code().message())}}};
    }
  });
}

void OutputSaver::saveAll() {
  emit saveAllRequested(localized("saveAll.title"), localized("saveAll.prompt"), localized("saveAll.message"));
}

void OutputSaver::saveAllTo(const QUrl& folder) {
  if (!folder.isLocalFile()) {
    setSaveError(notLocalError(folder.fileName().isEmpty() ? folder.toDisplayString() : folder.fileName()));
    return;
  }
  // What one write needs of a result, taken on the main thread so that the pool thread never
  // touches the model.
  struct Job {
    QUuid id;
    QString name;
    OutputNaming::NameParts parts;
    QByteArray data;
  };
  QList<Job> jobs;
  for (const ResultItem& result : results_->results())
    if (result.data)
      jobs << Job{result.id, result.outputName, result.outputParts, *result.data};
  runWrite([jobs, directory = pathOf(folder.toLocalFile())] {
    QList<Written> written;
    QStringList failed;
    for (const Job& job : jobs) {
      // Caught for each job, so one failure does not stop the others. If the second of three
      // fails, the first and third are still marked as saved and the message names the second.
      try {
        const std::filesystem::path target = Issuing::writeOutput(directory, job.parts, bytesOf(job.data));
        // Records the path writeOutput returns, as the free name it found may differ from the
        // proposed one.
        written << Written{job.id, QUrl::fromLocalFile(QFile::decodeName(target.c_str()))};
      } catch (const std::system_error& error) {
        qCWarning(lcSaving) << "saving" << job.name << "into" << directory.c_str() << "failed:" << error.what();
        failed << job.name;
      }
    }
    if (failed.isEmpty())
      return Outcome{written, nullptr, {}};
    return Outcome{written, "saveAll.failed", {{QStringLiteral("names"), failed.join(QStringLiteral(", "))}}};
  });
}

void OutputSaver::revealSavedResults() {
  QList<QUrl> urls;
  for (const ResultItem& result : results_->results())
    if (result.savedURL)
      urls << *result.savedURL;
  // Cleared before the revealer runs, so that a failure it reports is not wiped out.
  setRevealFailedFolder(QString());
  if (!urls.isEmpty() && revealer_)
    revealer_(urls);
}

void OutputSaver::revealResult(const QString& resultID) {
  const ResultItem* result = results_->find(QUuid(resultID));
  setRevealFailedFolder(QString());
  if (result && result->savedURL && revealer_)
    revealer_({*result->savedURL});
}

} // namespace quorvenda
