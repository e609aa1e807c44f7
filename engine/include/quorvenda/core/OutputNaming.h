// SPDX-License-Identifier: AGPL-3.0-or-later
// OutputNaming: names of output files, and free names in a folder.
#pragma once

#include "quorvenda/core/DocumentKind.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace quorvenda::OutputNaming {

inline constexpr std::string_view defaultSuffix = "filigrane";

/// The name without its extension, trimmed of spaces and tabs; "document" when nothing is left.
std::string baseName(std::string_view fileName);

/// baseName + "-" + suffix + "." + the kind's output extension.
std::string outputFileName(std::string_view originalName, DocumentKind kind,
                           std::string_view suffix = defaultSuffix);

/// Whether something (a file, a folder, even a dangling link) occupies a path.
using ExistsFunction = std::function<bool(const std::filesystem::path&)>;
bool occupied(const std::filesystem::path& path);

/// folder/fileName when free, else the first free "stem (n).ext" for n = 2, 3, ...
/// Only the last path component of fileName is used. Only checks; creates nothing.
std::filesystem::path uniqueURL(const std::filesystem::path& folder, std::string_view fileName,
                                const ExistsFunction& exists = occupied);

} // namespace quorvenda::OutputNaming
