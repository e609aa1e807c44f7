// SPDX-License-Identifier: AGPL-3.0-or-later
// RegistryStore: the history of issued watermarks in one JSON file.
//
// Reading is forgiving: a missing or damaged file gives fewer records, never an
// error. Writing replaces the whole file atomically (a temporary file in the same
// folder, flushed, renamed over the old one, then the folder flushed), so a reader
// or a crash sees the old file or the new one, never a mix.
//
// The application and the command-line tool may record at the same moment, so
// record and clear hold an exclusive flock on the sibling file "<name>.lock" around
// their read-merge-write; neither update is lost. The lock file stays in place.
#pragma once

#include "quorvenda/registry/Registry.h"

#include <filesystem>
#include <vector>

namespace quorvenda {

struct RegistryStore {
  std::filesystem::path url;

  /// The readable records of the file, in order, at most Registry::maxEntries;
  /// empty when the file is missing, unreadable, not JSON or not an array.
  std::vector<RegistryEntry> load() const;

  /// Adds the entry (Registry::adding over load()) and rewrites the file, creating
  /// its folder first. Texts that are not valid UTF-8 are stored as sanitized().
  /// Throws std::filesystem::filesystem_error carrying the errno of the failing
  /// call; the old file is then untouched and no temporary file remains (except
  /// when flushing the folder fails after the rename: the new file is in place).
  void record(const RegistryEntry& entry) const;

  /// Removes the file; nothing happens when there is none. The folder stays.
  /// Throws std::filesystem::filesystem_error carrying the errno.
  void clear() const;

  /// $XDG_DATA_HOME/Quorvenda/registry.v1.json, where an unset, empty or relative
  /// XDG_DATA_HOME means ~/.local/share; the home folder is $HOME, or the user
  /// database's entry when HOME is unset or empty (a relative path when neither has one).
  static std::filesystem::path defaultURL();

  bool operator==(const RegistryStore&) const = default;
};

} // namespace quorvenda
