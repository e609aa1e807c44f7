// SPDX-License-Identifier: AGPL-3.0-or-later
// VerifyModel: the verification section. One file at a time is read and verified
// on a background thread; a newer request cancels the older one, and only the
// current request (requestID) may write progress or its verdict. It also holds
// the history of issued watermarks for matching and for the history list.
#pragma once

#include "quorvenda/mark/DocumentVerifier.h"
#include "quorvenda/mark/MarkPayload.h"
#include "model/CandidateText.h"
#include "model/EngineServices.h"
#include "quorvenda/registry/Registry.h"
#include "quorvenda/registry/RegistryStore.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <stop_token>
#include <variant>
#include <vector>

namespace quorvenda {

class VerifyModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Owned by AppModel")
  Q_PROPERTY(Status status READ status NOTIFY stateChanged)
  Q_PROPERTY(QString fileName READ fileName NOTIFY stateChanged)
  Q_PROPERTY(int done READ doneSteps NOTIFY stateChanged)
  Q_PROPERTY(int total READ totalSteps NOTIFY stateChanged)
  /// While running: the plain read found nothing and the slower search for a moved or rescaled mark runs.
  Q_PROPERTY(bool searching READ isSearching NOTIFY stateChanged)
  Q_PROPERTY(bool found READ isFound NOTIFY stateChanged)
  /// A WatermarkSettings.Mode value; -1 when nothing was found.
  Q_PROPERTY(int foundMode READ foundMode NOTIFY stateChanged)
  Q_PROPERTY(QString foundIssuedOn READ foundIssuedOn NOTIFY stateChanged)
  Q_PROPERTY(QString foundHash READ foundHash NOTIFY stateChanged)
  Q_PROPERTY(QVariantList foundPages READ foundPages NOTIFY stateChanged)
  /// The same pages as a list in words ("1, 2 and 4").
  Q_PROPERTY(QString foundPagesText READ foundPagesText NOTIFY stateChanged)
  Q_PROPERTY(int pageCount READ resultPageCount NOTIFY stateChanged)
  Q_PROPERTY(QString failedTitle READ failedTitle NOTIFY stateChanged)
  Q_PROPERTY(QString failedMessage READ failedMessage NOTIFY stateChanged)
  Q_PROPERTY(QString note READ noteText NOTIFY noteChanged)
  Q_PROPERTY(QString testText READ testText WRITE setTestText NOTIFY testTextChanged)
  Q_PROPERTY(TestResult testResult READ testResult NOTIFY testResultChanged)
  /// Which reading of the test text matched ("asTyped", "enDash", "withDate", "enDashWithDate"), and
  /// that text; empty without a match.
  Q_PROPERTY(QString testMatchForm READ testMatchForm NOTIFY testResultChanged)
  Q_PROPERTY(QString testMatchText READ testMatchText NOTIFY testResultChanged)
  Q_PROPERTY(bool isImporterPresented READ isImporterPresented WRITE setImporterPresented NOTIFY
                 isImporterPresentedChanged)
  Q_PROPERTY(QVariantList history READ historyList NOTIFY historyChanged)
  Q_PROPERTY(QVariantMap currentMatch READ currentMatch NOTIFY currentMatchChanged)
  Q_PROPERTY(QString historyError READ historyErrorText NOTIFY historyErrorChanged)
  /// What the last load of the history found wrong with its file (damaged, read from the backup).
  Q_PROPERTY(QString historyNotice READ historyNoticeText NOTIFY historyNoticeChanged)

public:
  struct Idle {
    bool operator==(const Idle&) const = default;
  };
  struct Running {
    QString name;
    int done = 0;
    int total = 1;
    bool searching = false;
    bool operator==(const Running&) const = default;
  };
  struct Finished {
    QString name;
    VerificationResult result;
    bool operator==(const Finished&) const = default;
  };
  struct Failed {
    QString title;
    QString message;
    bool operator==(const Failed&) const = default;
  };
  using State = std::variant<Running, Finished, Failed, Idle>;

  enum class TestMatch { match, noMatch };

  // What QML sees of the state and of the test text's answer.
  enum class Status { Idle, Running, Finished, Failed };
  Q_ENUM(Status)
  enum class TestResult { None, Match, NoMatch };
  Q_ENUM(TestResult)

  /// Loads the history of the store at once.
  VerifyModel(EngineServices engine, RegistryStore store, QObject* parent = nullptr);
  ~VerifyModel() override;

  const State& state() const { return state_; }
  std::optional<QString> note() const { return note_; }
  QString testText() const { return testText_; }
  void setTestText(const QString& text);
  bool isImporterPresented() const { return isImporterPresented_; }
  void setImporterPresented(bool presented);
  const std::vector<RegistryEntry>& history() const { return history_; }
  /// The history as just loaded, with what the load said about its file.
  void setHistory(std::vector<RegistryEntry> history, const HistoryNotice& notice = {});
  std::optional<QString> historyNotice() const { return historyNotice_; }
  std::optional<QString> historyError() const { return historyError_; }
  const RegistryStore& store() const { return store_; }
  /// Reads the history file again: the command line shares it, and may have
  /// recorded or cleared since the app last looked.
  void loadHistory();

  /// Verifies the first file location of a drop, with a note when several were dropped.
  Q_INVOKABLE bool handleDrop(const QList<QUrl>& urls);
  /// droppedCount is 1 for the file picker.
  Q_INVOKABLE void verify(const QUrl& url, int droppedCount = 1);
  Q_INVOKABLE void clearHistory();
  std::optional<RegistryMatch> historyMatch(const MarkPayload& payload) const;
  /// None for an empty (or blank) test text. The text as typed matches, or one of its readings
  /// (CandidateText): " - " as " – ", and the app's date suffix of the mark's day.
  std::optional<TestMatch> testMatch(const MarkPayload& payload) const;
  /// The reading that matched, if any.
  std::optional<CandidateText::Candidate> testCandidate(const MarkPayload& payload) const;

  // QML faces.
  Status status() const;
  QString fileName() const;
  int doneSteps() const;
  int totalSteps() const;
  bool isSearching() const;
  bool isFound() const;
  int foundMode() const;
  QString foundIssuedOn() const;
  /// The text hash of the mark found, as exactly 7 lower-case hexadecimal digits.
  QString foundHash() const;
  /// The pages that carry the mark, numbered from 1 (the verifier gives 0-based indices).
  QVariantList foundPages() const;
  QString foundPagesText() const;
  int resultPageCount() const;
  QString failedTitle() const;
  QString failedMessage() const;
  QString noteText() const { return note_.value_or(QString()); }
  TestResult testResult() const;
  QString testMatchForm() const;
  QString testMatchText() const;
  QVariantList historyList() const;
  QVariantMap currentMatch() const;
  QString historyErrorText() const { return historyError_.value_or(QString()); }
  QString historyNoticeText() const { return historyNotice_.value_or(QString()); }

signals:
  void stateChanged();
  void noteChanged();
  void testTextChanged();
  void testResultChanged();
  void isImporterPresentedChanged();
  void historyChanged();
  void currentMatchChanged();
  void historyErrorChanged();
  void historyNoticeChanged();
  /// A verification's outcome came back to the main thread, whether it still applied or not.
  void requestFinished();

private:
  struct Request;
  void setState(State state);
  void setNote(std::optional<QString> note);
  void setHistoryError(std::optional<QString> error);
  const MarkPayload* foundPayload() const;

  EngineServices engine_;
  RegistryStore store_;
  State state_ = Idle{};
  std::optional<QString> note_;
  QString testText_;
  bool isImporterPresented_ = false;
  std::vector<RegistryEntry> history_;
  std::optional<QString> historyError_;
  std::optional<QString> historyNotice_;
  std::shared_ptr<std::stop_source> task_;
  QUuid requestID_;
};

} // namespace quorvenda
