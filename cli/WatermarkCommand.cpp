// SPDX-License-Identifier: AGPL-3.0-or-later
// quorvenda-cli watermark: the application's processing run, for files named
// on the command line. Same options record, page seeds, output names and
// history entry as the application, so the outputs verify there too.
#include "Commands.h"
#include "Common.h"
#include "Phrases.h"

#include "quorvenda/roads/DocumentEngine.h"
#include "quorvenda/core/FileRules.h"
#include "quorvenda/core/OutputNaming.h"
#include "core/Unicode.h"
#include "quorvenda/mark/InvisibleMark.h"
#include "quorvenda/registry/Registry.h"
#include "quorvenda/registry/RegistryStore.h"
#include "quorvenda/watermark/WatermarkLayout.h"
#include "quorvenda/watermark/WatermarkOptions.h"
#include "quorvenda/watermark/WatermarkText.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>

namespace quorvenda::cli {

namespace {

namespace fs = std::filesystem;

struct Settings {
  std::optional<std::string> text;
  bool addDate = true;
  ProtectionMode mode = ProtectionMode::reinforced;
  bool invisibleMark = true;
  std::string colorHex{WatermarkOptions::defaultColorHex};
  double opacityPercent = 40;
  WatermarkSize size = WatermarkSize::medium;
  WatermarkDensity density = WatermarkDensity::normal;
  std::optional<std::uint32_t> seed;
  fs::path outputDir = ".";
  std::string suffix{OutputNaming::defaultSuffix};
  bool history = true;
  bool json = false;
  std::vector<std::string> files;
};

template <typename T, typename Parse>
T parseChoice(const std::string& option, const std::string& value, Parse parse, const char* choices) {
  if (auto parsed = parse(value)) return *parsed;
  throw UsageError{option + " takes " + choices + ", not \"" + value + "\""};
}

Settings parseSettings(std::vector<std::string> words) {
  Settings s;
  ArgumentList args(std::move(words));
  bool optionsEnded = false;
  while (!args.done()) {
    const std::string word = args.take();
    if (optionsEnded || word.empty() || word[0] != '-' || word == "-") {
      s.files.push_back(word);
    } else if (word == "--") {
      optionsEnded = true;
    } else if (word == "--text") {
      s.text = args.value(word);
    } else if (word == "--no-date") {
      s.addDate = false;
    } else if (word == "--mode") {
      s.mode = parseChoice<ProtectionMode>(word, args.value(word), ProtectionModes::fromRaw,
                                           "reinforced, legible or invisible");
    } else if (word == "--no-invisible-mark") {
      s.invisibleMark = false;
    } else if (word == "--color") {
      s.colorHex = args.value(word);
      if (!WatermarkLayout::rgbFromHex(s.colorHex))
        throw UsageError{"--color takes a hexadecimal colour such as #1f2937, not \"" + s.colorHex + "\""};
    } else if (word == "--opacity") {
      const std::string v = args.value(word);
      double percent = 0;
      const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), percent);
      if (ec != std::errc() || ptr != v.data() + v.size() || !std::isfinite(percent))
        throw UsageError{"--opacity takes a number of percent, not \"" + v + "\""};
      s.opacityPercent = percent;
    } else if (word == "--size") {
      s.size = parseChoice<WatermarkSize>(word, args.value(word), WatermarkSizes::fromRaw, "small, medium or large");
    } else if (word == "--density") {
      s.density = parseChoice<WatermarkDensity>(word, args.value(word), WatermarkDensities::fromRaw,
                                                "loose, normal or tight");
    } else if (word == "--seed") {
      const std::string v = args.value(word);
      std::uint32_t seed = 0;
      const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), seed);
      if (ec != std::errc() || ptr != v.data() + v.size())
        throw UsageError{"--seed takes a whole number from 0 to 4294967295, not \"" + v + "\""};
      s.seed = seed;
    } else if (word == "--output-dir") {
      s.outputDir = args.value(word);
    } else if (word == "--suffix") {
      s.suffix = args.value(word);
      if (s.suffix.find('/') != std::string::npos || s.suffix.find('\0') != std::string::npos)
        throw UsageError{"--suffix cannot contain a slash"};
    } else if (word == "--no-history") {
      s.history = false;
    } else if (word == "--json") {
      s.json = true;
    } else {
      throw UsageError{"unknown option " + word};
    }
  }
  if (!s.text) throw UsageError{"watermark needs --text TEXT"};
  if (s.files.empty()) throw UsageError{"watermark needs at least one file"};
  return s;
}

/// The first maxLength user-perceived characters, as the application's text field keeps them.
std::string cutToMaxLength(const std::string& text) {
  const icu::UnicodeString s =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) return text;
  it->setText(s);
  int count = 0;
  int32_t end = it->first();
  while (count < WatermarkText::maxLength) {
    const int32_t next = it->next();
    if (next == icu::BreakIterator::DONE) return text;
    end = next;
    ++count;
  }
  if (end >= s.length()) return text;
  std::string out;
  s.tempSubString(0, end).toUTF8String(out);
  return out;
}

WatermarkOptions optionsFor(const Settings& s, std::chrono::system_clock::time_point now) {
  const Language language = userLanguage();
  const std::string locale = dateLocale(language);
  const auto joiner = [language](const std::string& text, const std::string& date) {
    return formatPositional(withDatePhrase(language), {date, text});
  };
  WatermarkOptions o;
  o.text = WatermarkText::build(cutToMaxLength(*s.text), s.addDate, now, locale, joiner);
  o.seed = s.seed ? *s.seed : std::random_device{}();
  o.colorHex = s.colorHex;
  o.opacity = (!(s.opacityPercent >= 10)) ? 0.1 : std::min(s.opacityPercent, 80.0) / 100;
  o.fontScale = WatermarkSizes::fontScale(s.size);
  o.angle = -30.0;
  o.spacing = WatermarkDensities::spacing(s.density);
  o.mode = s.mode;
  o.invisibleMark = s.invisibleMark;
  o.issuedOn = InvisibleMark::isoDate(now, "");
  return o;
}

/// Writes bytes to a new file under the first free name; never replaces a file,
/// even one that another process creates between the check and the write.
fs::path writeExclusively(const fs::path& folder, const std::string& name, const std::vector<std::uint8_t>& bytes) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const fs::path target = OutputNaming::uniqueURL(folder, name);
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      throw std::system_error(errno, std::generic_category(), target.string());
    }
    std::size_t written = 0;
    int error = 0;
    while (written < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
      if (n < 0) {
        if (errno == EINTR) continue;
        error = errno;
        break;
      }
      written += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
      ::unlink(target.c_str());
      throw std::system_error(error, std::generic_category(), target.string());
    }
    return target;
  }
  throw std::system_error(EEXIST, std::generic_category(), (folder / name).string());
}

struct Outcome {
  std::string input;
  std::optional<std::string> kind;
  std::optional<int> pages;
  std::optional<std::string> output;
  std::optional<std::string> errorCode;
  std::string message;
};

} // namespace

int runWatermark(std::vector<std::string> arguments) {
  Settings settings;
  try {
    settings = parseSettings(std::move(arguments));
  } catch (const UsageError& e) {
    std::cerr << "quorvenda-cli watermark: " << e.message << "\n"
              << "Try: quorvenda-cli watermark --text TEXT [options] FILE...  (quorvenda-cli --help)\n";
    return exitUsage;
  }

  const auto now = std::chrono::system_clock::now();
  const WatermarkOptions options = optionsFor(settings, now);
  if (options.text.empty()) {
    std::cerr << "quorvenda-cli watermark: the watermark text is empty\n";
    return exitUsage;
  }
  std::error_code ec;
  if (!fs::is_directory(settings.outputDir, ec)) {
    std::cerr << "quorvenda-cli watermark: the output folder " << settings.outputDir << " does not exist\n";
    return exitUsage;
  }

  std::vector<Outcome> outcomes;
  std::vector<std::string> issuedNames;
  ProgressLine progress;
  const int total = static_cast<int>(settings.files.size());
  int accepted = 0;

  for (int index = 0; index < total; ++index) {
    const std::string& file = settings.files[static_cast<std::size_t>(index)];
    Outcome outcome;
    outcome.input = file;
    const std::string name = fs::path(file).filename().string();
    const auto fail = [&](std::optional<EngineError> error, const std::string& reason) {
      outcome.errorCode = error ? std::optional<std::string>(std::string(code(*error))) : std::nullopt;
      outcome.message = reason;
      progress.clear();
      std::cerr << file << ": " << reason << "\n";
    };

    Refusal refusal;
    const auto kind = FileRules::detectKind(name);
    std::optional<std::vector<std::uint8_t>> data;
    std::error_code dirError;
    if (fs::is_directory(file, dirError)) {
      fail(std::nullopt, "refused: it is a folder, not a file");
    } else if (!kind) {
      fail(EngineError::unsupported, "refused: " + describe(EngineError::unsupported));
    } else if (!(data = readFile(file, FileRules::maxFileSize, refusal))) {
      fail(refusal.error, "refused: " + refusal.reason);
    } else if (auto error = FileRules::validate(name, static_cast<std::int64_t>(data->size()))) {
      fail(error, "refused: " + describe(*error));
      data.reset();
    } else if (accepted == FileRules::maxFiles) {
      fail(std::nullopt, "refused: at most " + std::to_string(FileRules::maxFiles) + " documents per run");
      data.reset();
    }
    if (!data) {
      outcomes.push_back(std::move(outcome));
      continue;
    }
    ++accepted;
    outcome.kind = std::string(DocumentKinds::rawValue(*kind));

    const auto report = [&](int done, int pages) {
      const int p = std::max(pages, 1);
      const int page = std::min(done + 1, p);
      std::string label = "file " + std::to_string(index + 1) + " of " + std::to_string(total) + "  " + name;
      if (*kind == DocumentKind::pdf) label += "  page " + std::to_string(page) + " of " + std::to_string(p);
      progress.show(label, (std::min(done, p) / double(p) + index) / std::max(total, 1));
      outcome.pages = pages;
    };
    try {
      const std::vector<std::uint8_t> output =
          DocumentEngine::process(*data, *kind, name, options, report);
      const std::string outputName = OutputNaming::outputFileName(name, *kind, settings.suffix);
      const fs::path written = writeExclusively(settings.outputDir, outputName, output);
      outcome.output = written.string();
      issuedNames.push_back(outputName);
    } catch (const EngineFailure& e) {
      fail(e.error(), describe(e.error()));
    } catch (const std::system_error& e) {
      fail(EngineError::outputFailed, std::string("cannot write the output: ") + e.what());
    } catch (const std::exception&) {
      fail(EngineError::unreadable, describe(EngineError::unreadable));
    }
    outcomes.push_back(std::move(outcome));
  }
  progress.clear();

  std::string historyState = "skipped";
  if (settings.history && options.addsInvisibleMark() && !issuedNames.empty()) {
    try {
      RegistryStore store{RegistryStore::defaultURL()};
      store.record(RegistryEntry(options, issuedNames));
      historyState = "recorded";
    } catch (const std::exception& e) {
      historyState = "failed";
      std::cerr << "quorvenda-cli: the history could not be written: " << e.what() << "\n";
    }
  }

  const bool allSucceeded = std::all_of(outcomes.begin(), outcomes.end(), [](const Outcome& o) { return o.output.has_value(); });
  if (settings.json) {
    nlohmann::json documents = nlohmann::json::array();
    for (const Outcome& o : outcomes) {
      nlohmann::json d = {{"input", o.input}};
      d["kind"] = o.kind ? nlohmann::json(*o.kind) : nlohmann::json(nullptr);
      d["pages"] = o.pages ? nlohmann::json(*o.pages) : nlohmann::json(nullptr);
      d["output"] = o.output ? nlohmann::json(*o.output) : nlohmann::json(nullptr);
      if (o.errorCode) d["error"] = *o.errorCode;
      else if (o.output) d["error"] = nullptr;
      else d["error"] = "refused";
      if (!o.message.empty()) d["message"] = o.message;
      documents.push_back(std::move(d));
    }
    printJSON({{"text", options.text},
               {"mode", std::string(ProtectionModes::rawValue(options.mode))},
               {"invisibleMark", options.addsInvisibleMark()},
               {"issuedOn", options.issuedOn},
               {"seed", options.seed},
               {"textHash28", InvisibleMark::textHash28(options.text)},
               {"history", historyState},
               {"documents", documents}});
  } else {
    for (const Outcome& o : outcomes)
      if (o.output) std::cout << o.input << " -> " << *o.output << "\n";
  }
  return allSucceeded ? exitOK : exitFailed;
}

} // namespace quorvenda::cli
