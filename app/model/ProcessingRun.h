// SPDX-License-Identifier: AGPL-3.0-or-later
// ProcessingRun: one run over the ready documents and its state machine
// (editing -> processing -> done, back to editing when cancelled or discarded), its
// progress, the results it makes (ResultListModel) and the history entry it leaves.
//
// Documents go through the issuing service one after the other on the thread pool
// (over the engine's roads of EngineServices); each outcome comes back to the main
// thread, where a newer run or a stop request makes it stale. The service also
// names the outputs and makes the history entry, which is written off the GUI
// thread once the run is done.
#pragma once

#include "quorvenda/core/EngineError.h"
#include "model/Documents.h"
#include "model/EngineServices.h"
#include "model/ResultListModel.h"
#include "quorvenda/registry/RegistryStore.h"
#include "quorvenda/roads/Issuing.h"
#include "quorvenda/watermark/WatermarkOptions.h"

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <stop_token>

namespace quorvenda {

class VerifyModel;

class ProcessingRun : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Owned by the application model")
  Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
  Q_PROPERTY(QString progressLabel READ progressLabel NOTIFY progressLabelChanged)
  Q_PROPERTY(double progressFraction READ progressFraction NOTIFY progressFractionChanged)
  Q_PROPERTY(quorvenda::ResultListModel* results READ results CONSTANT)
  Q_PROPERTY(QString historyError READ historyErrorText NOTIFY historyErrorChanged)

public:
  enum class Phase { Editing, Processing, Done };
  Q_ENUM(Phase)

  /// The history goes to the verify model's store, and the verify model sees it at once.
  ProcessingRun(EngineServices engine, VerifyModel* verification, QObject* parent = nullptr);
  ~ProcessingRun() override;

  Phase phase() const { return phase_; }
  QString progressLabel() const { return progressLabel_; }
  double progressFraction() const { return progressFraction_; }
  ResultListModel* results() const { return results_; }
  std::optional<QString> historyError() const { return historyError_; }
  QString historyErrorText() const { return historyError_.value_or(QString()); }
  bool isTaskRunning() const { return run_ != nullptr; }

  /// Starts a run over the documents with the options; the results of the last run go.
  /// The skipped documents (those that failed before, a locked PDF say) end the results
  /// as failed rows with their reasons, so the summary counts and names them.
  void start(QList<DocumentItem> documents, WatermarkOptions options, QList<DocumentItem> skipped = {});
  /// Stops the running run, if any; it ends in editing without results.
  void cancel();
  /// After a run: drops the results and goes back to editing.
  void discardIfDone();
  /// Back to the start: no run, no results, no progress.
  void reset();

signals:
  void phaseChanged();
  void progressLabelChanged();
  void progressFractionChanged();
  void historyErrorChanged();
  /// A document's outcome came back to the main thread, whether it still applied or not.
  void documentFinished();
  /// The run is over (done with its history written, or cancelled).
  void finished();

private:
  struct Run;

  void setPhase(Phase phase);
  void setProgressLabel(const QString& label);
  void setProgressFraction(double fraction);
  void setHistoryError(std::optional<QString> error);
  void processNext(const std::shared_ptr<Run>& run);
  void finishDocument(const std::shared_ptr<Run>& run, const DocumentItem& document,
                      const std::shared_ptr<Issued>& issued);
  void finishRun(const std::shared_ptr<Run>& run);
  void applyProgress(const QUuid& token, int index, int total, int done, int pages, bool isPDF);
  void recordHistory(const std::shared_ptr<Run>& run);

  EngineServices engine_;
  VerifyModel* verification_;
  ResultListModel* results_;
  QPointer<ProcessingRun> self_;
  Phase phase_ = Phase::Editing;
  QString progressLabel_;
  double progressFraction_ = 0;
  std::optional<QString> historyError_;
  std::shared_ptr<Run> run_; // present while a run exists
  std::shared_ptr<Run> last_; // the run whose results are shown
  QUuid progressToken_;
};

using Phase = ProcessingRun::Phase;

} // namespace quorvenda
