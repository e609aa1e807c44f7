// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Common.h"

#include "Phrases.h"
#include "quorvenda/core/FileRules.h"
#include "quorvenda/core/InputFile.h"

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
  case EngineError::tooManyPages: return "the PDF has too many pages";
  case EngineError::tooComplex: return "too complex: a page takes too long to draw";
  }
  return "the file cannot be read";
}

std::string describe(const EngineFailure& failure) {
  const std::optional<LimitDetail>& detail = failure.detail();
  if (!detail) return describe(failure.error());
  switch (failure.error()) {
  case EngineError::tooLarge: {
    if (detail->outputBytes > 0)
      return "too large: the watermarked PDF would pass " + std::to_string(detail->limit >> 20) +
             " MB, more than can be verified";
    // Whole megapixels, rounded down, so that the stated limit is never above the real one.
    return "too large: " + std::to_string(detail->width) + " x " + std::to_string(detail->height) +
           " pixels (at most " + std::to_string(detail->limit / 1'000'000) + " megapixels)";
  }
  case EngineError::tooManyPages:
    return "too many pages: " + std::to_string(detail->pages) + " (at most " + std::to_string(detail->limit) + ")";
  default: return describe(failure.error());
  }
}

std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path, std::int64_t maxBytes,
                                                  Refusal& refusal) {
  InputFile::Contents contents = InputFile::read(path, maxBytes);
  if (!contents.refusal) return std::move(contents.bytes);
  switch (*contents.refusal) {
  case InputFile::Refusal::missing: refusal = {"no such file", std::nullopt}; break;
  case InputFile::Refusal::folder: refusal = {"it is a folder, not a file", std::nullopt}; break;
  case InputFile::Refusal::notRegular:
    refusal = {"it is not a regular file (a pipe, socket or device)", EngineError::unreadable};
    break;
  case InputFile::Refusal::tooLarge: refusal = {describe(EngineError::tooLarge), EngineError::tooLarge}; break;
  case InputFile::Refusal::unreadable:
    refusal = {"the file cannot be read: " + std::generic_category().message(contents.errorNumber),
               EngineError::unreadable};
    break;
  }
  return std::nullopt;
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

void warnAboutHistory(const HistoryNotice& notice, const std::filesystem::path& backup, const std::string& who) {
  const Language language = userLanguage();
  if (notice.damaged)
    std::cerr << who << ": " << formatPositional(historyDamagedPhrase(language), {notice.keptAs.string()}) << "\n";
  if (notice.restoredFromBackup)
    std::cerr << who << ": " << formatPositional(historyFromBackupPhrase(language), {backup.string()}) << "\n";
}

void printJSON(const nlohmann::json& value) {
  std::cout << value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
}

} // namespace quorvenda::cli
