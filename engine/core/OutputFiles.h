// SPDX-License-Identifier: AGPL-3.0-or-later
// OutputFiles: output files that appear whole or not at all.
//
// The bytes go to a temporary file in the target folder (unnamed where the file
// system allows, else a hidden unique name), are flushed to the disk, and only
// then get their final name, by a link or rename that fails rather than replace
// anything. A crash at any moment leaves either no file or the whole file under
// the final name, never a piece of it. New files get mode 0666 less the umask.
#pragma once

#include "quorvenda/core/OutputNaming.h"

#include <cstdint>
#include <filesystem>
#include <span>

namespace quorvenda::OutputFiles {

/// Writes bytes under the first free candidate of name in folder (OutputNaming::candidate:
/// " (n)" retries up to maxCandidates, cut to the file system's longest name) and
/// returns its path. Never replaces a file, even one created meanwhile by another
/// program. Throws std::system_error naming the folder or file and the reason.
/// Where the bytes wait for their name. Unnamed files leave nothing behind even
/// when the process is killed; tests also take the hidden-name road that file
/// systems without them use.
enum class Staging { unnamedWhenPossible, hiddenName };

std::filesystem::path writeNew(const std::filesystem::path& folder, const OutputNaming::NameParts& name,
                               std::span<const std::uint8_t> bytes, Staging staging = Staging::unnamedWhenPossible);

/// Puts bytes at file, replacing what is there in one step (a reader sees the old
/// or the new file), for a location the user confirmed. Throws std::system_error.
void replace(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

} // namespace quorvenda::OutputFiles
