// SPDX-License-Identifier: AGPL-3.0-or-later
// The records of the documents step and of the results, and the file loader.
#pragma once

#include "quorvenda/core/DocumentKind.h"
#include "quorvenda/core/InputFile.h"
#include "quorvenda/core/OutputNaming.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace quorvenda {

/// One loaded input document. Equality looks only at what can change: id, page count, error.
struct DocumentItem {
  QUuid id;
  QString name;
  std::int64_t size = 0;
  DocumentKind kind = DocumentKind::pdf;
  QByteArray data; ///< implicitly shared, so background tasks read it without a copy
  std::optional<int> pageCount;
  std::optional<QString> error;

  /// Counted and without error.
  bool isReady() const { return pageCount.has_value() && !error.has_value(); }
  std::span<const std::uint8_t> bytes() const {
    return {reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size())};
  }
  bool operator==(const DocumentItem& other) const {
    return id == other.id && pageCount == other.pageCount && error == other.error;
  }
};

struct RejectedFile {
  QUuid id;
  QString name;
  QString message;
  bool operator==(const RejectedFile&) const = default;
};

/// One output of a run: data on success, error otherwise.
struct ResultItem {
  QUuid id;
  QString sourceName;
  QString outputName;
  OutputNaming::NameParts outputParts; ///< the same name in the parts the free-name search varies
  OutputType outputType = OutputType::pdf;
  std::optional<QByteArray> data;
  std::optional<QString> error;
  /// Said on a result that has data but is not as asked (its invisible mark does not fit).
  std::optional<QString> warning;
  std::optional<QUrl> savedURL;
  /// The name the user knows it by: the saved file's once saved (a save may rename it), else the output's.
  QString shownName() const { return savedURL ? savedURL->fileName() : outputName; }
  bool operator==(const ResultItem&) const = default;
};

namespace FileLoader {

struct Loaded {
  QString name;
  std::int64_t size = 0;
  DocumentKind kind = DocumentKind::pdf;
  QByteArray data;
  bool operator==(const Loaded&) const = default;
};
struct Rejected {
  QString name;
  QString message;
  bool operator==(const Rejected&) const = default;
};
using Outcome = std::variant<Loaded, Rejected>;

/// Reads and checks one file; never fails (every problem is a Rejected outcome).
Outcome load(const QUrl& url);
/// One outcome per location, in order, one file after the other. Runs on any thread.
QList<Outcome> loadAll(const QList<QUrl>& urls);

} // namespace FileLoader

/// Content type of a file as a MIME name, from its name first and its content
/// when the name says nothing; none when unknown. Only for regular files: it may read them.
std::optional<std::string> contentTypeOf(const QString& path);

/// The bytes of the local file at path (InputFile::read): never waits on a
/// FIFO or device, never holds more than maxBytes + 1 bytes.
InputFile::Contents readLocalFile(const QString& path, std::int64_t maxBytes);

/// A byte vector as a QByteArray.
QByteArray byteArray(const std::vector<std::uint8_t>& bytes);

} // namespace quorvenda
