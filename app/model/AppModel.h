// SPDX-License-Identifier: AGPL-3.0-or-later
// AppModel: the application's root model. It owns the parts and wires them: the
// documents (DocumentListModel) and the refusals of the last import, the settings
// (WatermarkSettings), the processing run with its results (ProcessingRun), saving
// (OutputSaver) and the verify model. Itself it keeps the section shown, the import
// of files with their page counting, and the preview of the selected page.
//
// Every field is read and written on the main thread only. File reading, page
// counting, previews, processing, saving and verification run on background threads
// and hand their results back through queued calls, where a staleness check (a
// document id, a run, a progress token) decides whether they still apply.
#pragma once

#include "model/DocumentListModel.h"
#include "model/EngineServices.h"
#include "model/OutputSaver.h"
#include "model/PreviewRenderer.h"
#include "model/ProcessingRun.h"
#include "model/VerifyModel.h"
#include "model/WatermarkSettings.h"
#include "quorvenda/watermark/WatermarkOptions.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace quorvenda {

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
  Q_PROPERTY(Section section READ section WRITE setSection NOTIFY sectionChanged)
  Q_PROPERTY(quorvenda::VerifyModel* verification READ verification CONSTANT)
  Q_PROPERTY(quorvenda::DocumentListModel* documents READ documents CONSTANT)
  Q_PROPERTY(quorvenda::RejectedListModel* rejected READ rejected CONSTANT)
  Q_PROPERTY(quorvenda::WatermarkSettings* settings READ settings CONSTANT)
  Q_PROPERTY(quorvenda::ProcessingRun* run READ run CONSTANT)
  Q_PROPERTY(quorvenda::OutputSaver* saver READ saver CONSTANT)
  Q_PROPERTY(bool isImporterPresented READ isImporterPresented WRITE setImporterPresented NOTIFY
                 isImporterPresentedChanged)
  Q_PROPERTY(bool isImporting READ isImporting NOTIFY isImportingChanged)
  Q_PROPERTY(int pageIndex READ pageIndex WRITE setPageIndex NOTIFY pageIndexChanged)
  Q_PROPERTY(QImage previewImage READ previewImage NOTIFY previewImageChanged)
  Q_PROPERTY(bool hasPreviewImage READ hasPreviewImage NOTIFY previewImageChanged)
  Q_PROPERTY(QString previewError READ previewErrorText NOTIFY previewErrorChanged)
  Q_PROPERTY(bool isPreviewLoading READ isPreviewLoading NOTIFY isPreviewLoadingChanged)
  Q_PROPERTY(bool canProcess READ canProcess NOTIFY inputsChanged)
  Q_PROPERTY(QString processHint READ processHintText NOTIFY inputsChanged)

public:
  enum class Section { Watermark, Verify };
  Q_ENUM(Section)

  AppModel(EngineServices engine, RegistryStore store, QObject* parent = nullptr);
  /// The model of the application: the real engine, and the history at its default place.
  /// (No default constructor: programs built on fakes then link no engine road.)
  static AppModel* create(QObject* parent = nullptr);
  ~AppModel() override;

  Section section() const { return section_; }
  void setSection(Section section);
  VerifyModel* verification() const { return verification_; }
  DocumentListModel* documents() const { return documents_; }
  RejectedListModel* rejected() const { return rejected_; }
  WatermarkSettings* settings() const { return settings_; }
  ProcessingRun* run() const { return run_; }
  OutputSaver* saver() const { return saver_; }

  // Documents and import.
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
  Q_INVOKABLE void removeDocumentID(const QString& id) { removeDocument(QUuid(id)); }
  Q_INVOKABLE void clearRejected() { rejected_->set({}); }
  void discardResultsIfDone();

  // Preview.
  int pageIndex() const { return pageIndex_; }
  void setPageIndex(int index);
  QImage previewImage() const { return previewImage_; }
  bool hasPreviewImage() const { return !previewImage_.isNull(); }
  std::optional<QString> previewError() const { return previewError_; }
  QString previewErrorText() const { return previewError_.value_or(QString()); }
  bool isPreviewLoading() const { return isPreviewLoading_; }
  PreviewKey previewKey() const;
  /// Starts the preview of the key, cancelling the one before; settings-only changes wait 150 ms first.
  void refreshPreview(const PreviewKey& key);
  Q_INVOKABLE void refreshPreview() { refreshPreview(previewKey()); }
  /// Cancels the running preview (the pane went away); it writes nothing more.
  Q_INVOKABLE void cancelPreview();
  Q_INVOKABLE void movePage(int delta);
  PreviewRenderer& renderer() { return *renderer_; }

  // Processing.
  bool canProcess() const;
  std::optional<QString> processHint() const;
  QString processHintText() const { return processHint().value_or(QString()); }
  Q_INVOKABLE void process();
  /// The cancel button: stops the running run, if any.
  Q_INVOKABLE void cancelProcessing() { run_->cancel(); }
  /// Back to an empty start: no documents, no results, a new seed; the text and settings stay.
  Q_INVOKABLE void startOver();

signals:
  void sectionChanged();
  void isImporterPresentedChanged();
  void isImportingChanged();
  /// An import batch has been applied to the lists.
  void importFinished();
  /// A page count came back from the engine, whether its document is still there or not.
  void pageCountFinished();
  void pageIndexChanged();
  void previewImageChanged();
  void previewErrorChanged();
  void isPreviewLoadingChanged();
  /// Something that canProcess or the hint read has changed.
  void inputsChanged();
  /// The preview key, or the selected document behind a key without one (which one, whether it
  /// failed), differs from what was last announced: the view restarts the preview.
  void previewKeyChanged();

private:
  struct PreviewRun;
  /// What the preview shows depends on: a key without a document stays the same while a document is
  /// selected and while its read fails, yet the pane must then show loading, then the failure.
  struct PreviewSubject {
    PreviewKey key;
    std::optional<QUuid> selectedID;
    std::optional<QString> selectedError;
    bool operator==(const PreviewSubject&) const = default;
  };

  void setIsImporting(bool value);
  void setPreviewImage(QImage image);
  void setPreviewError(std::optional<QString> error);
  void setIsPreviewLoading(bool value);
  void announcePreviewKey();
  void applyImport(const QList<FileLoader::Outcome>& outcomes);
  void countPages(const DocumentItem& document);
  void startRender(const std::shared_ptr<PreviewRun>& run, const DocumentItem& document, const PreviewKey& key);

  EngineServices engine_;
  QPointer<AppModel> self_;
  Section section_ = Section::Watermark;
  VerifyModel* verification_ = nullptr;
  DocumentListModel* documents_ = nullptr;
  RejectedListModel* rejected_ = nullptr;
  WatermarkSettings* settings_ = nullptr;
  ProcessingRun* run_ = nullptr;
  OutputSaver* saver_ = nullptr;
  bool isImporterPresented_ = false;
  bool isImporting_ = false;
  int pageIndex_ = 0;
  QImage previewImage_;
  std::optional<QString> previewError_;
  bool isPreviewLoading_ = false;
  std::unique_ptr<PreviewRenderer> renderer_;
  std::optional<PreviewKey> lastPreviewKey_;
  std::optional<PreviewSubject> announcedPreviewSubject_;
  std::shared_ptr<PreviewRun> previewRun_;
};

/// A QImage over the bitmap's pixels, without a copy; the image keeps the bitmap alive.
QImage imageOf(const Bitmap& bitmap);

} // namespace quorvenda
