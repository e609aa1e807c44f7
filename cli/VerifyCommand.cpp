// SPDX-License-Identifier: AGPL-3.0-or-later
// quorvenda-cli verify: reads the invisible mark of each document named and looks
// its text up in the local history; one verdict per file.
#include "Commands.h"
#include "Common.h"

#include "quorvenda/core/FileRules.h"
#include "quorvenda/mark/DocumentVerifier.h"
#include "quorvenda/mark/InvisibleMark.h"
#include "quorvenda/registry/Registry.h"
#include "quorvenda/registry/RegistryStore.h"

#include <chrono>
#include <cstdio>
#include <iostream>

namespace quorvenda::cli {

namespace {

// Reads the invisible mark of each file and reports it as text or JSON. runVerify parses the words
// and calls verifyOne for each file in order, and a file reported as failed does not stop the
// rest. verifyOne checks the kind, reads the bytes, has the engine verify them, and consults the
// history only when a mark is found. That history lives in runVerify and is passed along, so it is
// loaded at most once per run. Text verdicts print as they come, while the JSON objects are
// collected and printed at the end.
std::string hashText(std::uint32_t hash) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%07x", hash);
  return buffer;
}

std::string pageList(const std::vector<int>& pages) {
  std::string out;
  for (std::size_t k = 0; k < pages.size(); ++k) {
    if (k) out += ", ";
    // Page indexes start at 0 and people count from 1: 0 and 2 print as "1, 3".
    out += std::to_string(pages[k] + 1);
  }
  return out;
}

} // namespace

namespace {

/// The verdict on one file: its exit status, and its JSON object when asked for.
struct Verdict {
  int status;
  // Null when JSON was not asked for.
  nlohmann::json json;
};

/// Verifies one file, prints its text verdict (or its error on standard error), and
/// returns the status and JSON object of it. The history is read once, at the first mark.
Verdict verifyOne(const std::string& file, bool json, std::optional<std::vector<RegistryEntry>>& history) {
  const std::string name = std::filesystem::path(file).filename().string();
  const bool outTerminal = stdoutTerminal();
  const std::string shownFile = forTerminal(outTerminal, file);
  const auto fileField = [&] {
    nlohmann::json out;
    putText(out, "file", file);
    return out;
  };
  const auto fail = [&](const std::string& reason, const std::string& errorCode) {
    nlohmann::json out;
    if (json) {
      out = fileField();
      out.update({{"result", "failed"}, {"error", errorCode}, {"message", reason}});
    }
    // Also printed in JSON mode; it goes to standard error, so the JSON on standard output is not
    // disturbed.
    std::cerr << forTerminal(stderrTerminal(), file) << ": " << reason << "\n";
    return Verdict{exitFailed, out};
  };

  const auto kind = FileRules::detectVerifyKind(name);
  std::error_code ec;
  // Tested before the kind, so that a folder is reported as one whatever its name ends in; the
  // error_code form does not throw when the path cannot be examined.
  if (std::filesystem::is_directory(file, ec)) return fail(folderRefusal().reason, folderRefusal().code);
  if (!kind) return fail("unsupported file type (accepted: PDF, JPEG, PNG, HEIC, WebP, AVIF)", "unsupported");
  Refusal refusal;
  const auto data = readFile(file, DocumentVerifier::maxFileSize, refusal);
  if (!data) {
    // The sentence in refusal speaks of 20 MB; verify reads with its own limit and words its own
    // message.
    if (refusal.error == EngineError::tooLarge) return fail("the file is larger than 200 MB", "tooLarge");
    return fail(refusal.reason, refusal.code);
  }
  if (data->empty()) return fail(describe(EngineError::empty), "empty");

  ProgressLine progress;
  std::optional<VerificationResult> verdict;
  try {
    verdict = DocumentVerifier::verify(*data, *kind, InvisibleMark::today(std::chrono::system_clock::now()),
                                      [&](int done, int total) {
                                        // With total 20, done 0 shows page 1 and done 20 still
                                        // shows page 20. A total of 0 shows page 1 at fraction 0,
                                        // so nothing is divided by zero.
                                        progress.show("page " + std::to_string(std::min(done + 1, std::max(total, 1))) +
                                                          " of " + std::to_string(total),
                                                      total > 0 ? double(done) / total : 0);
                                      });
  } catch (const EngineFailure& e) {
    // The bar must go first, or the error would be printed on its line.
    progress.clear();
    return fail(describe(e), std::string(code(e.error())));
  }
  progress.clear();

  const VerificationResult& result = *verdict;
  const auto* found = result.foundValue();
  // No mark is a result of its own, exitNoMark, and not a failure.
  if (!found) {
    nlohmann::json out;
    if (json) {
      out = fileField();
      out.update({{"result", "notFound"}, {"pageCount", result.pageCount()}, {"reason", "noMark"}});
    } else std::cout << shownFile << ": no invisible mark found (" << result.pageCount() << " page"
                   << (result.pageCount() == 1 ? "" : "s") << " checked)\n";
    return {exitNoMark, out};
  }

  if (!history) {
    const RegistryStore store{RegistryStore::defaultURL()};
    HistoryNotice notice;
    // Stored in the caller's optional, so later files reuse it and the warnings appear once; an
    // empty history counts as loaded too.
    history = store.load(notice);
    warnAboutHistory(notice, store.backupURL(), "quorvenda-cli");
  }
  const auto match = Registry::match(found->payload, *history);
  if (json) {
    nlohmann::json out = fileField();
    out.update({{"result", "found"},
                {"mode", std::string(ProtectionModes::rawValue(found->payload.mode))},
                {"issuedOn", found->payload.issuedOn()},
                {"textHash28", found->payload.textHash28},
                {"hash", hashText(found->payload.textHash28)},
                {"pages", found->pages},
                {"pageCount", found->pageCount}});
    if (match) putText(out, "text", match->text);
    else out["text"] = nullptr;
    // Null, not false, when the history has no match, so that a reader can tell it from a match
    // issued on another day.
    out["sameDate"] = match ? nlohmann::json(match->sameDate) : nlohmann::json(nullptr);
    if (match) putTexts(out, "files", match->files);
    else out["files"] = nlohmann::json::array();
    return {exitOK, out};
  }
  std::cout << shownFile << ": invisible mark found\n"
            << "  mode:      " << ProtectionModes::rawValue(found->payload.mode) << "\n"
            << "  issued on: " << found->payload.issuedOn() << "\n"
            << "  pages:     " << pageList(found->pages) << " of " << found->pageCount << "\n";
  if (match) {
    std::cout << "  text:      " << forTerminal(outTerminal, match->text) << (match->sameDate ? "" : "  (issued on another day)") << "\n";
    if (!match->files.empty()) {
      std::cout << "  files:     ";
      for (std::size_t k = 0; k < match->files.size(); ++k)
        std::cout << (k ? ", " : "") << forTerminal(outTerminal, match->files[k]);
      std::cout << "\n";
    }
  } else {
    std::cout << "  text hash: " << hashText(found->payload.textHash28) << "  (not in this machine's history)\n";
  }
  return {exitOK, {}};
}

} // namespace

int runVerify(std::vector<std::string> arguments) {
  bool json = false;
  std::vector<std::string> files;
  try {
    ArgumentList args(std::move(arguments));
    // ArgumentList leaves "--" in the words, so the end of the options is tracked here again.
    bool optionsEnded = false;
    while (!args.done()) {
      std::string word = args.take();
      if (!optionsEnded && word == "--json") json = true;
      else if (!optionsEnded && word == "--") optionsEnded = true;
      else if (!optionsEnded && word.size() > 1 && word[0] == '-') throw UsageError{"unknown option " + word};
      else files.push_back(std::move(word));
    }
    // Also reached by "--" alone, or by --json without a file.
    if (files.empty()) throw UsageError{"verify needs a file"};
  } catch (const UsageError& e) {
    std::cerr << "quorvenda-cli verify: " << forTerminal(stderrTerminal(), e.message)
              << "\nTry: quorvenda-cli verify [--json] FILE...\n";
    return exitUsage;
  }

  // One file keeps its single JSON object, as scripts written for one file read it;
  // several files give an array of those objects, in the order given.
  std::optional<std::vector<RegistryEntry>> history;
  nlohmann::json verdicts = nlohmann::json::array();
  // Statuses 0, 3 and 1 end as 1, and 0 and 3 end as 3; the order of the files does not matter.
  bool failed = false;
  bool unmarked = false;
  for (const std::string& file : files) {
    Verdict verdict = verifyOne(file, json, history);
    failed = failed || verdict.status == exitFailed;
    unmarked = unmarked || verdict.status == exitNoMark;
    if (json) verdicts.push_back(std::move(verdict.json));
  }
  if (json) printJSON(files.size() == 1 ? verdicts[0] : verdicts);
  // A file that could not be read weighs more than one without a mark.
  return failed ? exitFailed : unmarked ? exitNoMark : exitOK;
}

} // namespace quorvenda::cli
