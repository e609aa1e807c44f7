// SPDX-License-Identifier: AGPL-3.0-or-later
// OutputSaver: saving the results of a run. It asks the view for a location (a file
// for one result, a folder for all), has the issuing service write there off the
// GUI thread, then records on the main thread where each result went and the error
// of the last save. Into a folder every output gets a free name and appears whole
// or not at all, never replacing a file. It also reveals saved files in the file
// manager.
#pragma once

#include "model/ResultListModel.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace quorvenda {

class OutputSaver : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Owned by the application model")
  Q_PROPERTY(QString saveError READ saveErrorText NOTIFY saveErrorChanged)
  Q_PROPERTY(bool isSaving READ isSaving NOTIFY isSavingChanged)
  /// The folder that no file manager could show after the last reveal, empty otherwise.
  Q_PROPERTY(QString revealFailedFolder READ revealFailedFolder NOTIFY revealFailedFolderChanged)

public:
  explicit OutputSaver(ResultListModel* results, QObject* parent = nullptr);

  std::optional<QString> saveError() const { return saveError_; }
  QString saveErrorText() const { return saveError_.value_or(QString()); }
  bool isSaving() const { return running_ > 0; }

  /// Asks the view for a location (saveRequested); the view answers with saveResult.
  void save(const QUuid& resultID);
  Q_INVOKABLE void save(const QString& resultID) { save(QUuid(resultID)); }
  /// Writes the result at the location the user chose (replacing what is there, as confirmed).
  void saveResult(const QUuid& resultID, const QUrl& location);
  Q_INVOKABLE void saveResult(const QString& resultID, const QUrl& location) { saveResult(QUuid(resultID), location); }
  /// Asks the view for a folder (saveAllRequested); the view answers with saveAllTo.
  Q_INVOKABLE void saveAll();
  /// Writes every output into the folder, each under a free name: an existing file is never replaced.
  Q_INVOKABLE void saveAllTo(const QUrl& folder);
  /// Shows every saved result in the file manager.
  Q_INVOKABLE void revealSavedResults();
  /// Shows the saved file of one result.
  Q_INVOKABLE void revealResult(const QString& resultID);
  /// The results went: saves still running record nothing more, and the error goes.
  void reset();

  QString revealFailedFolder() const { return revealFailedFolder_; }
  /// What a revealer calls when nothing could show the folder.
  void reportRevealFailure(const QString& folder);

  // Seam for tests: how saved files are revealed.
  void setRevealer(std::function<void(const QList<QUrl>&)> revealer) { revealer_ = std::move(revealer); }

signals:
  void saveErrorChanged();
  void isSavingChanged();
  void revealFailedFolderChanged();
  /// A save is over and its outcome recorded.
  void saveFinished();
  void saveRequested(const QString& resultID, const QString& proposedName, const QString& title,
                     const QString& prompt, const QString& mimeType);
  void saveAllRequested(const QString& title, const QString& prompt, const QString& message);

private:
  struct Written {
    QUuid id;
    std::optional<QUrl> location; ///< none when it could not be written
  };
  /// What a write did: where each result went, and the message of its failure (localised on the main thread).
  struct Outcome {
    QList<Written> written;
    const char* errorKey = nullptr;
    QVariantMap errorArguments;
  };
  void setSaveError(std::optional<QString> error);
  static QString notLocalError(const QString& name);
  /// Runs the write on the thread pool and applies its outcome on the main thread.
  void runWrite(std::function<Outcome()> write);

  ResultListModel* results_;
  QPointer<OutputSaver> self_;
  std::optional<QString> saveError_;
  int running_ = 0;
  quint64 epoch_ = 0; ///< counts resets: a write of an older epoch records nothing
  std::function<void(const QList<QUrl>&)> revealer_;
  QString revealFailedFolder_;
  void setRevealFailedFolder(const QString& folder);
};

} // namespace quorvenda
