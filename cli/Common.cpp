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

// Turns command-line words, files, errors and text into what the commands work with and print.
// ArgumentList splits the words once, and a command then takes them in order. readFile gives
// either the bytes or a filled Refusal, whose sentence partly comes from describe. sequenceAt is
// the one UTF-8 decoder behind escapeControls, isUTF8 and percentEncoded, so all three agree on
// which bytes are ill-formed. putText and putTexts rely on printJSON replacing such bytes instead
// of throwing, and add an encoded copy that loses nothing.
ArgumentList::ArgumentList(std::vector<std::string> words) {
  bool optionsEnded = false;
  for (std::string& word : words) {
    // "--" ends the options: later words are file names even when they start with "-".
    if (!optionsEnded && word == "--") {
      optionsEnded = true;
      // The marker stays in the list, because the reader of the list, such as runVerify, must also
      // learn where the options end.
      words_.push_back(word);
      continue;
    }
    const auto equals = word.find('=');
    if (!optionsEnded && word.rfind("--", 0) == 0 && equals != std::string::npos) {
      // Only the first "=" splits: "--name=a=b" gives "--name" and "a=b", and "--name=" gives an
      // empty second word.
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
  case EngineError::tooComplex: return "too complex: a page takes too long, or too much memory, to draw";
  }
  return "the file cannot be read";
}

std::string describe(const EngineFailure& failure) {
  const std::optional<LimitDetail>& detail = failure.detail();
  if (!detail) return describe(failure.error());
  switch (failure.error()) {
  case EngineError::tooLarge: {
    // A positive outputBytes means that the output was measured, not pixels; the limit is then in
    // bytes, and 209715200 >> 20 prints as 200.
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

Refusal folderRefusal() { return {"it is a folder, not a file", std::nullopt, "folder"}; }
Refusal missingRefusal() { return {"no such file", std::nullopt, "notFound"}; }

std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path, std::int64_t maxBytes,
                                                  Refusal& refusal) {
  InputFile::Contents contents = InputFile::read(path, maxBytes);
  if (!contents.refusal) return std::move(contents.bytes);
  switch (*contents.refusal) {
  case InputFile::Refusal::missing: refusal = missingRefusal(); break;
  case InputFile::Refusal::folder: refusal = folderRefusal(); break;
  case InputFile::Refusal::notRegular:
    refusal = {"it is not a regular file (a pipe, socket or device)", EngineError::unreadable, ""};
    break;
  case InputFile::Refusal::tooLarge: refusal = {describe(EngineError::tooLarge), EngineError::tooLarge, ""}; break;
  case InputFile::Refusal::unreadable:
    refusal = {"the file cannot be read: " + std::generic_category().message(contents.errorNumber),
               EngineError::unreadable, ""};
    break;
  }
  // Engine errors get their code here; a missing file or a folder has no error and keeps the code
  // it came with.
  if (refusal.error) refusal.code = code(*refusal.error);
  return std::nullopt;
}

ProgressLine::ProgressLine() : enabled_(::isatty(STDERR_FILENO) == 1) {}

// Erases a line still showing when the scope is left, also by a caught exception; after an
// explicit clear it writes nothing.
ProgressLine::~ProgressLine() { clear(); }

void ProgressLine::show(const std::string& label, double fraction) {
  if (!enabled_) return;
  constexpr int width = 28;
  // Rounds to the nearest cell: 0.25 gives 7.5, so 7 cells. The clamp below keeps a fraction
  // outside 0 to 1 from overrunning the bar.
  const int filled = static_cast<int>(fraction * width + 0.5);
  std::string bar(static_cast<std::size_t>(std::clamp(filled, 0, width)), '#');
  bar.resize(width, ' ');
  // Return to the first column and erase first, or a shorter label would leave the tail of the
  // longer one before it.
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
  // Without the replace handler, dump throws on a string that is not UTF-8; here such bytes print
  // as U+FFFD.
  std::cout << value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
}

bool stdoutTerminal() { return ::isatty(STDOUT_FILENO) == 1; }
bool stderrTerminal() { return ::isatty(STDERR_FILENO) == 1; }

namespace {
// Length of the well-formed UTF-8 sequence at text[i] (and its code point), 0 when ill-formed.
std::size_t sequenceAt(std::string_view text, std::size_t i, char32_t& c) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b = byte(i);
  std::size_t length;
  char32_t min;
  if (b < 0x80) {
    c = b;
    return 1;
  } else if (b >= 0xC2 && b <= 0xDF) {
    length = 2, min = 0x80, c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3, min = 0x800, c = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4, min = 0x10000, c = b & 0x07;
  } else {
    // A lone continuation byte (80 to BF), C0 or C1, which could only start an overlong form, or
    // F5 and above.
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 80 93 goes from 0x2 to 0x80 to 0x2013.
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  // Refuses overlong forms (E0 80 80 decodes to 0, below 0x800), surrogates, and values past the
  // last code point (F4 90 80 80 gives 0x110000).
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

std::string hexByte(const char* prefix, unsigned value) {
  char buffer[12];
  std::snprintf(buffer, sizeof buffer, "%s%02X", prefix, value);
  return buffer;
}
} // namespace

std::string escapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const std::size_t length = sequenceAt(text, i, c);
    if (length == 0) {
      out += hexByte("\\x", static_cast<unsigned char>(text[i]));
      // Skip one byte only, so that a well-formed character right after a stray byte is still
      // found.
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7F) out += hexByte("\\x", static_cast<unsigned>(c));
    else if (c >= 0x80 && c <= 0x9F) out += hexByte("\\u00", static_cast<unsigned>(c));
    else out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

std::string forTerminal(bool toTerminal, std::string_view text) {
  return toTerminal ? escapeControls(text) : std::string(text);
}

std::string quotedText(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Testing single bytes is enough: within a multi-byte UTF-8 sequence every byte is 0x80 or
    // more, so neither character can appear there.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

bool isUTF8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const std::size_t length = sequenceAt(text, i, c);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string percentEncoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const std::size_t length = sequenceAt(text, i, c);
    // "%" is encoded as well, or a name holding "%41" would decode to "A"; it becomes "%2541".
    if (length == 0 || text[i] == '%') {
      out += hexByte("%", static_cast<unsigned char>(text[i]));
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

void putText(nlohmann::json& object, const std::string& key, const std::string& text) {
  object[key] = text;
  if (!isUTF8(text)) object[key + "Bytes"] = percentEncoded(text);
}

void putTexts(nlohmann::json& object, const std::string& key, const std::vector<std::string>& texts) {
  object[key] = texts;
  if (std::all_of(texts.begin(), texts.end(), [](const std::string& t) { return isUTF8(t); })) return;
  // One ill-formed text has the whole list encoded, so that both arrays have the same length and
  // order.
  nlohmann::json encoded = nlohmann::json::array();
  for (const std::string& t : texts) encoded.push_back(percentEncoded(t));
  object[key + "Bytes"] = std::move(encoded);
}

} // namespace quorvenda::cli
