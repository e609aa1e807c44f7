// SPDX-License-Identifier: AGPL-3.0-or-later
// quorvenda-cli history: the local record of issued invisible marks.
#include "Commands.h"
#include "Common.h"

#include "quorvenda/registry/Registry.h"
#include "quorvenda/registry/RegistryStore.h"

#include <iostream>

namespace quorvenda::cli {

// Lists or clears the history of issued marks. All words are parsed before the store is opened, so
// a wrong word changes nothing; list is the default action. A failed clearing arrives as an
// exception and ends in exitFailed. Listing loads the entries, sends any warnings to standard
// error so that standard output holds only the result, and then prints either one JSON array or
// text lines with control characters escaped.
int runHistory(std::vector<std::string> arguments) {
  bool json = false;
  std::string action = "list";
  // Lets only one action word through: "list clear" is a usage error, and nothing is deleted.
  bool actionGiven = false;
  for (const std::string& word : arguments) {
    if (word == "--json") {
      json = true;
    } else if (!actionGiven && (word == "list" || word == "clear")) {
      action = word;
      actionGiven = true;
    } else {
      const std::string shown = forTerminal(stderrTerminal(), word);
      std::cerr << "quorvenda-cli history: "
                << (word.size() > 1 && word[0] == '-' ? "unknown option " + shown : "unexpected \"" + shown + "\"")
                << "\nTry: quorvenda-cli history [list|clear] [--json]\n";
      return exitUsage;
    }
  }

  const RegistryStore store{RegistryStore::defaultURL()};
  if (action == "clear") {
    try {
      store.clear();
    } catch (const std::exception& e) {
      std::cerr << "quorvenda-cli history: the history could not be deleted: " << forTerminal(stderrTerminal(), e.what())
                << "\n";
      return exitFailed;
    }
    if (json) printJSON({{"cleared", true}});
    else std::cout << "History cleared.\n";
    return exitOK;
  }

  HistoryNotice notice;
  const std::vector<RegistryEntry> entries = store.load(notice);
  warnAboutHistory(notice, store.backupURL(), "quorvenda-cli history");
  if (json) {
    // An explicit array, so that an empty history prints as [] and not as null.
    nlohmann::json list = nlohmann::json::array();
    for (const RegistryEntry& e : entries) {
      nlohmann::json record = {{"textHash28", e.textHash28}};
      // Texts and file names need not be UTF-8, so these helpers add a "textBytes" or "filesBytes"
      // key when needed.
      putText(record, "text", e.text);
      putText(record, "issuedOn", e.issuedOn);
      record["mode"] = std::string(ProtectionModes::rawValue(e.mode));
      putTexts(record, "files", e.files);
      list.push_back(std::move(record));
    }
    printJSON(list);
    return exitOK;
  }
  if (entries.empty()) {
    std::cout << "The history is empty.\n";
    return exitOK;
  }
  // The history also holds what other programs wrote: its texts never reach the terminal raw.
  for (const RegistryEntry& e : entries) {
    std::cout << escapeControls(e.issuedOn) << "  " << ProtectionModes::rawValue(e.mode) << "  "
              << escapeControls(e.text) << "\n";
    for (const std::string& f : e.files) std::cout << "    " << escapeControls(f) << "\n";
  }
  return exitOK;
}

} // namespace quorvenda::cli
