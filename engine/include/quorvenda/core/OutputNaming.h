// SPDX-License-Identifier: AGPL-3.0-or-later
// OutputNaming: names of output files, and free names in a folder.
#pragma once

#include "quorvenda/core/DocumentKind.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvenda::OutputNaming {

inline constexpr std::string_view defaultSuffix = "filigrane";

/// The name without its extension, trimmed of spaces and tabs; "document" when nothing is left.
std::string baseName(std::string_view fileName);

/// baseName + "-" + suffix + "." + the kind's output extension.
std::string outputFileName(std::string_view originalName, DocumentKind kind,
                           std::string_view suffix = defaultSuffix);

/// A file name in the three parts that shortening treats differently: the head
/// loses characters first, the tail (an output's "-suffix") only when the head
/// is gone, the extension never.
struct NameParts {
  std::string head;
  std::string tail;
  std::string extension; ///< without its dot; may be empty

  /// Stem as head, no tail. Only the last path component of fileName is used.
  static NameParts of(std::string_view fileName);
  std::string fileName() const;
  bool operator==(const NameParts&) const = default;
};

/// The parts of outputFileName: baseName, "-" + suffix, the output extension.
NameParts outputNameParts(std::string_view originalName, DocumentKind kind, std::string_view suffix = defaultSuffix);

/// Highest n the free-name search tries before it gives up.
inline constexpr unsigned maxCandidates = 9999;
/// Longest name the file system of folder takes, in bytes (255 when it cannot tell).
std::size_t nameMax(const std::filesystem::path& folder);

/// Candidate n of a name: the name itself for n = 1, "stem (n).ext" for n >= 2,
/// cut to maxBytes at a character boundary: the head loses its end first; when
/// the tail alone is too long, head and tail together lose their end. Nothing
/// when not even the number and the extension leave room for one character.
std::optional<std::string> candidate(const NameParts& name, unsigned n, std::size_t maxBytes);

/// Whether something (a file, a folder, even a dangling link) occupies a path.
/// Only "no such file" means free; any other error throws std::system_error,
/// since a name that cannot be checked can neither be used nor skipped.
using ExistsFunction = std::function<bool(const std::filesystem::path&)>;
bool occupied(const std::filesystem::path& path);

/// folder/fileName when free, else the first free "stem (n).ext" for n = 2, 3, ...
/// up to maxCandidates, each cut to the folder's longest name. Only the last path
/// component of fileName is used. Only checks; creates nothing. Throws
/// std::system_error: the check's own error, ENAMETOOLONG when nothing fits,
/// EEXIST when every candidate is taken.
std::filesystem::path uniqueURL(const std::filesystem::path& folder, std::string_view fileName,
                                const ExistsFunction& exists = occupied);
std::filesystem::path uniqueURL(const std::filesystem::path& folder, const NameParts& name,
                                const ExistsFunction& exists = occupied);

} // namespace quorvenda::OutputNaming
