// SPDX-License-Identifier: AGPL-3.0-or-later
// quorvenda-cli: the Quorvenda engine from the command line.
#include "Commands.h"
#include "Common.h"

#include "quorvenda/core/Version.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string_view>

namespace {

// Picks a command by the first argument and turns its result into the exit status of the process.
// runCommand answers help and version requests itself and passes the remaining words to
// runWatermark, runVerify or runHistory. The commandUsages table feeds the help output and also
// decides which names accept a trailing --help. Whatever runCommand returns, main then flushes the
// standard output and may turn a success into a failure.
struct CommandUsage {
  std::string_view name;
  std::string_view text;
};

// Printed in this order. A new command needs a row here and a branch in runCommand: the row alone
// gives help for a name that is then reported as unknown.
constexpr CommandUsage commandUsages[] = {
    {"watermark", R"(  quorvenda-cli watermark --text TEXT [options] FILE...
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
)"},
    {"verify", R"(  quorvenda-cli verify [--json] FILE...
      --json                  one JSON object for one file, an array of them for several
      One verdict per file; exit status 0 only when every file carries a mark.
)"},
    {"history", R"(  quorvenda-cli history [list|clear] [--json]
      --json                  print the records as a JSON array
)"},
    {"help", R"(  quorvenda-cli help [COMMAND]
      the usage of one command, or of all
)"},
};

constexpr std::string_view exitStatus = R"(
Exit status: 0 success; 1 a document failed; 2 usage error; 3 (verify) a file carries no mark;
  130 or 143 (watermark) stopped by SIGINT or SIGTERM: outputs written until then are
  whole, the remaining documents are not processed.
)";

// The pointer leads into the static table, so it stays valid for the whole run; null means the
// name has no row.
const CommandUsage* findCommand(std::string_view name) {
  for (const CommandUsage& command : commandUsages)
    if (command.name == name) return &command;
  return nullptr;
}

void printUsage(std::ostream& out) {
  out << "Usage:\n";
  for (const CommandUsage& command : commandUsages) out << command.text;
  out << "  quorvenda-cli --help | --version\n" << exitStatus;
}

/// "help COMMAND", "COMMAND --help" and "COMMAND -h": the usage of that command.
int printCommandUsage(std::string_view name) {
  const CommandUsage* command = findCommand(name);
  if (!command) {
    std::cerr << "quorvenda-cli help: unknown command \"" << quorvenda::cli::forTerminal(quorvenda::cli::stderrTerminal(), name)
              << "\"\n";
    printUsage(std::cerr);
    return quorvenda::cli::exitUsage;
  }
  std::cout << "Usage:\n" << command->text << exitStatus;
  return quorvenda::cli::exitOK;
}

/// Whether the words ask for help before any "--" (after it, "--help" is a file name).
bool asksForHelp(const std::vector<std::string>& words) {
  // Words are scanned without knowing which options take a value, so "--text --help" asks for help
  // too.
  for (const std::string& word : words) {
    if (word == "--") return false;
    if (word == "--help" || word == "-h") return true;
  }
  return false;
}

int runCommand(int argc, char** argv) {
  using namespace quorvenda::cli;
  // Also guards the uses of argv below: with argc of 2, argv + 2 equals argv + argc and rest is
  // empty.
  if (argc < 2) {
    printUsage(std::cerr);
    return exitUsage;
  }
  const std::string_view command = argv[1];
  std::vector<std::string> rest(argv + 2, argv + argc);
  if (command == "--help" || command == "-h") {
    printUsage(std::cout);
    return exitOK;
  }
  if (command == "help") {
    if (rest.empty()) {
      printUsage(std::cout);
      return exitOK;
    }
    if (rest.size() > 1) {
      std::cerr << "quorvenda-cli help: one command at a time\n";
      return exitUsage;
    }
    return printCommandUsage(rest[0]);
  }
  if (command == "--version") {
    std::cout << "quorvenda-cli " << quorvenda::kitVersionString << "\n";
    return exitOK;
  }
  // The name is looked up first, so an unknown command with --help still ends in the error at the
  // bottom.
  if (findCommand(command) && asksForHelp(rest)) return printCommandUsage(command);
  try {
    if (command == "watermark") return runWatermark(std::move(rest));
    if (command == "verify") return runVerify(std::move(rest));
    if (command == "history") return runHistory(std::move(rest));
  } catch (const std::exception& e) {
    // Exceptions that a command lets out end here as a failed run instead of terminating the
    // process.
    std::cerr << "quorvenda-cli: " << forTerminal(stderrTerminal(), e.what()) << "\n";
    return exitFailed;
  }
  std::cerr << "quorvenda-cli: unknown command \"" << forTerminal(stderrTerminal(), command) << "\"\n\n";
  printUsage(std::cerr);
  return exitUsage;
}

} // namespace

// What a command printed reaches its reader or the run fails: a summary lost
// to a full disk or a closed pipe is no success.
int main(int argc, char** argv) {
  using namespace quorvenda::cli;
  const int status = runCommand(argc, argv);
  // The C++ stream goes first, as its text passes through C's stdout, which is flushed next.
  std::cout.flush();
  // Cleared so that the reason printed below can only come from this flush.
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int error = errno;
  // ferror also reports a write that failed earlier in the run, when the last flush itself had
  // nothing left to lose.
  if (flushed && !std::ferror(stdout) && std::cout.good()) return status;
  std::cerr << "quorvenda-cli: cannot write the standard output";
  if (!flushed && error != 0) std::cerr << ": " << std::strerror(error);
  std::cerr << "\n";
  // Only statuses that mean the command did its work are replaced: 0 and 3 become 1, while 2 or
  // 130 say more and stay.
  return status == exitOK || status == exitNoMark ? exitFailed : status;
}
