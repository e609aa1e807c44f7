// SPDX-License-Identifier: AGPL-3.0-or-later
#include "model/Documents.h"

#include "quorvenda/core/FileRules.h"
#include "model/Localization.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

namespace quorvenda {

// Turns file locations into loaded documents or refusals with a message for the user. load runs
// its checks from cheap to costly: folder, then name, measured size and content type, then kind,
// and only then opens and reads the file. contentTypeOf supplies the type, giving none where the
// MIME database falls back to its default type, so that a mere fallback is not taken for
// knowledge.
std::optional<std::string> contentTypeOf(const QString& path) {
  static const QMimeDatabase database; // thread-safe
  const QMimeType type = database.mimeTypeForFile(path, QMimeDatabase::MatchDefault);
  if (!type.isValid() || type.isDefault())
    return std::nullopt;
  return type.name().toStdString();
}

namespace FileLoader {

Outcome load(const QUrl& url) {
  const QString path = url.toLocalFile();
  const QString name = url.fileName();
  const QFileInfo info(path);
  const bool known = info.exists();
  if (known && info.isDir())
    return Rejected{name, localized("mac.error.folder")};

  const std::string fileName = name.toStdString();
  const auto contentType = known ? contentTypeOf(path) : std::nullopt;
  // A view into contentType, which therefore has to live as long as type is used.
  const std::optional<std::string_view> type =
      contentType ? std::optional<std::string_view>(*contentType) : std::nullopt;
  // A missing file is checked with size 0 and no type.
  if (const auto error = FileRules::validate(fileName, known ? info.size() : 0, type))
    return Rejected{name, errorMessage(*error)};
  const auto kind = FileRules::detectKind(fileName, type);
  if (!kind)
    return Rejected{name, localized("error.unreadable")};

  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return Rejected{name, localized("error.unreadable")};
  // Never read more than one byte past the limit: the file may have grown since it was measured.
  QByteArray data = file.read(FileRules::maxFileSize + 1);
  if (file.error() != QFileDevice::NoError)
    return Rejected{name, localized("error.unreadable")};
  // Checked again with the number of bytes really read, as the first check used the size measured
  // before opening.
  if (const auto error = FileRules::validate(fileName, data.size(), type))
    return Rejected{name, errorMessage(*error)};
  return Loaded{name, data.size(), *kind, std::move(data)};
}

QList<Outcome> loadAll(const QList<QUrl>& urls) {
  QList<Outcome> outcomes;
  outcomes.reserve(urls.size());
  for (const QUrl& url : urls)
    outcomes << load(url);
  return outcomes;
}

} // namespace FileLoader
} // namespace quorvenda
