// SPDX-License-Identifier: AGPL-3.0-or-later
// ResultListModel: the outputs of the last run, with their bytes, in document order,
// and where each was saved. A result arrives as one new row; a save changes one row.
// Written on the main thread only.
#pragma once

#include "model/Documents.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace quorvenda {

class ResultListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Owned by the processing run")
  Q_PROPERTY(int count READ count NOTIFY countChanged)
  /// Results that have data.
  Q_PROPERTY(int readyCount READ readyCount NOTIFY countChanged)
  /// Results that failed or carry a warning: rows the user has to read.
  Q_PROPERTY(int noticeCount READ noticeCount NOTIFY countChanged)
  Q_PROPERTY(bool hasSavedResults READ hasSavedResults NOTIFY savedChanged)

public:
  enum Role {
    IdRole = Qt::UserRole + 1,
    SourceNameRole,
    OutputNameRole, ///< the saved file's name once saved under another
    MimeTypeRole,
    SizeRole,
    ErrorRole,
    WarningRole,
    SavedURLRole,
    SavedFolderRole,
  };
  Q_ENUM(Role)

  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  int count() const { return static_cast<int>(results_.size()); }
  int readyCount() const;
  int noticeCount() const;
  bool hasSavedResults() const;
  const QList<ResultItem>& results() const { return results_; }
  const ResultItem* find(const QUuid& id) const;

  void append(ResultItem result);
  /// Records where a result was saved; nothing happens when it is gone.
  void markSaved(const QUuid& id, const QUrl& location);
  void clear();

signals:
  void countChanged();
  void savedChanged();

private:
  QList<ResultItem> results_;
};

} // namespace quorvenda
