// SPDX-License-Identifier: AGPL-3.0-or-later
// AppModel: the one observable model of the application: documents and import,
// settings and preview, processing and saving. It owns the verify model.
//
// Every field is read and written on the main thread only. File reading, page
// counting, previews, processing and verification run on background threads and
// hand their results back through queued calls, where a staleness check (a
// document id, a run, a progress token) decides whether they still apply.
//
// For QML, enumerations are exposed as their raw text values ("reinforced",
// "processing", ...) and lists as lists of maps; C++ callers use the typed accessors.
#pragma once

#include "model/Documents.h"
#include "model/EngineServices.h"
#include "model/PreviewRenderer.h"
#include "model/VerifyModel.h"
#include "quorvenda/core/EngineError.h"
#include "quorvenda/core/OutputNaming.h"
#include "quorvenda/watermark/WatermarkOptions.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace quorvenda {

enum class AppSection { watermark, verify };
enum class Phase { editing, processing, done };

/// What a preview request is about; a change of it restarts the preview.
struct PreviewKey {
  std::optional<QUuid> documentID; ///< none unless the selected document is ready
  int pageIndex = 0;
  WatermarkOptions options;
  bool operator==(const PreviewKey&) const = default;
};

class AppModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The application makes the one instance and hands it to the views.
  QML_UNCREATABLE("Created by the application")
  Q_PROPERTY(QString section READ sectionName WRITE setSectionName NOTIFY sectionChanged)
  Q_PROPERTY(quorvenda::VerifyModel* verification READ verification CONSTANT)
  Q_PROPERTY(QVariantList documents READ documentList NOTIFY documentsChanged)
  Q_PROPERTY(QVariantList rejected READ rejectedList NOTIFY rejectedChanged)
  Q_PROPERTY(QString selectedID READ selectedIDText NOTIFY selectedIDChanged)
  Q_PROPERTY(bool isImporterPresented READ isImporterPresented WRITE setImporterPresented NOTIFY
                 isImporterPresentedChanged)
  Q_PROPERTY(bool isImporting READ isImporting NOTIFY isImportingChanged)
  Q_PROPERTY(QString baseText READ baseText WRITE setBaseText NOTIFY baseTextChanged)
  Q_PROPERTY(bool addDate READ addDate WRITE setAddDate NOTIFY addDateChanged)
  Q_PROPERTY(QString mode READ modeName WRITE setModeName NOTIFY modeChanged)
  Q_PROPERTY(bool invisibleMark READ invisibleMark WRITE setInvisibleMark NOTIFY invisibleMarkChanged)
  Q_PROPERTY(QString colorHex READ colorHex WRITE setColorHex NOTIFY colorHexChanged)
  Q_PROPERTY(quint32 seed READ seed WRITE setSeed NOTIFY seedChanged)
  Q_PROPERTY(double opacityPercent READ opacityPercent WRITE setOpacityPercent NOTIFY opacityPercentChanged)
  Q_PROPERTY(QString size READ sizeName WRITE setSizeName NOTIFY sizeChanged)
  Q_PROPERTY(QString density READ densityName WRITE setDensityName NOTIFY densityChanged)
  Q_PROPERTY(int pageIndex READ pageIndex WRITE setPageIndex NOTIFY pageIndexChanged)
  Q_PROPERTY(QImage previewImage READ previewImage NOTIFY previewImageChanged)
  Q_PROPERTY(bool hasPreviewImage READ hasPreviewImage NOTIFY previewImageChanged)
  Q_PROPERTY(QString previewError READ previewErrorText NOTIFY previewErrorChanged)
  Q_PROPERTY(bool isPreviewLoading READ isPreviewLoading NOTIFY isPreviewLoadingChanged)
  Q_PROPERTY(QString phase READ phaseName NOTIFY phaseChanged)
  Q_PROPERTY(QString progressLabel READ progressLabel NOTIFY progressLabelChanged)
  Q_PROPERTY(double progressFraction READ progressFraction NOTIFY progressFractionChanged)
  Q_PROPERTY(QVariantList results READ resultList NOTIFY resultsChanged)
  Q_PROPERTY(QString saveError READ saveErrorText NOTIFY saveErrorChanged)
  Q_PROPERTY(QString historyError READ historyErrorText NOTIFY historyErrorChanged)
  Q_PROPERTY(QString watermarkText READ watermarkText NOTIFY inputsChanged)
  Q_PROPERTY(bool canProcess READ canProcess NOTIFY inputsChanged)
  Q_PROPERTY(QString processHint READ processHintText NOTIFY inputsChanged)
  Q_PROPERTY(bool hasSavedResults READ hasSavedResults NOTIFY resultsChanged)
  Q_PROPERTY(int readyResultCount READ readyResultCount NOTIFY resultsChanged)
  Q_PROPERTY(QVariantMap selectedDocument READ selectedDocumentMap NOTIFY selectedDocumentChanged)

public:
  AppModel(EngineServices engine, RegistryStore store, QObject* parent = nullptr);
  /// The model of the application: the real engine, and the history at its default place.
  /// (No default constructor: programs built on fakes then link no engine road.)
  static AppModel* create(QObject* parent = nullptr);
  ~AppModel() override;

  // Documents and import.
  AppSection section() const { return section_; }
  void setSection(AppSection section);
  VerifyModel* verification() const { return verification_; }
  const QList<DocumentItem>& documents() const { return documents_; }
  const QList<RejectedFile>& rejected() const { return rejected_; }
  std::optional<QUuid> selectedID() const { return selectedID_; }
  bool isImporterPresented() const { return isImporterPresented_; }
  void setImporterPresented(bool presented);
  bool isImporting() const { return isImporting_; }

  /// Drops arrive as a list of locations at once; refused while processing, or when none is a file.
  Q_INVOKABLE bool handleDrop(const QList<QUrl>& urls);
  Q_INVOKABLE void importFiles(const QList<QUrl>& urls);
  Q_INVOKABLE void presentImporter();
  void select(const DocumentItem& document);
  Q_INVOKABLE void selectID(const QString& id);
  void removeDocument(const QUuid& id);
  Q_INVOKABLE void removeDocumentID(const QString& id);
  Q_INVOKABLE void clearRejected();
  QList<DocumentItem> readyDocuments() const;
  const DocumentItem* selectedDocument() const;
  void discardResultsIfDone();

  // Settings and preview.
  QString baseText() const { return baseText_; }
  void setBaseText(const QString& text);
  bool addDate() const { return addDate_; }
  void setAddDate(bool value);
  ProtectionMode mode() const { return mode_; }
  void setMode(ProtectionMode mode);
  bool invisibleMark() const { return invisibleMark_; }
  void setInvisibleMark(bool value);
  QString colorHex() const { return colorHex_; }
  void setColorHex(const QString& hex);
  quint32 seed() const { return seed_; }
  void setSeed(quint32 seed);
  double opacityPercent() const { return opacityPercent_; }
  void setOpacityPercent(double percent);
  WatermarkSize size() const { return size_; }
  void setSize(WatermarkSize size);
  WatermarkDensity density() const { return density_; }
  void setDensity(WatermarkDensity density);
  int pageIndex() const { return pageIndex_; }
  void setPageIndex(int index);

  QImage previewImage() const { return previewImage_; }
  bool hasPreviewImage() const { return !previewImage_.isNull(); }
  std::optional<QString> previewError() const { return previewError_; }
  bool isPreviewLoading() const { return isPreviewLoading_; }

  QString watermarkText() const;
  WatermarkOptions options() const;
  PreviewKey previewKey() const;
  /// Starts the preview of the key, cancelling the one before; settings-only changes wait 150 ms first.
  void refreshPreview(const PreviewKey& key);
  Q_INVOKABLE void refreshPreview() { refreshPreview(previewKey()); }
  /// Cancels the running preview (the pane went away); it writes nothing more.
  Q_INVOKABLE void cancelPreview();
  Q_INVOKABLE void movePage(int delta);
  PreviewRenderer& renderer() { return *renderer_; }

  // Processing and saving.
  Phase phase() const { return phase_; }
  QString progressLabel() const { return progressLabel_; }
  double progressFraction() const { return progressFraction_; }
  const QList<ResultItem>& results() const { return results_; }
  std::optional<QString> saveError() const { return saveError_; }
  std::optional<QString> historyError() const { return historyError_; }
  bool isProcessingTaskRunning() const { return run_ != nullptr; }

  bool canProcess() const;
  std::optional<QString> processHint() const;
  Q_INVOKABLE void process();
  /// The cancel button: stops the running run, if any.
  Q_INVOKABLE void cancelProcessing();
  Q_INVOKABLE void startOver();
  /// Asks the view for a location (saveRequested); the view answers with saveResult.
  void save(const QUuid& resultID);
  Q_INVOKABLE void save(const QString& resultID);
  Q_INVOKABLE void saveResult(const QString& resultID, const QUrl& location);
  void saveResult(const QUuid& resultID, const QUrl& location);
  /// Asks the view for a folder (saveAllRequested); the view answers with saveAllTo.
  Q_INVOKABLE void saveAll();
  /// Writes every output into the folder, each under a free name: an existing file is never replaced.
  Q_INVOKABLE void saveAllTo(const QUrl& folder);
  Q_INVOKABLE void showResultsInFinder();
  /// Reveals the saved file of one result.
  Q_INVOKABLE void revealResult(const QString& resultID);
  bool hasSavedResults() const;
  /// Results that have data.
  int readyResultCount() const;

  // Seams for tests: how free names are checked, and how saved files are revealed.
  void setExistsCheck(OutputNaming::ExistsFunction exists) { exists_ = std::move(exists); }
  void setRevealer(std::function<void(const QList<QUrl>&)> revealer) { revealer_ = std::move(revealer); }

  // QML faces of the enumerations and optionals.
  QString sectionName() const;
  void setSectionName(const QString& name);
  QString selectedIDText() const { return selectedID_ ? selectedID_->toString(QUuid::WithoutBraces) : QString(); }
  QString modeName() const;
  void setModeName(const QString& name);
  QString sizeName() const;
  void setSizeName(const QString& name);
  QString densityName() const;
  void setDensityName(const QString& name);
  QString phaseName() const;
  QString previewErrorText() const { return previewError_.value_or(QString()); }
  QString saveErrorText() const { return saveError_.value_or(QString()); }
  QString historyErrorText() const { return historyError_.value_or(QString()); }
  QString processHintText() const { return processHint().value_or(QString()); }
  QVariantList documentList() const;
  QVariantList rejectedList() const;
  QVariantList resultList() const;
  /// The selected document as in documentList, empty when none is selected.
  QVariantMap selectedDocumentMap() const;

signals:
  void sectionChanged();
  void documentsChanged();
  void rejectedChanged();
  void selectedIDChanged();
  /// The selected document, or its page count or error, changed.
  void selectedDocumentChanged();
  void isImporterPresentedChanged();
  void isImportingChanged();
  void baseTextChanged();
  void addDateChanged();
  void modeChanged();
  void invisibleMarkChanged();
  void colorHexChanged();
  void seedChanged();
  void opacityPercentChanged();
  void sizeChanged();
  void densityChanged();
  void pageIndexChanged();
  void previewImageChanged();
  void previewErrorChanged();
  void isPreviewLoadingChanged();
  void phaseChanged();
  void progressLabelChanged();
  void progressFractionChanged();
  void resultsChanged();
  void saveErrorChanged();
  void historyErrorChanged();
  /// Something that the derived values (text, canProcess, hint) read has changed.
  void inputsChanged();
  /// The preview key differs from the one last announced: the view restarts the preview.
  void previewKeyChanged();
  void saveRequested(const QString& resultID, const QString& proposedName, const QString& title,
                     const QString& prompt, const QString& mimeType);
  void saveAllRequested(const QString& title, const QString& prompt, const QString& message);

private:
  struct Run;
  struct PreviewRun;

  void setDocuments(QList<DocumentItem> documents);
  void setRejected(QList<RejectedFile> rejected);
  void setSelectedID(std::optional<QUuid> id);
  void setIsImporting(bool value);
  void setPreviewImage(QImage image);
  void setPreviewError(std::optional<QString> error);
  void setIsPreviewLoading(bool value);
  void setPhase(Phase phase);
  void setProgressLabel(const QString& label);
  void setProgressFraction(double fraction);
  void setResults(QList<ResultItem> results);
  void setSaveError(std::optional<QString> error);
  void setHistoryError(std::optional<QString> error);
  void settingChanged();
  void announcePreviewKey();

  void applyImport(const QList<FileLoader::Outcome>& outcomes);
  void countPages(const DocumentItem& document);
  void startRender(const std::shared_ptr<PreviewRun>& run, const DocumentItem& document, const PreviewKey& key);
  void processNext(const std::shared_ptr<Run>& run);
  void finishDocument(const std::shared_ptr<Run>& run, const DocumentItem& document,
                      std::shared_ptr<std::vector<std::uint8_t>> output, std::optional<EngineError> failure);
  void finishRun(const std::shared_ptr<Run>& run);
  void applyProgress(const QUuid& token, int index, int total, int done, int pages, bool isPDF);
  void recordHistory(const WatermarkOptions& options, const std::vector<std::string>& files);

  EngineServices engine_;
  QPointer<AppModel> self_;

  AppSection section_ = AppSection::watermark;
  VerifyModel* verification_ = nullptr;
  QList<DocumentItem> documents_;
  QList<RejectedFile> rejected_;
  std::optional<QUuid> selectedID_;
  bool isImporterPresented_ = false;
  bool isImporting_ = false;
  QString baseText_;
  bool addDate_ = true;
  ProtectionMode mode_ = ProtectionMode::reinforced;
  bool invisibleMark_ = true;
  QString colorHex_;
  quint32 seed_ = 0;
  double opacityPercent_ = 40.0;
  WatermarkSize size_ = WatermarkSize::medium;
  WatermarkDensity density_ = WatermarkDensity::normal;
  int pageIndex_ = 0;
  QImage previewImage_;
  std::optional<QString> previewError_;
  bool isPreviewLoading_ = false;
  Phase phase_ = Phase::editing;
  QString progressLabel_;
  double progressFraction_ = 0;
  QList<ResultItem> results_;
  std::optional<QString> saveError_;
  std::optional<QString> historyError_;
  std::unique_ptr<PreviewRenderer> renderer_;
  std::optional<PreviewKey> lastPreviewKey_;
  std::optional<PreviewKey> announcedPreviewKey_;
  std::shared_ptr<PreviewRun> previewRun_;
  std::shared_ptr<Run> run_; // the processing task, present while a run exists
  QUuid progressToken_;
  int importsRunning_ = 0;

  OutputNaming::ExistsFunction exists_;
  std::function<void(const QList<QUrl>&)> revealer_;
};

/// A QImage over the bitmap's pixels, without a copy; the image keeps the bitmap alive.
QImage imageOf(const Bitmap& bitmap);

} // namespace quorvenda
