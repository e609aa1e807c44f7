// SPDX-License-Identifier: AGPL-3.0-or-later
// Shared pieces of the command-line front end.
#pragma once

#include "quorvenda/core/DocumentKind.h"
#include "quorvenda/core/EngineError.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorvenda::cli {

enum ExitStatus : int {
  exitOK = 0,
  exitFailed = 1,
  exitUsage = 2,
  exitNoMark = 3,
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
};

/// The user-facing sentence for an engine error.
std::string describe(EngineError error);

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

} // namespace quorvenda::cli
