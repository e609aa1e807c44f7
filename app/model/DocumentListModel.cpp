// SPDX-License-Identifier: AGPL-3.0-or-later
#include "model/DocumentListModel.h"

#include "model/Localization.h"

#include <algorithm>

namespace quorvenda {

// Presents two flat lists to views: the loaded documents with their selection, and the refused
// files. Document lookups go through rowOf, which turns an id into its current row, so callers can
// hold ids while rows shift. Each insertion, removal or reset is wrapped in the matching begin and
// end calls of the Qt base class, and the change signals go out after the end call, when slots can
// read the new state. The selection is stored as an id alone and its document looked up at each
// use, so name, page count and hasSelection read as none once that document is gone.
int DocumentListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant DocumentListModel::data(const QModelIndex& index, int role) const {
  // checkIndex also holds the row within the list, which the unchecked subscript below relies on;
  // an index with a parent is refused because the list is flat.
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return {};
  return roleValue(documents_[index.row()], role);
}

QVariant DocumentListModel::roleValue(const DocumentItem& item, int role) const {
  switch (role) {
  case IdRole: return item.id.toString(QUuid::WithoutBraces);
  case NameRole: return item.name;
  // std::int64_t is long on some platforms and long long on others; the cast gives the QVariant
  // one type on both.
  case SizeRole: return static_cast<qlonglong>(item.size);
  case SizeTextRole: return byteSizeText(item.size);
  case IsPDFRole: return item.kind == DocumentKind::pdf;
  case KindLabelRole: return QString::fromUtf8(DocumentKinds::label(item.kind));
  // An unset count becomes an invalid QVariant, so a view can tell a document not counted yet from
  // one with 0 pages.
  case PageCountRole: return item.pageCount ? QVariant(*item.pageCount) : QVariant();
  case ErrorRole: return item.error ? QVariant(*item.error) : QVariant();
  case IsReadyRole: return item.isReady();
  // An empty optional equals no id, so without a selection this is false for every row.
  case IsSelectedRole: return selectedID_ == item.id;
  default: return {};
  }
}

QHash<int, QByteArray> DocumentListModel::roleNames() const {
  return {{IdRole, "documentID"},
          {NameRole, "name"},
          {SizeRole, "size"},
          {SizeTextRole, "sizeText"},
          {IsPDFRole, "isPDF"},
          {KindLabelRole, "kindLabel"},
          {PageCountRole, "pageCount"},
          {ErrorRole, "error"},
          {IsReadyRole, "isReady"},
          {IsSelectedRole, "isSelected"}};
}

// The pointer leads into the list itself, so it must not be kept across a change to the list.
const DocumentItem* DocumentListModel::find(const QUuid& id) const {
  const qsizetype row = rowOf(id);
  return row < 0 ? nullptr : &documents_[row];
}

qsizetype DocumentListModel::rowOf(const QUuid& id) const {
  for (qsizetype i = 0; i < documents_.size(); ++i)
    if (documents_[i].id == id)
      return i;
  return -1;
}

QList<DocumentItem> DocumentListModel::readyDocuments() const {
  QList<DocumentItem> ready;
  for (const DocumentItem& item : documents_)
    if (item.isReady())
      ready << item;
  return ready;
}

bool DocumentListModel::isAnalysing() const {
  return std::any_of(documents_.begin(), documents_.end(),
                     [](const DocumentItem& item) { return !item.pageCount && !item.error; });
}

void DocumentListModel::append(const QList<DocumentItem>& documents) {
  if (documents.isEmpty())
    return;
  const int first = count();
  // The last row is inclusive: with 3 rows held and 2 added, the new rows are 3 to 4.
  beginInsertRows({}, first, first + static_cast<int>(documents.size()) - 1);
  documents_ << documents;
  endInsertRows();
  emit countChanged();
  emit documentsChanged();
}

qsizetype DocumentListModel::remove(const QUuid& documentID) {
  const QUuid id = documentID; // the argument may live in the list about to change
  const qsizetype row = rowOf(id);
  if (row < 0)
    return -1;
  beginRemoveRows({}, static_cast<int>(row), static_cast<int>(row));
  documents_.removeAt(row);
  endRemoveRows();
  emit countChanged();
  emit documentsChanged();
  // selectedID_ keeps its value, but it no longer finds a document, so the properties derived from
  // it have to be read again.
  if (selectedID_ == id)
    emit selectedChanged();
  return row;
}

bool DocumentListModel::update(const QUuid& id, const std::function<void(DocumentItem&)>& change) {
  const qsizetype row = rowOf(id);
  if (row < 0)
    return false;
  DocumentItem item = documents_[row];
  change(item);
  // Equality covers only id, page count and error, so a change to just the name, size, kind or
  // data counts as none and is dropped with the copy.
  if (item == documents_[row])
    return true;
  documents_[row] = std::move(item);
  const QModelIndex at = index(static_cast<int>(row));
  // No roles are listed, which tells views to reread all of them; isReady, for one, follows from
  // both page count and error.
  emit dataChanged(at, at);
  emit documentsChanged();
  if (selectedID_ == id)
    emit selectedChanged();
  return true;
}

void DocumentListModel::clear() {
  if (documents_.isEmpty())
    return;
  beginResetModel();
  documents_.clear();
  endResetModel();
  emit countChanged();
  emit documentsChanged();
  emit selectedChanged();
}

void DocumentListModel::setSelectedID(std::optional<QUuid> id) {
  if (selectedID_ == id)
    return;
  const std::optional<QUuid> old = std::exchange(selectedID_, id);
  // Both the row losing the selection and the row gaining it are refreshed; an id that has no row
  // is passed over.
  for (const std::optional<QUuid>& changed : {old, id})
    if (changed)
      if (const qsizetype row = rowOf(*changed); row >= 0) {
        const QModelIndex at = index(static_cast<int>(row));
        emit dataChanged(at, at, {IsSelectedRole});
      }
  emit selectedIDChanged();
  emit selectedChanged();
}

QString DocumentListModel::selectedIDText() const {
  return selectedID_ ? selectedID_->toString(QUuid::WithoutBraces) : QString();
}

QString DocumentListModel::selectedName() const {
  const DocumentItem* selected = selectedDocument();
  return selected ? selected->name : QString();
}

int DocumentListModel::selectedPageCount() const {
  const DocumentItem* selected = selectedDocument();
  return selected ? selected->pageCount.value_or(0) : 0;
}

int RejectedListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant RejectedListModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return {};
  const RejectedFile& file = rejected_[index.row()];
  switch (role) {
  case IdRole: return file.id.toString(QUuid::WithoutBraces);
  case NameRole: return file.name;
  case MessageRole: return file.message;
  default: return {};
  }
}

QHash<int, QByteArray> RejectedListModel::roleNames() const {
  return {{IdRole, "fileID"}, {NameRole, "name"}, {MessageRole, "message"}};
}

void RejectedListModel::set(QList<RejectedFile> rejected) {
  // The comparison includes the ids, so the same names and messages under new ids still replace
  // the list.
  if (rejected_ == rejected)
    return;
  const bool countChanges = rejected_.size() != rejected.size();
  beginResetModel(); // a new batch replaces the refusals as a whole
  rejected_ = std::move(rejected);
  endResetModel();
  if (countChanges)
    emit countChanged();
}

} // namespace quorvenda
