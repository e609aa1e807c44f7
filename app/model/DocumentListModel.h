// SPDX-License-Identifier: AGPL-3.0-or-later
// DocumentListModel: the loaded documents, with their bytes, in the order they came,
// and which one is selected. Rows change one at a time (a batch appended, a row
// removed, a page count or error arriving), so views keep the rows they have.
// Written on the main thread only.
#pragma once

#include "model/Documents.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace quorvenda {

class DocumentListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Owned by the application model")
  Q_PROPERTY(int count READ count NOTIFY countChanged)
  Q_PROPERTY(QString selectedID READ selectedIDText NOTIFY selectedIDChanged)
  Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectedChanged)
  /// The selected document's name; empty when none is selected.
  Q_PROPERTY(QString selectedName READ selectedName NOTIFY selectedChanged)
  /// The selected document's page count; 0 while it is counted, failed, or none is selected.
  Q_PROPERTY(int selectedPageCount READ selectedPageCount NOTIFY selectedChanged)

public:
  enum Role {
    IdRole = Qt::UserRole + 1,
    NameRole,
    SizeRole,
    SizeTextRole,
    IsPDFRole,
    KindLabelRole,
    PageCountRole,
    ErrorRole,
    IsReadyRole,
    IsSelectedRole,
  };
  Q_ENUM(Role)

  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  int count() const { return static_cast<int>(documents_.size()); }
  const QList<DocumentItem>& documents() const { return documents_; }
  const DocumentItem* find(const QUuid& id) const;
  QList<DocumentItem> readyDocuments() const;
  /// Some document is still being analysed (its pages not counted yet, nor failed).
  bool isAnalysing() const;

  void append(const QList<DocumentItem>& documents);
  /// Removes the document; its former row, or -1 when there was none.
  qsizetype remove(const QUuid& id);
  /// Changes the document in place (page count or error); false when it is gone.
  bool update(const QUuid& id, const std::function<void(DocumentItem&)>& change);
  void clear();

  std::optional<QUuid> selectedID() const { return selectedID_; }
  const DocumentItem* selectedDocument() const { return selectedID_ ? find(*selectedID_) : nullptr; }
  void setSelectedID(std::optional<QUuid> id);
  QString selectedIDText() const;
  bool hasSelection() const { return selectedDocument() != nullptr; }
  QString selectedName() const;
  int selectedPageCount() const;

signals:
  void countChanged();
  void selectedIDChanged();
  /// The selected document, or its page count or error, changed.
  void selectedChanged();
  /// Any document was added, removed or changed.
  void documentsChanged();

private:
  QVariant roleValue(const DocumentItem& item, int role) const;
  qsizetype rowOf(const QUuid& id) const;

  QList<DocumentItem> documents_;
  std::optional<QUuid> selectedID_;
};

/// Refusals of the last import batch, each with its reason.
class RejectedListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Owned by the application model")
  Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
  enum Role { IdRole = Qt::UserRole + 1, NameRole, MessageRole };
  Q_ENUM(Role)

  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  int count() const { return static_cast<int>(rejected_.size()); }
  const QList<RejectedFile>& rejected() const { return rejected_; }
  void set(QList<RejectedFile> rejected);

signals:
  void countChanged();

private:
  QList<RejectedFile> rejected_;
};

} // namespace quorvenda
