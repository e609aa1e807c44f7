// SPDX-License-Identifier: AGPL-3.0-or-later
// Shared pieces of the command-line front end.
#pragma once

#include "quorvenda/core/DocumentKind.h"
#include "quorvenda/core/EngineError.h"
#include "quorvenda/registry/RegistryStore.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvenda::cli {

enum ExitStatus : int {
  exitOK = 0,
  exitFailed = 1,
  exitUsage = 2,
  exitNoMark = 3,
  /// Plus the signal's number: 130 for SIGINT, 143 for SIGTERM, as shells report it.
  exitInterrupted = 128,
};

/// Thrown for a command line that cannot be run; the message says why.
struct UsageError {
  std::string message;
};

/// Command-line words after the sub-command, with "--name=value" split in two.
class ArgumentList {
public:
  explicit ArgumentList(std::vector<std::string> words);
  bool done() const { return next_ >= words_.size(); }
  const std::string& peek() const { return words_[next_]; }
  std::string take() { return words_[next_++]; }
  /// The value of the option just taken; a UsageError when it is missing.
  std::string value(const std::string& option);

private:
  std::vector<std::string> words_;
  std::size_t next_ = 0;
};

/// Why a file cannot be taken in, in plain words; nothing when it can.
struct Refusal {
  std::string reason;
  std::optional<EngineError> error;
  std::string code; ///< the same in every command's --json: an engine error's, "notFound" or "folder"
};

/// The user-facing sentence for an engine error.
std::string describe(EngineError error);
/// The same, stating the size and the limit of a refusal that measured one.
std::string describe(const EngineFailure& failure);

/// A folder given where a file is wanted.
Refusal folderRefusal();
/// A file that is not there.
Refusal missingRefusal();

/// Reads a whole regular file; refuses folders, unreadable and oversized files.
std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path, std::int64_t maxBytes,
                                                  Refusal& refusal);

/// Progress line on standard error, drawn only when it is a terminal.
class ProgressLine {
public:
  ProgressLine();
  ~ProgressLine();
  void show(const std::string& label, double fraction);
  void clear();

private:
  bool enabled_;
  bool shown_ = false;
};

void printJSON(const nlohmann::json& value);

/// Prints the warnings of a history load on standard error, prefixed by who.
void warnAboutHistory(const HistoryNotice& notice, const std::filesystem::path& backup, const std::string& who);

/// Whether standard output / standard error is a terminal.
bool stdoutTerminal();
bool stderrTerminal();

/// Text as it may safely reach a terminal: control characters (C0, DEL, C1)
/// and bytes that are no UTF-8 written as \xNN or \u00NN, the rest unchanged.
std::string escapeControls(std::string_view text);
/// escapeControls(text) when toTerminal, else text unchanged.
std::string forTerminal(bool toTerminal, std::string_view text);
/// In double quotes, with " and \ escaped by a backslash (as paths print).
std::string quotedText(std::string_view text);

/// Whether text is well-formed UTF-8.
bool isUTF8(std::string_view text);
/// Bytes outside well-formed UTF-8, and "%", written as %XX: the raw name back
/// with any percent-decoder.
std::string percentEncoded(std::string_view text);
/// object[key] = text; when text is no UTF-8 (JSON would show U+FFFD in its
/// place), also object[key + "Bytes"] = percentEncoded(text).
void putText(nlohmann::json& object, const std::string& key, const std::string& text);
/// The same for a list of texts: key + "Bytes" is the whole list encoded.
void putTexts(nlohmann::json& object, const std::string& key, const std::vector<std::string>& texts);

} // namespace quorvenda::cli
