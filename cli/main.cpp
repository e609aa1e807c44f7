// SPDX-License-Identifier: AGPL-3.0-or-later
// quorvenda-cli: the Quorvenda engine from the command line.
#include "Commands.h"
#include "Common.h"

#include "quorvenda/core/Version.h"

#include <iostream>
#include <string_view>

namespace {

constexpr std::string_view usage = R"(Usage:
  quorvenda-cli watermark --text TEXT [options] FILE...
      --no-date               do not append today's date
      --mode MODE             reinforced (default), legible or invisible
      --no-invisible-mark     do not add the invisible mark (mode invisible always adds it)
      --color HEX             text colour (default #1f2937)
      --opacity PERCENT       10 to 80 (default 40)
      --size SIZE             small, medium (default) or large
      --density DENSITY       loose, normal (default) or tight
      --seed N                layout seed (default: random)
      --output-dir DIR        where the outputs go (default: the current folder)
      --suffix TEXT           added to output names (default "filigrane")
      --no-history            do not record the run in the history
      --json                  print a machine-readable summary
  quorvenda-cli verify [--json] FILE
  quorvenda-cli history [list|clear] [--json]

Exit status: 0 success; 1 a document failed; 2 usage error; 3 (verify) no mark found.
)";

} // namespace

int main(int argc, char** argv) {
  using namespace quorvenda::cli;
  if (argc < 2) {
    std::cerr << usage;
    return exitUsage;
  }
  const std::string_view command = argv[1];
  std::vector<std::string> rest(argv + 2, argv + argc);
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << usage;
    return exitOK;
  }
  if (command == "--version") {
    std::cout << "quorvenda-cli " << quorvenda::kitVersionString << "\n";
    return exitOK;
  }
  try {
    if (command == "watermark") return runWatermark(std::move(rest));
    if (command == "verify") return runVerify(std::move(rest));
    if (command == "history") return runHistory(std::move(rest));
  } catch (const std::exception& e) {
    std::cerr << "quorvenda-cli: " << e.what() << "\n";
    return exitFailed;
  }
  std::cerr << "quorvenda-cli: unknown command \"" << command << "\"\n\n" << usage;
  return exitUsage;
}
