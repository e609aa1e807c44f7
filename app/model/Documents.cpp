// SPDX-License-Identifier: AGPL-3.0-or-later
#include "model/Documents.h"

#include "quorvenda/core/FileRules.h"
#include "model/Localization.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

namespace quorvenda {

std::optional<std::string> contentTypeOf(const QString& path) {
  static const QMimeDatabase database; // thread-safe
  const QMimeType type = database.mimeTypeForFile(path, QMimeDatabase::MatchDefault);
  if (!type.isValid() || type.isDefault())
    return std::nullopt;
  return type.name().toStdString();
}

InputFile::Contents readLocalFile(const QString& path, std::int64_t maxBytes) {
  return InputFile::read(QFile::encodeName(path).toStdString(), maxBytes);
}

QByteArray byteArray(const std::vector<std::uint8_t>& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

namespace FileLoader {

Outcome load(const QUrl& url) {
  const QString path = url.toLocalFile();
  const QString name = url.fileName();
  // Read first, before anything looks at the content: a FIFO or device is refused
  // without waiting, and a file that grows while it is read stops one byte past the limit.
  const InputFile::Contents contents = readLocalFile(path, FileRules::maxFileSize);
  if (contents.refusal) {
    switch (*contents.refusal) {
    case InputFile::Refusal::folder: return Rejected{name, localized("error.folder")};
    case InputFile::Refusal::notRegular: return Rejected{name, localized("error.notRegular")};
    case InputFile::Refusal::unreadable: return Rejected{name, localized("error.unreadable")};
    case InputFile::Refusal::missing:
    case InputFile::Refusal::tooLarge: break;
    }
  }
  const bool known = contents.refusal != InputFile::Refusal::missing;
  const std::int64_t size = contents.refusal == InputFile::Refusal::tooLarge
                                ? FileRules::maxFileSize + 1
                                : static_cast<std::int64_t>(contents.bytes.size());

  const std::string fileName = name.toStdString();
  const auto contentType = known ? contentTypeOf(path) : std::nullopt;
  const std::optional<std::string_view> type =
      contentType ? std::optional<std::string_view>(*contentType) : std::nullopt;
  if (const auto error = FileRules::validate(fileName, size, type))
    return Rejected{name, errorMessage(*error)};
  const auto kind = FileRules::detectKind(fileName, type);
  if (!kind)
    return Rejected{name, localized("error.unreadable")};
  return Loaded{name, size, *kind, byteArray(contents.bytes)};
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
