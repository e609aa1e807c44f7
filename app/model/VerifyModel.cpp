// SPDX-License-Identifier: AGPL-3.0-or-later
#include "model/VerifyModel.h"

#include "model/Logging.h"

#include "model/AssignIfChanged.h"

#include "quorvenda/core/EngineError.h"
#include "quorvenda/core/FileRules.h"
#include "quorvenda/mark/InvisibleMark.h"
#include "model/Documents.h"
#include "model/Localization.h"
#include "model/MainThread.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>

namespace quorvenda {

namespace {

// Checks one file for a mark on the thread pool and keeps the verdict, the history and the text to
// test as state for the interface. verify() stops the request before it, takes a new request id
// and sends checkFile to a worker. Progress, stage and outcome come back to the main thread, where
// an id that no longer matches makes them stale. The state is a variant, and the getters read from
// whichever alternative it holds. Matches against the history or the typed text are not stored but
// worked out at each call.
struct Failure {
  // True when the file was turned down before the engine saw it, false when reading or checking it
  // failed. verify() picks the title from this.
  bool refused = false;
  QString message;
};
using CheckOutcome = std::variant<VerificationResult, Failure>;

// Verify reads the pictures messengers and screenshot tools save too.
QString unsupportedText() {
  return localized("error.unsupported", {{QStringLiteral("formats"), localized("verify.formats")}});
}

// Runs on a worker. The cheap checks come first: kind, then size, then reading, then emptiness,
// and only then the engine. A missing file gets as far as its name allows: with a supported name
// it is reported as unreadable, otherwise as unsupported.
CheckOutcome checkFile(const QUrl& url, const EngineServices& engine, const Progress& progress,
                       const DocumentVerifier::StageReport& stage, std::stop_token stop) {
  const QString path = url.toLocalFile();
  const QFileInfo info(path);
  const bool known = info.exists();
  const std::string name = url.fileName().toStdString();
  // Only a regular file's content is looked at: a FIFO must never be opened here.
  const auto contentType = known && info.isFile() ? contentTypeOf(path) : std::nullopt;
  const std::optional<std::string_view> type =
      contentType ? std::optional<std::string_view>(*contentType) : std::nullopt;
  const auto kind = FileRules::detectVerifyKind(name, type);
  if ((known && info.isDir()) || !kind)
    return Failure{true, unsupportedText()};
  // Spares reading a file already known to be too big. The read below applies the limit again,
  // since the file can grow in between.
  if (known && info.size() > DocumentVerifier::maxFileSize)
    return Failure{true, localized("error.tooLarge", {{QStringLiteral("size"),
                                                        byteSizeText(DocumentVerifier::maxFileSize)}})};

  // Never waits on a FIFO or device; reads at most one byte past the limit.
  const InputFile::Contents contents = readLocalFile(path, DocumentVerifier::maxFileSize);
  if (contents.refusal) {
    switch (*contents.refusal) {
    case InputFile::Refusal::folder: return Failure{true, unsupportedText()};
    case InputFile::Refusal::notRegular: return Failure{true, localized("error.notRegular")};
    case InputFile::Refusal::tooLarge:
      return Failure{true, localized("error.tooLarge", {{QStringLiteral("size"),
                                                          byteSizeText(DocumentVerifier::maxFileSize)}})};
    // These two are failures rather than refusals: the kind was acceptable, but the content could
    // not be had.
    case InputFile::Refusal::missing:
    case InputFile::Refusal::unreadable: return Failure{false, localized("error.unreadable")};
    }
  }
  const std::vector<std::uint8_t>& data = contents.bytes;
  if (data.empty())
    return Failure{true, localized("error.empty")};

  const auto now = std::chrono::system_clock::now();
  // Falls back to day 0 when the date text gives no day number.
  const std::int64_t today = InvisibleMark::dayNumber(InvisibleMark::isoDate(now, "")).value_or(0);
  // Exceptions from the engine must end here. One that got out would skip the callback that ends
  // the request, and the state would stay at Running.
  try {
    return engine.verify(data, *kind, today, progress, stop, stage);
  } catch (const EngineFailure& failure) {
    return Failure{false, errorMessage(failure)};
  } catch (const Cancelled&) {
    return Failure{false, QString()}; // dropped by the caller: a newer request owns the state
  } catch (const std::exception& error) {
    qCWarning(lcVerify) << "verifying failed:" << error.what();
    return Failure{false, localized("error.unreadable")};
  } catch (...) {
    qCWarning(lcVerify) << "verifying failed with an unknown exception";
    return Failure{false, localized("error.unreadable")};
  }
}

} // namespace

// Reads the history right away on the constructing thread, so it is there before the first check.
VerifyModel::VerifyModel(EngineServices engine, RegistryStore store, QObject* parent)
    : QObject(parent), engine_(std::move(engine)), store_(std::move(store)), requestID_(QUuid::createUuid()) {
  loadHistory();
}

// Only requests a stop. The worker goes on with its own copies and does not need this object.
VerifyModel::~VerifyModel() {
  if (task_)
    task_->request_stop();
}

// The test result and the current match are derived from the state, so their signals have to
// follow each change of it.
void VerifyModel::setState(State state) {
  if (!assignIfChanged(state_, std::move(state)))
    return;
  emit stateChanged();
  emit testResultChanged();
  emit currentMatchChanged();
}

void VerifyModel::setNote(std::optional<QString> note) {
  if (!assignIfChanged(note_, std::move(note)))
    return;
  emit noteChanged();
}

void VerifyModel::setTestText(const QString& text) {
  if (!assignIfChanged(testText_, text))
    return;
  emit testTextChanged();
  emit testResultChanged();
}

void VerifyModel::setImporterPresented(bool presented) {
  if (!assignIfChanged(isImporterPresented_, presented))
    return;
  emit isImporterPresentedChanged();
}

// Called with what a load produced, by this model and by ProcessingRun after its history write. A
// restored backup outranks damage, so one notice is shown at most.
void VerifyModel::setHistory(std::vector<RegistryEntry> history, const HistoryNotice& notice) {
  std::optional<QString> said;
  if (notice.restoredFromBackup)
    said = localized("history.fromBackup", {{QStringLiteral("path"), QFile::decodeName(store_.backupURL().c_str())}});
  else if (notice.damaged)
    said = localized("history.unreadable", {{QStringLiteral("path"), QFile::decodeName(store_.url.c_str())}});
  // Notice and entries are compared apart, since either can change while the other stays the same.
  if (assignIfChanged(historyNotice_, std::move(said)))
    emit historyNoticeChanged();
  if (!assignIfChanged(history_, std::move(history)))
    return;
  emit historyChanged();
  emit currentMatchChanged();
}

void VerifyModel::loadHistory() {
  HistoryNotice notice;
  std::vector<RegistryEntry> history = store_.load(notice);
  setHistory(std::move(history), notice);
}

void VerifyModel::setHistoryError(std::optional<QString> error) {
  if (!assignIfChanged(historyError_, std::move(error)))
    return;
  emit historyErrorChanged();
}

// Only local files count, and only the first is checked. Three local files and a web link lead to
// a check of the first file with a count of 3; a drop without local files is declined.
bool VerifyModel::handleDrop(const QList<QUrl>& urls) {
  QList<QUrl> files;
  for (const QUrl& url : urls)
    if (url.isLocalFile())
      files << url;
  if (files.isEmpty())
    return false;
  verify(files.first(), static_cast<int>(files.size()));
  return true;
}

// Can be called while a check is running. The old request is told to stop and the new id makes its
// remaining callbacks stale, so there is no need to wait for it.
void VerifyModel::verify(const QUrl& url, int droppedCount) {
  if (task_)
    task_->request_stop();
  const QUuid id = QUuid::createUuid();
  requestID_ = id;
  const QString name = url.fileName();
  // The note that one file is checked appears from two dropped files on; otherwise an earlier note
  // is removed.
  setNote(droppedCount >= 2 ? std::optional(localized("verify.oneFileNote", {{QStringLiteral("name"), name}}))
                            : std::nullopt);
  // The typed text belonged to the previous verdict.
  setTestText(QString());
  // Starts at 0 of 1, so the total is not zero before the first report.
  setState(Running{name, 0, 1});

  // Each request has its own stop source. Sharing it keeps it alive for the worker after task_ has
  // moved on to the next request.
  auto stop = std::make_shared<std::stop_source>();
  task_ = stop;
  const QPointer<VerifyModel> guard(this);
  const EngineServices engine = engine_;
  const RegistryStore store = store_;
  (void)QtConcurrent::run(QThreadPool::globalInstance(), [guard, engine, store, url, id, name, stop] {
    const Progress progress = [guard, id, name](int done, int total) {
      postToMain(guard, [guard, id, name, done, total] {
        if (guard->requestID_ != id)
          return;
        // Replaces the counts but carries the searching flag over, because the stage arrives by a
        // separate callback.
        if (const auto* running = std::get_if<Running>(&guard->state_))
          guard->setState(Running{name, done, total, running->searching});
      });
    };
    const DocumentVerifier::StageReport stage = [guard, id](DocumentVerifier::Stage now) {
      postToMain(guard, [guard, id, now] {
        if (guard->requestID_ != id)
          return;
        if (const auto* running = std::get_if<Running>(&guard->state_)) {
          // The counterpart of the progress report: changes the searching flag and keeps the
          // counts.
          Running next = *running;
          next.searching = now == DocumentVerifier::Stage::searching;
          guard->setState(std::move(next));
        }
      });
    };
    CheckOutcome outcome = checkFile(url, engine, progress, stage, stop->get_token());
    // The verdict is matched against the history as it is now, records the
    // command line made meanwhile included.
    HistoryNotice notice;
    std::vector<RegistryEntry> history = store.load(notice);
    postToMain(guard, [guard, id, name, stop, outcome = std::move(outcome), history = std::move(history),
                       notice]() mutable {
      VerifyModel* self = guard.data();
      // Sent before the check for staleness, so it goes out for superseded requests too.
      emit self->requestFinished();
      if (self->requestID_ != id || stop->stop_requested())
        return;
      // A fresh id turns progress reports that are still queued stale, now that the request is
      // over.
      self->requestID_ = QUuid::createUuid();
      self->task_.reset();
      // Goes in before the state, so that whoever reacts to the verdict already finds the match
      // against the fresh history.
      self->setHistory(std::move(history), notice);
      if (const auto* result = std::get_if<VerificationResult>(&outcome)) {
        self->setState(Finished{name, *result});
      } else {
        const auto& failure = std::get<Failure>(outcome);
        const char* key = failure.refused ? trKey("verify.refused") : trKey("verify.failed");
        self->setState(Failed{localized(key, {{QStringLiteral("name"), name}}), failure.message});
      }
    });
  });
}

// An exception from the store does not leave this method. The log gets the path and the system's
// error, the user a general message.
void VerifyModel::clearHistory() {
  try {
    store_.clear();
    setHistoryError(std::nullopt);
  } catch (const std::filesystem::filesystem_error& error) {
    qCWarning(lcHistory) << "clearing the history" << error.path1().c_str() << "failed:"
                         << error.code().message().c_str() << "(errno" << error.code().value() << ")";
    setHistoryError(localized("history.clearFailed"));
  } catch (...) {
    qCWarning(lcHistory) << "clearing the history failed with an unknown exception";
    setHistoryError(localized("history.clearFailed"));
  }
  // Reloaded after success and failure alike, so the list shows what the store really holds.
  loadHistory();
}

std::optional<RegistryMatch> VerifyModel::historyMatch(const MarkPayload& payload) const {
  return Registry::match(payload, history_);
}

// Tells "nothing to test" from "does not match": text that normalizes to nothing gives no answer
// at all.
std::optional<VerifyModel::TestMatch> VerifyModel::testMatch(const MarkPayload& payload) const {
  if (InvisibleMark::normalize(testText_.toStdString()).empty())
    return std::nullopt;
  return testCandidate(payload) ? TestMatch::match : TestMatch::noMatch;
}

// Uses the day and the text hash from the mark itself, not today's date, so the answer does not
// depend on when the check is made.
std::optional<CandidateText::Candidate> VerifyModel::testCandidate(const MarkPayload& payload) const {
  return CandidateText::firstMatch(testText_, QString::fromStdString(InvisibleMark::isoDate(payload.day)),
                                   payload.textHash28);
}

// Repeats the search at each call instead of storing it. testMatchText does the same with the same
// input, so form and text belong to one candidate.
QString VerifyModel::testMatchForm() const {
  const MarkPayload* p = foundPayload();
  const auto candidate = p ? testCandidate(*p) : std::nullopt;
  return candidate ? CandidateText::formName(candidate->form) : QString();
}

QString VerifyModel::testMatchText() const {
  const MarkPayload* p = foundPayload();
  const auto candidate = p ? testCandidate(*p) : std::nullopt;
  return candidate ? candidate->text : QString();
}

// Null unless a check has finished and found a mark. The pointer leads into state_, so it must not
// be held across a setState.
const MarkPayload* VerifyModel::foundPayload() const {
  if (const auto* finished = std::get_if<Finished>(&state_))
    if (const auto* found = finished->result.foundValue())
      return &found->payload;
  return nullptr;
}

// Tied to the order of the alternatives in the State variant: moving or inserting one there means
// changing these numbers too. Whatever is not listed counts as Idle.
VerifyModel::Status VerifyModel::status() const {
  switch (state_.index()) {
  case 0: return Status::Running;
  case 1: return Status::Finished;
  case 2: return Status::Failed;
  default: return Status::Idle;
  }
}

// A failed check gives an empty name here; its title already contains the name.
QString VerifyModel::fileName() const {
  if (const auto* r = std::get_if<Running>(&state_))
    return r->name;
  if (const auto* f = std::get_if<Finished>(&state_))
    return f->name;
  return QString();
}

// Gives 0 outside a running check, as totalSteps does, so a caller that divides the two has to
// expect a zero total.
int VerifyModel::doneSteps() const {
  const auto* r = std::get_if<Running>(&state_);
  return r ? r->done : 0;
}

int VerifyModel::totalSteps() const {
  const auto* r = std::get_if<Running>(&state_);
  return r ? r->total : 0;
}

bool VerifyModel::isSearching() const {
  const auto* r = std::get_if<Running>(&state_);
  return r && r->searching;
}

bool VerifyModel::isFound() const { return foundPayload() != nullptr; }

// -1 stands for no mark found, so it must not be read as a mode.
int VerifyModel::foundMode() const {
  const MarkPayload* p = foundPayload();
  return p ? static_cast<int>(p->mode) : -1;
}

QString VerifyModel::foundIssuedOn() const {
  const MarkPayload* p = foundPayload();
  return p ? QString::fromStdString(p->issuedOn()) : QString();
}

// Pads with zeros to seven hexadecimal digits: 0x1a2b3 becomes "001a2b3".
QString VerifyModel::foundHash() const {
  const MarkPayload* p = foundPayload();
  return p ? QStringLiteral("%1").arg(p->textHash28, 7, 16, QLatin1Char('0')) : QString();
}

QVariantList VerifyModel::foundPages() const {
  QVariantList pages;
  if (const auto* finished = std::get_if<Finished>(&state_))
    if (const auto* found = finished->result.foundValue())
      for (int index : found->pages)
        pages << index + 1; // shown to people: numbered from 1
  return pages;
}

// Builds on foundPages, whose numbers already start at 1, so nothing is added here.
QString VerifyModel::foundPagesText() const {
  QStringList pages;
  for (const QVariant& page : foundPages())
    pages << QString::number(page.toInt());
  return listText(pages);
}

int VerifyModel::resultPageCount() const {
  const auto* finished = std::get_if<Finished>(&state_);
  return finished ? finished->result.pageCount() : 0;
}

QString VerifyModel::failedTitle() const {
  const auto* f = std::get_if<Failed>(&state_);
  return f ? f->title : QString();
}

QString VerifyModel::failedMessage() const {
  const auto* f = std::get_if<Failed>(&state_);
  return f ? f->message : QString();
}

// None covers two cases: no mark was found, or the typed text holds nothing to test.
VerifyModel::TestResult VerifyModel::testResult() const {
  const MarkPayload* p = foundPayload();
  const auto answer = p ? testMatch(*p) : std::nullopt;
  if (!answer)
    return TestResult::None;
  return *answer == TestMatch::match ? TestResult::Match : TestResult::NoMatch;
}

namespace {
QStringList textsOf(const std::vector<std::string>& items) {
  QStringList list;
  for (const auto& item : items)
    list << QString::fromStdString(item);
  return list;
}
} // namespace

// Builds a new list at each call. The keys are what the interface reads by name, so renaming one
// here breaks its readers without a compile error.
QVariantList VerifyModel::historyList() const {
  QVariantList list;
  for (const auto& entry : history_)
    list << QVariantMap{{QStringLiteral("text"), QString::fromStdString(entry.text)},
                        {QStringLiteral("issuedOn"), QString::fromStdString(entry.issuedOn)},
                        {QStringLiteral("mode"), static_cast<int>(entry.mode)},
                        {QStringLiteral("files"), textsOf(entry.files)}};
  return list;
}

// An empty map means that there is no mark or that no history entry fits it. It depends on both
// state and history, which is why both setters send currentMatchChanged.
QVariantMap VerifyModel::currentMatch() const {
  const MarkPayload* p = foundPayload();
  const auto match = p ? historyMatch(*p) : std::nullopt;
  if (!match)
    return {};
  return {{QStringLiteral("text"), QString::fromStdString(match->text)},
          {QStringLiteral("files"), textsOf(match->files)},
          {QStringLiteral("sameDate"), match->sameDate}};
}

} // namespace quorvenda
