// SPDX-License-Identifier: AGPL-3.0-or-later
#include "model/OutputSaver.h"

#include "model/AssignIfChanged.h"
#include "model/Localization.h"
#include "model/Logging.h"
#include "model/MainThread.h"
#include "model/Reveal.h"

#include <QFile>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quorvenda {

OutputSaver::OutputSaver(ResultListModel* results, QObject* parent)
    : QObject(parent), results_(results), self_(this), exists_(OutputNaming::occupied),
      revealer_(revealInFileManager) {}

void OutputSaver::setSaveError(std::optional<QString> error) {
  if (assignIfChanged(saveError_, std::move(error)))
    emit saveErrorChanged();
}

void OutputSaver::reset() {
  ++epoch_;
  setSaveError(std::nullopt);
}

void OutputSaver::runWrite(std::function<Outcome()> write) {
  if (running_++ == 0)
    emit isSavingChanged();
  const QPointer<OutputSaver> guard = self_;
  const quint64 epoch = epoch_;
  (void)QtConcurrent::run(QThreadPool::globalInstance(), [guard, epoch, write = std::move(write)] {
    postToMain(guard, [guard, epoch, outcome = write()] {
      if (epoch == guard->epoch_) {
        for (const Written& w : outcome.written)
          if (w.location)
            guard->results_->markSaved(w.id, *w.location);
        guard->setSaveError(outcome.errorKey ? std::optional(localized(outcome.errorKey, outcome.errorArguments))
                                             : std::nullopt);
      }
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
  emit saveRequested(resultID.toString(QUuid::WithoutBraces), result->outputName, localized("save.title"),
                     localized("save.prompt"), QString::fromUtf8(OutputTypes::mimeType(result->outputType)));
}

void OutputSaver::saveResult(const QUuid& resultID, const QUrl& location) {
  const ResultItem* result = results_->find(resultID);
  if (!result || !result->data || !location.isLocalFile())
    return;
  runWrite([id = result->id, data = *result->data, location] {
    QSaveFile file(location.toLocalFile());
    const bool saved = file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
    if (saved)
      return Outcome{{Written{id, location}}, nullptr, {}};
    qCWarning(lcSaving) << "saving" << location.toLocalFile() << "failed:" << file.errorString();
    return Outcome{{}, "save.failed",
                   {{QStringLiteral("name"), location.fileName()}, {QStringLiteral("reason"), file.errorString()}}};
  });
}

void OutputSaver::saveAll() {
  emit saveAllRequested(localized("saveAll.title"), localized("saveAll.prompt"), localized("saveAll.message"));
}

namespace {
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
      qCWarning(lcSaving) << "creating" << target.c_str() << "failed:" << std::strerror(errno);
      return std::nullopt;
    }
    const bool written = writeAll(fd, data);
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
      qCWarning(lcSaving) << "writing" << target.c_str() << "failed:" << std::strerror(written ? errno : writeError);
      ::unlink(target.c_str()); // ours, and incomplete
      return std::nullopt;
    }
    return target;
  }
  qCWarning(lcSaving) << "no free name for" << name.c_str() << "in" << folder.c_str();
  return std::nullopt;
}
} // namespace

void OutputSaver::saveAllTo(const QUrl& folder) {
  if (!folder.isLocalFile())
    return;
  struct Job {
    QUuid id;
    QString name;
    QByteArray data;
  };
  QList<Job> jobs;
  for (const ResultItem& result : results_->results())
    if (result.data)
      jobs << Job{result.id, result.outputName, *result.data};
  const std::filesystem::path directory = QFile::encodeName(folder.toLocalFile()).toStdString();
  runWrite([jobs, directory, exists = exists_] {
    QList<Written> written;
    QStringList failed;
    for (const Job& job : jobs) {
      const auto target = writeNew(directory, job.name.toStdString(), job.data, exists);
      written << Written{job.id, target ? std::optional(QUrl::fromLocalFile(QFile::decodeName(target->c_str())))
                                        : std::nullopt};
      if (!target)
        failed << job.name;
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
  if (!urls.isEmpty() && revealer_)
    revealer_(urls);
}

void OutputSaver::revealResult(const QString& resultID) {
  const ResultItem* result = results_->find(QUuid(resultID));
  if (result && result->savedURL && revealer_)
    revealer_({*result->savedURL});
}

} // namespace quorvenda
