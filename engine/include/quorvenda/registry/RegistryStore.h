// SPDX-License-Identifier: AGPL-3.0-or-later
// RegistryStore: the history of issued watermarks in one JSON file.
//
// Reading is forgiving: a missing or damaged file gives fewer records, never an
// error. Writing replaces the whole file atomically (a temporary file in the same
// folder, flushed, renamed over the old one, then the folder flushed), so a reader
// or a crash sees the old file or the new one, never a mix.
//
// Nothing stored is destroyed without a word: every write also leaves the same
// bytes in "<name>.backup", from which a damaged or missing file is recovered, and
// a file that does not parse, or holds records that cannot be read, is moved aside
// to "<name>.damaged-<UTC time>" (never over an existing file) before a record
// replaces it; the caller is told both.
//
// The application and the command-line tool may record at the same moment, so
// record and clear hold an exclusive flock on the sibling file "<name>.lock" around
// their read-merge-write; neither update is lost. The lock file stays in place. A
// lock held longer than lockTimeout fails the operation with std::errc::timed_out.
#pragma once

#include "quorvenda/registry/Registry.h"

#include <chrono>
#include <string>
#include <filesystem>
#include <vector>

namespace quorvenda {

/// What load or record found wrong with the history file and did about it.
struct HistoryNotice {
  bool damaged = false;                ///< the file exists but is no readable history, or not all of it is
  std::filesystem::path keptAs;        ///< where the damaged file now is (record moves it aside)
  bool restoredFromBackup = false;     ///< the records came from the backup copy
  std::string backupFailure;           ///< why record could not refresh the backup copy; empty when it did
  bool operator==(const HistoryNotice&) const = default;
};

struct RegistryStore {
  std::filesystem::path url; ///< a link here is followed: the file it stands for is the history
  /// How long record and clear wait for another writer's lock.
  std::chrono::milliseconds lockTimeout{5000};

  /// The readable records of the file, in order, at most Registry::maxEntries;
  /// when the file is missing or does not parse, those of the backup copy; empty when
  /// neither is readable. Changes nothing on disk.
  std::vector<RegistryEntry> load() const;
  /// The same, saying in notice whether the file was damaged or the backup used.
  std::vector<RegistryEntry> load(HistoryNotice& notice) const;

  /// Adds the entry (Registry::adding over load()) and rewrites the file and its
  /// backup, creating the folder first; a damaged file is moved aside first (and
  /// said in notice). Texts that are not valid UTF-8 are stored as sanitized().
  /// Throws std::filesystem::filesystem_error carrying the errno of the failing
  /// call (timed_out for a lock held too long); the old file is then untouched and
  /// no temporary file remains (except when flushing the folder fails after the
  /// rename: the new file is in place).
  void record(const RegistryEntry& entry, HistoryNotice* notice = nullptr) const;

  /// Removes the file, its backup and the copies of damaged files kept aside;
  /// nothing happens when there is none. The folder stays, and so does a link
  /// at url (the file it stands for goes). Throws std::filesystem::filesystem_error.
  void clear() const;

  /// "<url>.backup", beside the file a link at url stands for.
  std::filesystem::path backupURL() const;

  /// $XDG_DATA_HOME/Quorvenda/registry.v1.json, where an unset, empty or relative
  /// XDG_DATA_HOME means ~/.local/share; the home folder is $HOME, or the user
  /// database's entry when HOME is unset or empty (a relative path when neither has one).
  static std::filesystem::path defaultURL();

  bool operator==(const RegistryStore&) const = default;
};

} // namespace quorvenda
