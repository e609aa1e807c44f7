// SPDX-License-Identifier: AGPL-3.0-or-later
// quorvenda-cli watermark: the application's processing run, for files named
// on the command line. Same options record, page seeds, output names and
// history entry as the application, so the outputs verify there too.
#include "Commands.h"
#include "Common.h"
#include "Phrases.h"

#include "Interrupt.h"

#include "quorvenda/core/FileRules.h"
#include "quorvenda/core/OutputNaming.h"
#include "quorvenda/mark/InvisibleMark.h"
#include "quorvenda/registry/Registry.h"
#include "quorvenda/registry/RegistryStore.h"
#include "quorvenda/roads/Issuing.h"
#include "quorvenda/watermark/WatermarkLayout.h"
#include "quorvenda/watermark/WatermarkOptions.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iostream>
#include <random>

namespace quorvenda::cli {

namespace {

// Issues a marked copy of each file named on the command line and reports on the terminal, in the
// history and, with --json, as one summary. runWatermark drives the run: parseSettings reads the
// words, issueSettings fills the record that the engine's options are built from once for the
// whole run, and outputFolderProblem is asked before an input is read. Each file then ends in one
// Outcome, kept in command-line order, and the JSON and the exit status are made from that list.
// Names of written outputs gather in issuedNames, from which the history entry is rebuilt.
std::string codeOf(EngineError error) { return std::string(code(error)); }

namespace fs = std::filesystem;

// Text and seed are optional because their absence matters: no text is a usage error, no seed
// means one is drawn. The defaults for mode, opacity, size and density are repeated in the usage
// text of cli/main.cpp, so change both together.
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

// T is named by the caller, as it cannot be deduced from the arguments. An empty result from parse
// becomes a UsageError that quotes the value and lists the choices, so keep the choices text in
// step with what parse accepts.
template <typename T, typename Parse>
T parseChoice(const std::string& option, const std::string& value, Parse parse, const char* choices) {
  if (auto parsed = parse(value)) return *parsed;
  throw UsageError{option + " takes " + choices + ", not \"" + value + "\""};
}

// Throws UsageError at the first word it cannot use. A repeated option overwrites the earlier
// value ("--opacity 20 --opacity 30" leaves 30), while file names add up. Required parts are
// tested after the loop, so options and files may come in any order.
Settings parseSettings(std::vector<std::string> words) {
  Settings s;
  ArgumentList args(std::move(words));
  bool optionsEnded = false;
  while (!args.done()) {
    const std::string word = args.take();
    // A lone "-" and an empty word count as file names here. After "--" the first test catches
    // whatever follows, so "-- --json" adds a file called "--json" instead of setting the option.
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
      // The parsed colour is used only as a test; the text itself is kept and handed on.
      if (!WatermarkLayout::rgbFromHex(s.colorHex))
        throw UsageError{"--color takes a hexadecimal colour such as #1f2937, not \"" + s.colorHex + "\""};
    } else if (word == "--opacity") {
      const std::string v = args.value(word);
      double percent = 0;
      // "40%" reads as 40, as a percentage is usually written.
      const std::string_view digits = v.ends_with('%') ? std::string_view(v).substr(0, v.size() - 1) : v;
      const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), percent);
      // from_chars stops at the first character it cannot read, so the pointer must have reached
      // the end: "40x" is refused, and so is "40%%", which loses just one sign. It does accept
      // "nan", which would pass the range test below because both comparisons are false; isfinite
      // stops it here.
      if (ec != std::errc() || ptr != digits.data() + digits.size() || !std::isfinite(percent))
        throw UsageError{"--opacity takes a number of percent, not \"" + v + "\""};
      if (percent < 10 || percent > 80) throw UsageError{"--opacity takes a percentage from 10 to 80, not " + v};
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
      // For an unsigned type from_chars takes no sign, so "-1" fails at once. "4294967296" is one
      // too large and comes back as out of range, and "12a" leaves the pointer short of the end.
      if (ec != std::errc() || ptr != v.data() + v.size())
        throw UsageError{"--seed takes a whole number from 0 to 4294967295, not \"" + v + "\""};
      s.seed = seed;
    } else if (word == "--output-dir") {
      s.outputDir = args.value(word);
    } else if (word == "--suffix") {
      s.suffix = args.value(word);
      // The suffix becomes part of a file name, where a slash would begin another path component.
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

// Needs s.text to be set, which parseSettings guarantees. It is called once per run, so the
// documents share one seed even when it is drawn at random.
IssueSettings issueSettings(const Settings& s) {
  const Language language = userLanguage();
  IssueSettings settings;
  settings.text = *s.text;
  settings.addDate = s.addDate;
  settings.mode = s.mode;
  settings.invisibleMark = s.invisibleMark;
  settings.colorHex = s.colorHex;
  settings.opacityPercent = s.opacityPercent;
  settings.size = s.size;
  settings.density = s.density;
  // Testing the optional rather than the number keeps "--seed 0" a real choice. The JSON summary
  // prints the seed used, so a drawn one can be given again.
  settings.seed = s.seed ? *s.seed : std::random_device{}();
  settings.dateLocale = dateLocale(language);
  settings.datePhrase = withDatePhrase(language);
  return settings;
}

/// Why the output folder cannot take files, in plain words; nothing when it can be tried.
std::optional<std::string> outputFolderProblem(const fs::path& folder) {
  struct stat info;
  // stat follows symbolic links, so a link to a folder passes. Whether files can be created there
  // is left to the write itself.
  if (::stat(folder.c_str(), &info) != 0) {
    switch (errno) {
    case ENOENT: return "does not exist";
    case ENOTDIR: return "cannot be reached: a part of its path is not a folder";
    case EACCES: return "cannot be reached: permission denied on a folder of its path";
    default: return std::string("cannot be used: ") + std::strerror(errno);
    }
  }
  if (!S_ISDIR(info.st_mode)) return "is not a folder";
  return std::nullopt;
}

// The presence of output is what counts as success. A message may stand beside it as a warning,
// and pages stays empty until the engine first reports progress.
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
  // Before any thread exists, so that every thread leaves the signals to the watcher.
  InterruptWatch interrupt;
  Settings settings;
  try {
    settings = parseSettings(std::move(arguments));
  } catch (const UsageError& e) {
    std::cerr << "quorvenda-cli watermark: " << forTerminal(stderrTerminal(), e.message) << "\n"
              << "Try: quorvenda-cli watermark --text TEXT [options] FILE...  (quorvenda-cli --help)\n";
    return exitUsage;
  }

  // The clock is read once, so a run that passes midnight gives its documents the same date.
  const auto now = std::chrono::system_clock::now();
  const WatermarkOptions options = Issuing::options(issueSettings(settings), now);
  // Tested on the text that Issuing::options returns, not on the words typed; "--text" with an
  // empty value gets through parseSettings.
  if (options.text.empty()) {
    std::cerr << "quorvenda-cli watermark: the watermark text is empty\n";
    return exitUsage;
  }
  if (const auto problem = outputFolderProblem(settings.outputDir)) {
    std::cerr << "quorvenda-cli watermark: the output folder "
              << forTerminal(stderrTerminal(), quotedText(settings.outputDir.string())) << " " << *problem << "\n";
    return exitUsage;
  }

  const bool errTerminal = stderrTerminal();
  const bool outTerminal = stdoutTerminal();
  std::vector<Outcome> outcomes;
  std::vector<std::string> issuedNames;
  ProgressLine progress;
  // Each output is recorded as soon as it is on the disk, so that it stays
  // findable whatever ends the run after it (a second signal, a crash). After
  // a write that failed, the others wait for one more try at the end, so that
  // a locked history costs one wait (two when outputs came after it), not one
  // per document.
  const Language language = userLanguage();
  std::optional<Issuing::HistoryWrite> lastWrite;
  bool historyBehind = false;
  bool backupWarned = false;
  std::size_t namesTried = 0;
  // Builds the entry from all names issued so far, not just the newest, so a later success also
  // covers the names an earlier failed try left unrecorded. With no entry to write, lastWrite
  // keeps its old value.
  const auto recordIssued = [&] {
    const auto entry = Issuing::historyEntry(options, issuedNames);
    if (!entry) return;
    namesTried = issuedNames.size();
    lastWrite = Issuing::recordHistory(RegistryStore{RegistryStore::defaultURL()}, *entry);
    historyBehind = lastWrite->status != Issuing::HistoryWrite::Status::recorded;
    if (lastWrite->notice.damaged) {
      progress.clear();
      std::cerr << "quorvenda-cli: "
                << forTerminal(errTerminal,
                               formatPositional(historyKeptAsidePhrase(language), {lastWrite->notice.keptAs.string()}))
                << "\n";
    }
    if (!lastWrite->notice.backupFailure.empty() && !backupWarned) {
      backupWarned = true; // once a run, though each output is recorded on its own
      progress.clear();
      std::cerr << "quorvenda-cli: "
                << forTerminal(errTerminal, formatPositional(historyBackupFailedPhrase(language),
                                                             {lastWrite->notice.backupFailure}))
                << "\n";
    }
  };
  const int total = static_cast<int>(settings.files.size());
  int accepted = 0;
  // The inputs are the files there when the run starts: an output of this
  // run, or a link that comes to point at one, is never read as an input.
  std::vector<bool> presentAtStart;
  for (const std::string& file : settings.files) {
    std::error_code ec;
    presentAtStart.push_back(fs::exists(file, ec) || ec); // one that cannot be looked at says why at its turn
  }

  for (int index = 0; index < total; ++index) {
    const std::string& file = settings.files[static_cast<std::size_t>(index)];
    Outcome outcome;
    outcome.input = file;
    // The loop goes on after a stop request instead of breaking off, so that the remaining files
    // still get an Outcome and appear in the JSON.
    if (interrupt.stopToken().stop_requested()) {
      outcome.errorCode = "cancelled";
      outcomes.push_back(std::move(outcome));
      continue;
    }
    const std::string name = fs::path(file).filename().string();
    // Works on outcome by reference, so it has to run before outcome is moved into the list. The
    // progress line is cleared first to keep the message off it.
    const auto fail = [&](std::optional<std::string> errorCode, const std::string& reason) {
      outcome.errorCode = std::move(errorCode);
      outcome.message = reason;
      progress.clear();
      std::cerr << forTerminal(errTerminal, file) << ": " << forTerminal(errTerminal, reason) << "\n";
    };

    Refusal refusal;
    // The kind is taken from the file name alone; the content has not been read yet.
    const auto kind = FileRules::detectKind(name);
    std::optional<std::vector<std::uint8_t>> data;
    std::error_code dirError;
    if (!presentAtStart[static_cast<std::size_t>(index)]) {
      fail(missingRefusal().code, "refused: " + missingRefusal().reason);
    } else if (fs::is_directory(file, dirError)) {
      fail(folderRefusal().code, "refused: " + folderRefusal().reason);
    } else if (!kind) {
      fail(codeOf(EngineError::unsupported), "refused: " + describe(EngineError::unsupported));
    } else if (!(data = readFile(file, FileRules::maxFileSize, refusal))) {
      fail(refusal.code, "refused: " + refusal.reason);
    } else if (auto error = FileRules::validate(name, static_cast<std::int64_t>(data->size()))) {
      fail(codeOf(*error), "refused: " + describe(*error));
      data.reset();
    } else if (accepted == FileRules::maxFiles) {
      // The limit is tested last, so a file refused for another reason reports that reason and
      // takes up none of the allowed places.
      fail("refused", "refused: at most " + std::to_string(FileRules::maxFiles) + " documents per run");
      data.reset();
    }
    // The branches before the read leave data empty and those after it reset it, so data alone
    // tells whether the file was accepted.
    if (!data) {
      outcomes.push_back(std::move(outcome));
      continue;
    }
    ++accepted;
    outcome.kind = std::string(DocumentKinds::rawValue(*kind));

    const std::string shownName = forTerminal(errTerminal, name);
    const auto report = [&](int done, int pages) {
      // A page count of 0 is raised to 1 to keep the division below defined. With 4 files, the
      // second one (index 1) at 5 of 10 pages shows "page 6 of 10" and (0.5 + 1) / 4 = 0.375 of
      // the run. At 10 of 10 the cap keeps the label at page 10.
      const int p = std::max(pages, 1);
      const int page = std::min(done + 1, p);
      std::string label = "file " + std::to_string(index + 1) + " of " + std::to_string(total) + "  " + shownName;
      if (*kind == DocumentKind::pdf) label += "  page " + std::to_string(page) + " of " + std::to_string(p);
      progress.show(label, (std::min(done, p) / double(p) + index) / std::max(total, 1));
      outcome.pages = pages;
    };
    try {
      const Issued issued = Issuing::issue({*data, *kind, name}, options, settings.suffix, report,
                                           interrupt.stopToken());
      if (issued.data) {
        const fs::path written = Issuing::writeOutput(settings.outputDir, issued.outputName, *issued.data);
        outcome.output = written.string();
        // With --json the standard output is kept for the summary alone, so these lines would
        // break its reader.
        if (!settings.json) {
          progress.clear();
          std::cout << forTerminal(outTerminal, file) << " -> " << forTerminal(outTerminal, *outcome.output) << std::endl;
        }
        // The history names what is on the disk, " (2)" and shortening included; an
        // output whose mark would not be found is no issue to remember.
        if (issued.markFits()) {
          issuedNames.push_back(written.filename().string());
          if (settings.history && !historyBehind) recordIssued();
        } else {
          // The output stays on disk and counts as a success; the JSON shows this message beside a
          // null error.
          outcome.message = "the invisible mark does not fit this image";
          progress.clear();
          std::cerr << forTerminal(errTerminal, file) << ": warning: " << outcome.message << "\n";
        }
      } else {
        fail(codeOf(issued.failure().error()), describe(issued.failure()));
      }
    } catch (const Cancelled&) {
      // No message per file here: the interruption is announced once, after the loop.
      outcome.errorCode = "cancelled";
    } catch (const std::system_error& e) {
      // std::system_error derives from std::exception, so this handler must stand before the
      // general one, or a failed write would be reported as an unreadable input.
      fail(codeOf(EngineError::outputFailed), std::string("cannot write the output: ") + e.what());
    } catch (const std::exception&) {
      fail(codeOf(EngineError::unreadable), describe(EngineError::unreadable));
    }
    outcomes.push_back(std::move(outcome));
  }
  progress.clear();

  // Outputs already written carry the mark, interrupted run or not: their history stays findable.
  std::string historyState = "skipped";
  if (settings.history) {
    // Example with three outputs: the first write fails with one name, the next two are not tried,
    // and 3 > 1 leads to one more try here with all three. If no output followed the failure, the
    // counts are equal and there is no second try.
    if (historyBehind && issuedNames.size() > namesTried) recordIssued();
    if (lastWrite) {
      // Only the last try decides, so a retry that succeeds reports "recorded". If no write was
      // tried, the state stays "skipped".
      switch (lastWrite->status) {
      case Issuing::HistoryWrite::Status::recorded: historyState = "recorded"; break;
      case Issuing::HistoryWrite::Status::locked:
        historyState = "failed";
        std::cerr << "quorvenda-cli: " << historyLockedPhrase(language) << "\n";
        break;
      case Issuing::HistoryWrite::Status::failed:
        historyState = "failed";
        std::cerr << "quorvenda-cli: the history could not be written: "
                  << forTerminal(errTerminal, lastWrite->reason) << "\n";
        break;
      }
    }
  }

  // Read after the history is written: a signal during its wait stops the run too.
  const int signal = interrupt.signal();
  if (signal != 0)
    std::cerr << "quorvenda-cli: interrupted by " << (signal == SIGINT ? "SIGINT" : "SIGTERM")
              << "; the outputs written are complete, the remaining documents were not processed\n";

  const bool allSucceeded = std::all_of(outcomes.begin(), outcomes.end(), [](const Outcome& o) { return o.output.has_value(); });
  if (settings.json) {
    nlohmann::json documents = nlohmann::json::array();
    for (const Outcome& o : outcomes) {
      nlohmann::json d;
      putText(d, "input", o.input);
      d["kind"] = o.kind ? nlohmann::json(*o.kind) : nlohmann::json(nullptr);
      d["pages"] = o.pages ? nlohmann::json(*o.pages) : nlohmann::json(nullptr);
      if (o.output) putText(d, "output", *o.output);
      else d["output"] = nullptr;
      // An error code comes first, then a written output means no error. A file with neither was
      // refused without a code of its own.
      if (o.errorCode) d["error"] = *o.errorCode;
      else if (o.output) d["error"] = nullptr;
      else d["error"] = "refused";
      if (!o.message.empty()) d["message"] = o.message;
      documents.push_back(std::move(d));
    }
    // Taken from options rather than settings, so it shows what was applied, a drawn seed
    // included.
    nlohmann::json summary = {{"text", options.text},
                              {"mode", std::string(ProtectionModes::rawValue(options.mode))},
                              {"invisibleMark", options.addsInvisibleMark()},
                              {"issuedOn", options.issuedOn},
                              {"seed", options.seed},
                              {"textHash28", InvisibleMark::textHash28(options.text)},
                              {"history", historyState},
                              {"documents", documents}};
    if (signal != 0) summary["interrupted"] = signal == SIGINT ? "SIGINT" : "SIGTERM";
    printJSON(summary);
  }
  // A signal outranks the results: the status is 130 or 143 even if each file was written.
  if (signal != 0) return exitInterrupted + signal;
  return allSucceeded ? exitOK : exitFailed;
}

} // namespace quorvenda::cli
