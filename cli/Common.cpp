// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Common.h"

#include "quorvenda/core/FileRules.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>

namespace quorvenda::cli {

ArgumentList::ArgumentList(std::vector<std::string> words) {
  bool optionsEnded = false;
  for (std::string& word : words) {
    // "--" ends the options: later words are file names even when they start with "-".
    if (!optionsEnded && word == "--") {
      optionsEnded = true;
      words_.push_back(word);
      continue;
    }
    const auto equals = word.find('=');
    if (!optionsEnded && word.rfind("--", 0) == 0 && equals != std::string::npos) {
      words_.push_back(word.substr(0, equals));
      words_.push_back(word.substr(equals + 1));
    } else {
      words_.push_back(std::move(word));
    }
  }
}

std::string ArgumentList::value(const std::string& option) {
  if (done()) throw UsageError{option + " needs a value"};
  return take();
}

std::string describe(EngineError error) {
  switch (error) {
  case EngineError::unreadable: return "the file cannot be read as a document of its kind";
  case EngineError::passwordProtected: return "the PDF is locked by a password";
  case EngineError::unsupported: return "unsupported file type (accepted: PDF, JPEG, PNG, HEIC)";
  case EngineError::outputFailed: return "the output could not be written";
  case EngineError::empty: return "the file is empty";
  case EngineError::tooLarge: return "the file is larger than 20 MB";
  }
  return "the file cannot be read";
}

std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path, std::int64_t maxBytes,
                                                  Refusal& refusal) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || status.type() == std::filesystem::file_type::not_found) {
    refusal = {"no such file", std::nullopt};
    return std::nullopt;
  }
  if (status.type() == std::filesystem::file_type::directory) {
    refusal = {"it is a folder, not a file", std::nullopt};
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    refusal = {"the file cannot be opened", EngineError::unreadable};
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  char buffer[1 << 16];
  // Read in chunks and stop past the limit: a huge or endless file (a FIFO,
  // /dev/zero) is refused without being held in memory.
  while (in) {
    in.read(buffer, sizeof buffer);
    bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    if (static_cast<std::int64_t>(bytes.size()) > maxBytes) {
      refusal = {describe(EngineError::tooLarge), EngineError::tooLarge};
      return std::nullopt;
    }
  }
  if (in.bad()) {
    refusal = {"the file cannot be read", EngineError::unreadable};
    return std::nullopt;
  }
  return bytes;
}

ProgressLine::ProgressLine() : enabled_(::isatty(STDERR_FILENO) == 1) {}

ProgressLine::~ProgressLine() { clear(); }

void ProgressLine::show(const std::string& label, double fraction) {
  if (!enabled_) return;
  constexpr int width = 28;
  const int filled = static_cast<int>(fraction * width + 0.5);
  std::string bar(static_cast<std::size_t>(std::clamp(filled, 0, width)), '#');
  bar.resize(width, ' ');
  std::fprintf(stderr, "\r\033[K[%s] %3d%%  %s", bar.c_str(), static_cast<int>(fraction * 100 + 0.5), label.c_str());
  std::fflush(stderr);
  shown_ = true;
}

void ProgressLine::clear() {
  if (!enabled_ || !shown_) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  shown_ = false;
}

void printJSON(const nlohmann::json& value) {
  std::cout << value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
}

} // namespace quorvenda::cli
