// SPDX-License-Identifier: AGPL-3.0-or-later
// quorvenda-cli verify: reads the invisible mark of one document and looks its
// text up in the local history.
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

std::string hashText(std::uint32_t hash) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%07x", hash);
  return buffer;
}

std::string pageList(const std::vector<int>& pages) {
  std::string out;
  for (std::size_t k = 0; k < pages.size(); ++k) {
    if (k) out += ", ";
    out += std::to_string(pages[k] + 1);
  }
  return out;
}

} // namespace

int runVerify(std::vector<std::string> arguments) {
  bool json = false;
  std::optional<std::string> file;
  try {
    ArgumentList args(std::move(arguments));
    bool optionsEnded = false;
    while (!args.done()) {
      std::string word = args.take();
      if (!optionsEnded && word == "--json") json = true;
      else if (!optionsEnded && word == "--") optionsEnded = true;
      else if (!optionsEnded && word.size() > 1 && word[0] == '-') throw UsageError{"unknown option " + word};
      else if (file) throw UsageError{"verify takes one file"};
      else file = std::move(word);
    }
    if (!file) throw UsageError{"verify needs a file"};
  } catch (const UsageError& e) {
    std::cerr << "quorvenda-cli verify: " << e.message << "\nTry: quorvenda-cli verify [--json] FILE\n";
    return exitUsage;
  }

  const std::string name = std::filesystem::path(*file).filename().string();
  const auto fail = [&](const std::string& reason, const std::string& errorCode) {
    if (json) printJSON({{"file", *file}, {"result", "failed"}, {"error", errorCode}, {"message", reason}});
    std::cerr << *file << ": " << reason << "\n";
    return exitFailed;
  };

  const auto kind = FileRules::detectVerifyKind(name);
  std::error_code ec;
  if (std::filesystem::is_directory(*file, ec)) return fail("it is a folder, not a file", "folder");
  if (!kind) return fail(describe(EngineError::unsupported), "unsupported");
  Refusal refusal;
  const auto data = readFile(*file, DocumentVerifier::maxFileSize, refusal);
  if (!data) {
    if (refusal.error == EngineError::tooLarge) return fail("the file is larger than 200 MB", "tooLarge");
    return fail(refusal.reason, refusal.error ? std::string(code(*refusal.error)) : "unreadable");
  }
  if (data->empty()) return fail(describe(EngineError::empty), "empty");

  ProgressLine progress;
  std::optional<VerificationResult> verdict;
  try {
    verdict = DocumentVerifier::verify(*data, *kind, InvisibleMark::today(std::chrono::system_clock::now()),
                                      [&](int done, int total) {
                                        progress.show("page " + std::to_string(std::min(done + 1, std::max(total, 1))) +
                                                          " of " + std::to_string(total),
                                                      total > 0 ? double(done) / total : 0);
                                      });
  } catch (const EngineFailure& e) {
    progress.clear();
    return fail(describe(e.error()), std::string(code(e.error())));
  }
  progress.clear();

  const VerificationResult& result = *verdict;
  const auto* found = result.foundValue();
  if (!found) {
    if (json) printJSON({{"file", *file}, {"result", "notFound"}, {"pageCount", result.pageCount()}, {"reason", "noMark"}});
    else std::cout << *file << ": no invisible mark found (" << result.pageCount() << " page"
                   << (result.pageCount() == 1 ? "" : "s") << " checked)\n";
    return exitNoMark;
  }

  const auto history = RegistryStore{RegistryStore::defaultURL()}.load();
  const auto match = Registry::match(found->payload, history);
  if (json) {
    nlohmann::json out = {{"file", *file},
                          {"result", "found"},
                          {"mode", std::string(ProtectionModes::rawValue(found->payload.mode))},
                          {"issuedOn", found->payload.issuedOn()},
                          {"textHash28", found->payload.textHash28},
                          {"hash", hashText(found->payload.textHash28)},
                          {"pages", found->pages},
                          {"pageCount", found->pageCount}};
    out["text"] = match ? nlohmann::json(match->text) : nlohmann::json(nullptr);
    out["sameDate"] = match ? nlohmann::json(match->sameDate) : nlohmann::json(nullptr);
    out["files"] = match ? nlohmann::json(match->files) : nlohmann::json::array();
    printJSON(out);
  } else {
    std::cout << *file << ": invisible mark found\n"
              << "  mode:      " << ProtectionModes::rawValue(found->payload.mode) << "\n"
              << "  issued on: " << found->payload.issuedOn() << "\n"
              << "  pages:     " << pageList(found->pages) << " of " << found->pageCount << "\n";
    if (match) {
      std::cout << "  text:      " << match->text << (match->sameDate ? "" : "  (issued on another day)") << "\n";
      if (!match->files.empty()) {
        std::cout << "  files:     ";
        for (std::size_t k = 0; k < match->files.size(); ++k) std::cout << (k ? ", " : "") << match->files[k];
        std::cout << "\n";
      }
    } else {
      std::cout << "  text hash: " << hashText(found->payload.textHash28) << "  (not in this machine's history)\n";
    }
  }
  return exitOK;
}

} // namespace quorvenda::cli
