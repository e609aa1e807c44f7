// SPDX-License-Identifier: AGPL-3.0-or-later
#include "model/ResultListModel.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace quorvenda {

// Keeps the results in one flat list and serves them to Qt views by role. Rows change only through
// append, markSaved and clear, which wrap each change in the notifications that views rely on. The
// counts are worked out by a scan at each call, so nothing has to be kept in step with the list.
// As the list has no children, a valid parent has no rows.
int ResultListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant ResultListModel::data(const QModelIndex& index, int role) const {
  // Turns away invalid, out-of-range and child indexes, so the row lookup below stays in bounds.
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return {};
  const ResultItem& result = results_[index.row()];
  switch (role) {
  case IdRole: return result.id.toString(QUuid::WithoutBraces);
  case SourceNameRole: return result.sourceName;
  case OutputNameRole: return result.shownName();
  case MimeTypeRole: return QString::fromUtf8(OutputTypes::mimeType(result.outputType));
  case SizeRole: return result.data ? QVariant(static_cast<qlonglong>(result.data->size())) : QVariant();
  case ErrorRole: return result.error ? QVariant(*result.error) : QVariant();
  case WarningRole: return result.warning ? QVariant(*result.warning) : QVariant();
  case SavedURLRole: return result.savedURL ? QVariant(*result.savedURL) : QVariant();
  case SavedFolderRole:
    // Gives only the last folder's name: /tmp/out/a.pdf yields "out".
    return result.savedURL ? QFileInfo(result.savedURL->toLocalFile()).dir().dirName() : QString();
  default: return {};
  }
}

QHash<int, QByteArray> ResultListModel::roleNames() const {
  return {{IdRole, "resultID"},
          {SourceNameRole, "sourceName"},
          {OutputNameRole, "outputName"},
          {MimeTypeRole, "mimeType"},
          {SizeRole, "size"},
          {ErrorRole, "error"},
          {WarningRole, "warning"},
          {SavedURLRole, "savedURL"},
          {SavedFolderRole, "savedFolder"}};
}

int ResultListModel::readyCount() const {
  return static_cast<int>(
      std::count_if(results_.begin(), results_.end(), [](const ResultItem& r) { return r.data.has_value(); }));
}

// A row with data and a warning counts here and in readyCount. One plain, one warned and one
// failed row give 2 for both.
int ResultListModel::noticeCount() const {
  return static_cast<int>(std::count_if(results_.begin(), results_.end(), [](const ResultItem& r) {
    return !r.data.has_value() || r.warning.has_value();
  }));
}

bool ResultListModel::hasSavedResults() const {
  return std::any_of(results_.begin(), results_.end(), [](const ResultItem& r) { return r.savedURL.has_value(); });
}

// The pointer leads into the list, so it must not be kept across an append or a clear. An unknown
// id gives null.
const ResultItem* ResultListModel::find(const QUuid& id) const {
  for (const ResultItem& result : results_)
    if (result.id == id)
      return &result;
  return nullptr;
}

void ResultListModel::append(ResultItem result) {
  beginInsertRows({}, count(), count());
  results_ << std::move(result);
  endInsertRows();
  emit countChanged();
}

void ResultListModel::markSaved(const QUuid& id, const QUrl& location) {
  for (qsizetype row = 0; row < results_.size(); ++row) {
    if (results_[row].id != id)
      continue;
    if (results_[row].savedURL == location)
      return;
    // Has to be read before the assignment: savedChanged is sent only when the first saved row
    // appears.
    const bool wasSaved = hasSavedResults();
    results_[row].savedURL = location;
    const QModelIndex at = index(static_cast<int>(row));
    emit dataChanged(at, at, {OutputNameRole, SavedURLRole, SavedFolderRole});
    if (!wasSaved)
      emit savedChanged();
    return;
  }
}

void ResultListModel::clear() {
  // An empty list sends no signals, so clearing twice does not disturb the views.
  if (results_.isEmpty())
    return;
  const bool wasSaved = hasSavedResults();
  beginResetModel();
  results_.clear();
  endResetModel();
  emit countChanged();
  if (wasSaved)
    emit savedChanged();
}

} // namespace quorvenda
