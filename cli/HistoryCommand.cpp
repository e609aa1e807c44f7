// SPDX-License-Identifier: AGPL-3.0-or-later
// quorvenda-cli history: the local record of issued invisible marks.
#include "Commands.h"
#include "Common.h"

#include "quorvenda/registry/Registry.h"
#include "quorvenda/registry/RegistryStore.h"

#include <iostream>

namespace quorvenda::cli {

int runHistory(std::vector<std::string> arguments) {
  bool json = false;
  std::string action = "list";
  bool actionGiven = false;
  for (const std::string& word : arguments) {
    if (word == "--json") {
      json = true;
    } else if (!actionGiven && (word == "list" || word == "clear")) {
      action = word;
      actionGiven = true;
    } else {
      std::cerr << "quorvenda-cli history: unexpected \"" << word << "\"\nTry: quorvenda-cli history [list|clear] [--json]\n";
      return exitUsage;
    }
  }

  const RegistryStore store{RegistryStore::defaultURL()};
  if (action == "clear") {
    try {
      store.clear();
    } catch (const std::exception& e) {
      std::cerr << "quorvenda-cli history: the history could not be deleted: " << e.what() << "\n";
      return exitFailed;
    }
    if (json) printJSON({{"cleared", true}});
    else std::cout << "History cleared.\n";
    return exitOK;
  }

  const std::vector<RegistryEntry> entries = store.load();
  if (json) {
    nlohmann::json list = nlohmann::json::array();
    for (const RegistryEntry& e : entries)
      list.push_back({{"textHash28", e.textHash28},
                      {"text", e.text},
                      {"issuedOn", e.issuedOn},
                      {"mode", std::string(ProtectionModes::rawValue(e.mode))},
                      {"files", e.files}});
    printJSON(list);
    return exitOK;
  }
  if (entries.empty()) {
    std::cout << "The history is empty.\n";
    return exitOK;
  }
  for (const RegistryEntry& e : entries) {
    std::cout << e.issuedOn << "  " << ProtectionModes::rawValue(e.mode) << "  " << e.text << "\n";
    for (const std::string& f : e.files) std::cout << "    " << f << "\n";
  }
  return exitOK;
}

} // namespace quorvenda::cli
