// SPDX-License-Identifier: AGPL-3.0-or-later
// End-to-end runs of quorvenda-cli on generated documents, each with its own
// history folder, checking exit statuses, summaries and files on disk.
#include "Phrases.h"

#include "quorvenda/mark/InvisibleMark.h"
#include "quorvenda/roads/Issuing.h"
#include "support/Documents.h"
#include "support/Images.h"
#include "support/IssuingCases.h"
#include "quorvenda/watermark/WatermarkText.h"

#include "support/RawPdf.h"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

// Runs quorvenda-cli as a child process and judges it from outside, by its exit status, its output
// and what it leaves on disk. CliTest::start() builds the environment and the arguments and spawns
// the program in the test's temporary folder; finish() collects output and status; run() is both
// in one. Tests that send signals or hold a lock call the two apart and interfere in between.
// Standard output and error go to two fixed files, so runs must follow one another: a new start()
// truncates what the last one wrote. Relative names in the arguments are looked up in the
// temporary folder.
extern char** environ;

namespace quorvenda {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::Bytes;

// status stays -1 when the program could not be started. summary() parses the whole of out, so it
// throws when the run printed anything but one JSON value, and the test fails there.
struct CliRun {
  int status = -1;
  std::string out, err;
  json summary() const { return json::parse(out); }
};

// A file that cannot be opened reads as an empty string, so a missing output shows up as a failed
// comparison. Binary mode keeps the bytes as they are.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class CliTest : public ::testing::Test {
protected:
  // GoogleTest builds a new fixture for each test, so files and history never pass from one test
  // to another.
  testing::TempDir dir;
  // start() gives this folder to the program as XDG_DATA_HOME, which is what keeps the user's real
  // history out of the tests.
  fs::path data() const { return dir.path / "data"; }
  fs::path historyFile() const { return data() / "Quorvenda" / "registry.v1.json"; }

  /// Where a started program's standard output and error go.
  enum class Output { files, terminal, full };

  // finish() looks at both values before it uses them: -1 for pid means the spawn failed, -1 for
  // terminal that the output goes to files.
  struct Started {
    pid_t pid = -1;
    int terminal = -1; ///< the terminal's master side, for Output::terminal
  };

  // Returns while the program is still running. Each call needs one finish(), which reaps the
  // child and closes the terminal.
  Started start(std::vector<std::string> args, std::map<std::string, std::string> env = {},
                Output output = Output::files) const {
    // emplace leaves an existing key alone, so a test that passes its own LC_ALL keeps it and the
    // others get C.UTF-8, whose messages are English.
    env.emplace("XDG_DATA_HOME", data().string());
    env.emplace("LC_ALL", "C.UTF-8");
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      // Language settings of the machine are left out, or they would change dates and phrases. A
      // name that env sets is left out as well, so that it does not appear twice with two values.
      if (!env.count(name) && name != "LANG" && name != "LANGUAGE" && name.rfind("LC_", 0) != 0)
        environment.push_back(entry);
    }
    for (const auto& [k, v] : env) environment.push_back(k + "=" + v);
    // These vectors hold pointers into the strings of environment, program and args, none of which
    // may change or go away before posix_spawn has returned.
    std::vector<char*> envp, argv;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = QV_CLI_PATH;
    argv.push_back(program.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    Started started;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output == Output::terminal) {
      // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test
      // process.
      started.terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
      ::grantpt(started.terminal);
      ::unlockpt(started.terminal);
      const char* secondary = ::ptsname(started.terminal);
      // The actions run in the order they were added: descriptor 1 is opened on the terminal
      // first, then 2 is made a copy of it.
      posix_spawn_file_actions_addopen(&actions, 1, secondary, O_RDWR | O_NOCTTY, 0);
      posix_spawn_file_actions_adddup2(&actions, 1, 2);
    } else {
      // Each write to /dev/full fails as on a full disk. Standard error still goes to its file, so
      // the message about it can be read.
      if (output == Output::full)
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
      else
        posix_spawn_file_actions_addopen(&actions, 1, outPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      posix_spawn_file_actions_addopen(&actions, 2, errPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    // Added after the opens, so their paths are resolved from the test's own working folder; the
    // program itself then starts in the temporary one.
    posix_spawn_file_actions_addchdir_np(&actions, dir.path.c_str());
    // posix_spawn returns the error number and does not promise a useful pid on failure, so pid is
    // set back to the value that finish() skips.
    if (posix_spawn(&started.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
      started.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return started;
  }

  // Waits for the program to end and gathers what it printed. For a terminal, reading to the end
  // comes first and the wait after it.
  CliRun finish(const Started& started) const {
    CliRun result;
    std::string shown;
    if (started.terminal >= 0) {
      // Read while the program runs: a full terminal would stop it.
      char buffer[4096];
      for (;;) {
        const ssize_t n = ::read(started.terminal, buffer, sizeof buffer);
        if (n > 0) shown.append(buffer, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR) continue;
        else break; // EIO once the program has closed its side
      }
      ::close(started.terminal);
    }
    if (started.pid > 0) {
      int status = 0;
      waitpid(started.pid, &status, 0);
      // A death by signal is told as a shell tells it: SIGINT is 2, so 130. A program that catches
      // the signal and exits with 130 itself looks the same here.
      result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // A terminal carries both streams mixed together, so err stays empty and terminal tests look
    // for error messages in out as well.
    if (started.terminal >= 0) {
      result.out = shown;
    } else {
      result.out = slurp(outPath());
      result.err = slurp(errPath());
    }
    return result;
  }

  CliRun run(std::vector<std::string> args, std::map<std::string, std::string> env = {}) const {
    return finish(start(std::move(args), std::move(env)));
  }
  /// Standard output and error both on one terminal, read together into `out`.
  CliRun runOnTerminal(std::vector<std::string> args) const {
    return finish(start(std::move(args), {}, Output::terminal));
  }

  fs::path outPath() const { return dir.path / "stdout.txt"; }
  fs::path errPath() const { return dir.path / "stderr.txt"; }
  // Asks the program and does not read the file itself. That is one more run, which overwrites the
  // two output files; a CliRun the caller already holds has its own copy of the text.
  json historyList() const { return run({"history", "--json"}).summary(); }

  fs::path write(const std::string& name, const Bytes& bytes) const { return dir.write(name, bytes); }
  // Two pages, which is where the page lists and page counts expected below come from. Each call
  // writes the file again under the same name.
  fs::path pdf(const std::string& name = "payslip.pdf") const {
    return write(name, testing::makePdf({testing::textPage(), testing::textPage()}));
  }
  // Large enough to carry the invisible mark, unlike the 64 by 48 pictures used further down.
  fs::path photo(const std::string& name = "photo.jpg") const {
    return write(name, testing::encodeJPEG(testing::photoBitmap(900, 600, 3), 90));
  }
};

TEST_F(CliTest, EachModeWatermarksThenVerifiesWithItsText) {
  for (const std::string mode : {"reinforced", "legible", "invisible"}) {
    SCOPED_TRACE(mode);
    const fs::path out = dir.path / mode;
    fs::create_directories(out);
    // Documents are named by full path and --output-dir is given, so the three modes write the
    // same file names into three folders.
    const CliRun w = run({"watermark", "--text", "Rental file", "--mode", mode, "--seed", "7", "--output-dir",
                       out.string(), "--json", pdf().string(), photo().string()});
    ASSERT_EQ(w.status, 0) << w.err;
    const json summary = w.summary();
    const std::string text = summary["text"];
    // \xE2\x80\x93 is the en dash in UTF-8. rfind with position 0 tests whether the text starts
    // with the given words; the same idiom comes back in other tests.
    EXPECT_EQ(text.rfind("Rental file \xE2\x80\x93 ", 0), 0u) << text; // the date is appended
    EXPECT_EQ(summary["mode"], mode);
    EXPECT_EQ(summary["history"], "recorded");
    ASSERT_EQ(summary["documents"].size(), 2u);
    EXPECT_EQ(summary["documents"][0]["pages"], 2);
    const fs::path outPdf = out / "payslip-filigrane.pdf", outJpg = out / "photo-filigrane.jpg";
    EXPECT_EQ(summary["documents"][0]["output"], outPdf.string());
    EXPECT_EQ(summary["documents"][1]["output"], outJpg.string());

    // Page numbers in a verdict count from 0: the PDF carries its mark on pages 0 and 1, the photo
    // counts as a single page 0.
    for (const auto& [file, pages] : {std::pair{outPdf, json{0, 1}}, std::pair{outJpg, json{0}}}) {
      const CliRun v = run({"verify", "--json", file.string()});
      ASSERT_EQ(v.status, 0) << v.err;
      const json verdict = v.summary();
      EXPECT_EQ(verdict["result"], "found");
      EXPECT_EQ(verdict["mode"], mode);
      EXPECT_EQ(verdict["text"], text);
      EXPECT_EQ(verdict["sameDate"], true);
      EXPECT_EQ(verdict["pages"], pages);
      EXPECT_EQ(verdict["issuedOn"], summary["issuedOn"]);
    }
  }
  const CliRun history = run({"history", "list", "--json"});
  ASSERT_EQ(history.status, 0);
  // Same text, same day: the three runs merge into one record with all names once.
  ASSERT_EQ(history.summary().size(), 1u);
  // The history holds names without their folders, so the outputs of three folders come down to
  // two names.
  EXPECT_EQ(history.summary()[0]["files"], (json{"payslip-filigrane.pdf", "photo-filigrane.jpg"}));
}

TEST_F(CliTest, WithoutHistoryTheHashIsShown) {
  // Without the date the marked text is exactly "Bank", so the test can work out the hash itself.
  const CliRun w = run({"watermark", "--text", "Bank", "--no-date", "--no-history", photo().string()});
  ASSERT_EQ(w.status, 0) << w.err;
  EXPECT_FALSE(fs::exists(historyFile()));
  const CliRun v = run({"verify", "photo-filigrane.jpg"});
  // A mark that no record explains is still a mark that was found, hence status 0.
  EXPECT_EQ(v.status, 0) << v.err;
  char hash[16];
  // 28 bits are seven hexadecimal digits. The padding with zeros matters for a hash whose first
  // digits are zero.
  std::snprintf(hash, sizeof hash, "%07x", InvisibleMark::textHash28("Bank"));
  EXPECT_NE(v.out.find(std::string("text hash: ") + hash), std::string::npos) << v.out;
  const CliRun jsonRun = run({"verify", "--json", "photo-filigrane.jpg"});
  EXPECT_TRUE(jsonRun.summary()["text"].is_null());
  EXPECT_EQ(jsonRun.summary()["hash"], hash);
}

TEST_F(CliTest, UnmarkedOutputsReadAsNoMark) {
  const CliRun w = run({"watermark", "--text", "Employer", "--mode", "legible", "--no-invisible-mark", "--json",
                     pdf().string()});
  ASSERT_EQ(w.status, 0) << w.err;
  // With no mark in the output nothing could lead back to a record, so none is made and no history
  // file appears.
  EXPECT_EQ(w.summary()["history"], "skipped");
  EXPECT_FALSE(fs::exists(historyFile()));
  const CliRun v = run({"verify", "--json", "payslip-filigrane.pdf"});
  // Status 3 says that the file was read and holds no mark, which scripts can tell from 1 for a
  // failure and 2 for wrong usage.
  EXPECT_EQ(v.status, 3);
  EXPECT_EQ(v.summary()["result"], "notFound");
  EXPECT_EQ(v.summary()["pageCount"], 2);
}

TEST_F(CliTest, RefusalsNameTheFileAndTheReason) {
  write("empty.pdf", {});
  write("notes.txt", {'h', 'i'});
  fs::create_directory(dir.path / "folder.pdf");
  const std::vector<std::string> refused = {"empty.pdf", "notes.txt", "folder.pdf", "missing.pdf"};
  std::vector<std::string> args = {"watermark", "--text", "Admin", "--json"};
  args.insert(args.end(), refused.begin(), refused.end());
  // Eleven good photos follow the four bad files. Refused files do not count towards the limit of
  // 10, so p0 to p9 are taken and p10 is the one too many.
  for (int k = 0; k < 11; ++k) args.push_back(photo("p" + std::to_string(k) + ".jpg").filename().string());
  const CliRun w = run(args);
  // One refused file is enough for status 1, although ten outputs were written.
  EXPECT_EQ(w.status, 1);
  EXPECT_NE(w.err.find("empty.pdf: refused: the file is empty"), std::string::npos) << w.err;
  EXPECT_NE(w.err.find("notes.txt: refused: unsupported file type"), std::string::npos) << w.err;
  EXPECT_NE(w.err.find("folder.pdf: refused: it is a folder"), std::string::npos) << w.err;
  EXPECT_NE(w.err.find("missing.pdf: refused: no such file"), std::string::npos) << w.err;
  EXPECT_NE(w.err.find("p10.jpg: refused: at most 10 documents"), std::string::npos) << w.err;
  const json docs = w.summary()["documents"];
  // 4 refused files and 11 photos. Each argument keeps its entry, in the order given, so index 14
  // is p10.jpg.
  ASSERT_EQ(docs.size(), 15u);
  EXPECT_EQ(docs[14]["error"], "refused");
  for (int k = 0; k < 10; ++k) EXPECT_TRUE(fs::exists(dir.path / ("p" + std::to_string(k) + "-filigrane.jpg")));
  EXPECT_FALSE(fs::exists(dir.path / "p10-filigrane.jpg"));

  // Scripts read one code for one refusal, whichever command met it.
  std::vector<std::string> verifyArgs = {"verify", "--json"};
  verifyArgs.insert(verifyArgs.end(), refused.begin(), refused.end());
  const json checked = run(verifyArgs).summary();
  ASSERT_EQ(checked.size(), refused.size());
  // In the order of refused above; the loop pairs the two lists by index.
  const std::vector<std::string> codes = {"empty", "unsupported", "folder", "notFound"};
  for (std::size_t k = 0; k < codes.size(); ++k) {
    EXPECT_EQ(docs[k]["error"], codes[k]) << refused[k];
    EXPECT_EQ(checked[k]["error"], codes[k]) << refused[k];
  }
}

TEST_F(CliTest, AnOutputOfTheRunIsNeverTakenAsOneOfItsInputs) {
  photo("a.jpg");
  fs::create_symlink("a-filigrane (2).jpg", dir.path / "link.jpg"); // dangling until the run writes there
  // This name being taken pushes the first output to "a-filigrane (2).jpg", which is also the
  // second argument and the target of link.jpg.
  write("a-filigrane.jpg", {'o', 'l', 'd'});
  const CliRun w = run({"watermark", "--text", "Self", "--no-date", "--json", "a.jpg", "a-filigrane (2).jpg",
                        "link.jpg"});
  EXPECT_EQ(w.status, 1);
  const json docs = w.summary()["documents"];
  ASSERT_EQ(docs.size(), 3u);
  EXPECT_EQ(docs[0]["output"], "./a-filigrane (2).jpg");
  // Both names lead to a real file by the time their turn comes. They still count as not found,
  // because what exists is settled before the run writes anything.
  for (std::size_t k : {1u, 2u}) EXPECT_EQ(docs[k]["error"], "notFound") << docs[k];
  EXPECT_FALSE(fs::exists(dir.path / "a-filigrane (2)-filigrane.jpg"));
  // The record names the one real output and nothing made from it.
  EXPECT_EQ(run({"history", "list", "--json"}).summary()[0]["files"], json::array({"a-filigrane (2).jpg"}));
}

TEST_F(CliTest, ExistingFilesAreNeverOverwritten) {
  pdf();
  // The first two names the program would choose are taken, each with contents that show at once
  // if they were touched. The next free number is 3.
  write("payslip-filigrane.pdf", {'k', 'e', 'e', 'p'});
  write("payslip-filigrane (2).pdf", {'t', 'o', 'o'});
  const CliRun w = run({"watermark", "--text", "Rental", "payslip.pdf"});
  ASSERT_EQ(w.status, 0) << w.err;
  EXPECT_EQ(slurp(dir.path / "payslip-filigrane.pdf"), "keep");
  EXPECT_EQ(slurp(dir.path / "payslip-filigrane (2).pdf"), "too");
  EXPECT_EQ(slurp(dir.path / "payslip-filigrane (3).pdf").rfind("%PDF", 0), 0u);
  // The history names the file as it was written, not as it was proposed.
  EXPECT_EQ(historyList()[0]["files"], json{"payslip-filigrane (3).pdf"});
}

TEST_F(CliTest, UsageErrorsExitWithTwo) {
  // Where a case names a.pdf, no such file exists. Had the arguments been accepted, the missing
  // file would give status 1, so a 2 shows that they were refused first.
  const std::vector<std::vector<std::string>> kCases = {
      {},
      {"watermark", "a.pdf"},
      {"watermark", "--text"},
      {"watermark", "--text", "x"},
      {"watermark", "--text", "x", "--mode", "loud", "a.pdf"},
      {"watermark", "--text", "x", "--color", "teal", "a.pdf"},
      {"watermark", "--text", "x", "--opacity", "lots", "a.pdf"},
      {"watermark", "--text", "x", "--seed", "-1", "a.pdf"},
      {"watermark", "--text", "x", "--suffix", "a/b", "a.pdf"},
      {"watermark", "--text", "   ", "a.pdf"},
      {"watermark", "--text", "x", "--output-dir", "missing", "a.pdf"},
      {"watermark", "--text", "x", "--frobnicate", "a.pdf"},
      {"verify"},
      {"verify", "--frobnicate", "a.pdf"},
      {"history", "erase"},
      {"history", "--frobnicate"},
      {"paint"},
      {"help", "paint"},
      {"help", "verify", "history"},
  };
  for (const auto& args : kCases) {
    const CliRun r = run(args);
    std::string line;
    for (const auto& a : args) line += a + " ";
    EXPECT_EQ(r.status, 2) << line << r.err;
    EXPECT_FALSE(r.err.empty()) << line;
  }
}

TEST_F(CliTest, VerifyGivesOneVerdictPerFile) {
  ASSERT_EQ(run({"watermark", "--text", "Many", "--seed", "3", "--json", pdf().string(), photo().string()}).status, 0);
  const std::string marked = "payslip-filigrane.pdf", photoOut = "photo-filigrane.jpg";
  photo("plain.jpg");
  // Four bytes are enough for the file to pass as a PDF but not to be read as one, so it fails in
  // the reading and is not refused for its type.
  write("broken.pdf", {'%', 'P', 'D', 'F'});
  // Every file is verified, whatever came before it; the worst verdict decides the status.
  const struct {
    std::vector<std::string> files;
    // A failure outweighs a missing mark although its number is smaller: broken.pdf, plain.jpg and
    // a marked file together give 1, not 3. Status 0 needs a mark in each file.
    int status;
    std::vector<std::string> results;
  } kCases[] = {
      {{marked, photoOut}, 0, {"found", "found"}},
      {{marked, "plain.jpg"}, 3, {"found", "notFound"}},
      {{"plain.jpg", marked}, 3, {"notFound", "found"}},
      {{"broken.pdf", "plain.jpg", marked}, 1, {"failed", "notFound", "found"}},
      {{marked, "broken.pdf"}, 1, {"found", "failed"}},
  };
  for (const auto& c : kCases) {
    std::string line;
    for (const auto& f : c.files) line += f + " ";
    SCOPED_TRACE(line);
    std::vector<std::string> args = {"verify", "--json"};
    args.insert(args.end(), c.files.begin(), c.files.end());
    const CliRun v = run(args);
    EXPECT_EQ(v.status, c.status) << v.err;
    const json verdicts = v.summary();
    // With several files --json prints an array in the order of the arguments, failures included,
    // so verdicts pair with files by index.
    ASSERT_TRUE(verdicts.is_array()) << v.out;
    ASSERT_EQ(verdicts.size(), c.files.size());
    for (std::size_t k = 0; k < c.files.size(); ++k) {
      EXPECT_EQ(verdicts[k]["file"], c.files[k]);
      EXPECT_EQ(verdicts[k]["result"], c.results[k]);
    }
    // The same verdicts as text: one block per file, errors on standard error.
    args.erase(args.begin() + 1);
    // The argument just removed at index 1 was --json, so this is the same run with text output.
    const CliRun t = run(args);
    EXPECT_EQ(t.status, c.status);
    for (std::size_t k = 0; k < c.files.size(); ++k) {
      const std::string& shown = c.results[k] == "failed" ? t.err : t.out;
      EXPECT_NE(shown.find(c.files[k] + ": "), std::string::npos) << c.files[k] << "\n" << t.out << t.err;
    }
  }
  // One file keeps its single object, as scripts written for one file read it.
  EXPECT_TRUE(run({"verify", "--json", marked}).summary().is_object());
  EXPECT_EQ(run({"verify", "--json", marked}).summary()["text"].get<std::string>().rfind("Many", 0), 0u);
}

TEST_F(CliTest, HelpOfEachCommand) {
  const struct {
    std::vector<std::string> args;
    std::string shows;
  } kCases[] = {
      {{"help", "verify"}, "quorvenda-cli verify [--json] FILE..."},
      {{"verify", "--help"}, "quorvenda-cli verify [--json] FILE..."},
      {{"help", "watermark"}, "--no-invisible-mark"},
      {{"watermark", "--text", "x", "-h"}, "--output-dir DIR"},
      {{"history", "--help"}, "quorvenda-cli history [list|clear]"},
      {{"help", "help"}, "quorvenda-cli help [COMMAND]"},
      {{"help"}, "quorvenda-cli history"},
      {{"--help"}, "quorvenda-cli watermark"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const CliRun r = run(c.args);
    // Asking for help wins over checking the arguments: "watermark --text x -h" names no file and
    // would otherwise be a usage error.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.shows), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Exit status"), std::string::npos);
  }
  // One command's help is only that command's.
  EXPECT_EQ(run({"help", "verify"}).out.find("--no-date"), std::string::npos);
  // After "--", --help is a file name.
  EXPECT_EQ(run({"verify", "--", "--help"}).status, 1);
  // Compared as a whole, so the version and the line end are part of what must not change by
  // accident.
  EXPECT_EQ(run({"--version"}).out, "quorvenda-cli 1.0\n");
}

TEST_F(CliTest, VerifyFailuresAndHistoryClear) {
  write("broken.pdf", {'%', 'P', 'D', 'F'});
  EXPECT_EQ(run({"verify", "broken.pdf"}).status, 1);
  // This test never creates notes.txt. The type is judged by the name before the file is looked
  // for, or the message would be about a missing file.
  const CliRun text = run({"verify", "notes.txt"});
  EXPECT_EQ(text.status, 1);
  // Verify names what it reads, which is more than watermark takes.
  EXPECT_NE(text.err.find("notes.txt: unsupported file type (accepted: PDF, JPEG, PNG, HEIC, WebP, AVIF)"),
            std::string::npos)
      << text.err;
  // The file can only be opened with a user password, which verify has no option to take.
  write("locked.pdf", testing::makePdf({testing::textPage()}, testing::PdfEncryption::userPassword));
  const CliRun locked = run({"verify", "--json", "locked.pdf"});
  EXPECT_EQ(locked.status, 1);
  EXPECT_EQ(locked.summary()["error"], "passwordProtected");

  ASSERT_EQ(run({"watermark", "--text", "Clear me", photo().string()}).status, 0);
  ASSERT_TRUE(fs::exists(historyFile()));
  const CliRun list = run({"history"});
  EXPECT_NE(list.out.find("Clear me"), std::string::npos);
  EXPECT_EQ(run({"history", "clear"}).status, 0);
  EXPECT_FALSE(fs::exists(historyFile()));
  // Listing after a clear finds no file at all, and gives an empty array and not an error.
  EXPECT_EQ(run({"history", "--json"}).summary(), json::array());
}

TEST_F(CliTest, DateFollowsTheUserLanguage) {
  const auto now = std::chrono::system_clock::now();
  // The LC_ALL given here takes the place of the C.UTF-8 that start() would add.
  const CliRun fr = run({"watermark", "--text", "Dossier", "--json", photo().string()}, {{"LC_ALL", "fr_FR.UTF-8"}});
  ASSERT_EQ(fr.status, 0) << fr.err;
  // The expected date comes from the library's own formatDate, so this checks which locale the
  // program picked and not the date format itself.
  EXPECT_EQ(fr.summary()["text"], "Dossier \xE2\x80\x93 " + WatermarkText::formatDate(now, "fr_FR", ""));
  const CliRun en = run({"watermark", "--text", "File", "--json", photo().string()}, {{"LC_ALL", "en_GB.UTF-8"}});
  EXPECT_EQ(en.summary()["text"], "File \xE2\x80\x93 " + WatermarkText::formatDate(now, "en_GB", ""));
}

// Sorted because a directory iterator gives no fixed order. Hidden files are listed as well, so a
// temporary file left behind would show up in a comparison.
std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Gives the shortest digits that read back as the same number, whatever the locale: 40 becomes
// "40" and 12.5 becomes "12.5", where std::to_string would add zeros up to six decimals.
std::string number(double value) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

// The settings of every shared case, given as options, issue the same drawn text,
// output names, output bytes and history entry as the service called directly.
TEST_F(CliTest, SharedTableThroughTheCommandLine) {
  // The table names bare locales while the program reads LC_ALL. A new locale in the table needs
  // an entry here, or at() below throws.
  const std::map<std::string, std::string> localeOf = {
      {"en_GB", "en_GB.UTF-8"}, {"fr_FR", "fr_FR.UTF-8"}, {"en_US", "en_US.UTF-8"}};
  int index = 0;
  for (const testing::IssuingCase& c : testing::issuingCases()) {
    SCOPED_TRACE(c.name);
    const IssueSettings& s = c.settings;
    // The command line speaks the applications's phrase only.
    if (s.datePhrase != testing::standardDatePhrase) continue;
    std::vector<std::string> args = {"watermark", "--json", "--text", s.text, "--seed", std::to_string(s.seed),
                                     "--mode", std::string(ProtectionModes::rawValue(s.mode)), "--color", s.colorHex,
                                     "--opacity", number(s.opacityPercent), "--size",
                                     std::string(WatermarkSizes::rawValue(s.size)), "--density",
                                     std::string(WatermarkDensities::rawValue(s.density))};
    if (!s.addDate) args.push_back("--no-date");
    if (!s.invisibleMark) args.push_back("--no-invisible-mark");
    // Each case gets its own output folder, so a name left by an earlier case cannot push an
    // output to "(2)".
    const fs::path out = dir.path / ("case" + std::to_string(index++));
    fs::create_directories(out);
    args.insert(args.end(), {"--output-dir", out.string()});
    const std::map<std::string, std::string> env = {{"LC_ALL", localeOf.at(s.dateLocale)}};
    // Written as the negation of "inside the range", so that a value that is not a number also
    // lands here: it fails both comparisons.
    if (!(s.opacityPercent >= 10 && s.opacityPercent <= 80)) {
      args.push_back("never-read.jpg"); // refused before any file is read
      EXPECT_EQ(run(args, env).status, 2) << "opacity " << s.opacityPercent;
      continue;
    }
    if (c.options.text.empty()) continue; // an empty text is a usage error, tested apart

    // Documents of the case's names, or one photo when the case has none.
    std::vector<testing::IssuedName> documents = c.documents;
    if (documents.empty()) documents.push_back({"p.jpg", DocumentKind::jpeg, "filigrane", "p-filigrane.jpg"});
    std::vector<Bytes> inputs;
    // makeHeic gives nothing when no HEIC picture can be made; the case is then left out as a
    // whole, since its other documents alone would not match the table.
    bool heicMissing = false;
    for (const testing::IssuedName& d : documents) {
      // Small pages keep the table quick; the road is the same for any size. Pictures
      // this small cannot carry the mark: they are written but not recorded.
      testing::PdfPageLayout small;
      small.width = 144;
      small.height = 96;
      const Bitmap picture = testing::photoBitmap(64, 48, 2);
      if (d.kind == DocumentKind::pdf) inputs.push_back(testing::makePdf({small}));
      else if (d.kind == DocumentKind::png) inputs.push_back(testing::makePng(picture));
      else if (d.kind == DocumentKind::jpeg) inputs.push_back(testing::encodeJPEG(picture, 90));
      else if (auto heic = testing::makeHeic(picture)) inputs.push_back(*heic);
      else heicMissing = true;
    }
    if (heicMissing) continue;
    // One --suffix holds for the whole run, so the first document's suffix stands for all the
    // documents of the case.
    args.insert(args.end(), {"--suffix", documents.front().suffix});
    // index was already raised above, so case0 takes its inputs from in1. The numbers only have to
    // differ from case to case.
    const fs::path in = dir.path / ("in" + std::to_string(index));
    fs::create_directories(in);
    for (std::size_t k = 0; k < documents.size(); ++k) {
      const fs::path file = in / documents[k].documentName;
      std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(inputs[k].data()),
                                                 static_cast<std::streamsize>(inputs[k].size()));
      args.push_back(file.string());
    }

    // Starts the case without a history, so that the single record expected below can only come
    // from this run.
    fs::remove_all(data());
    const auto now = std::chrono::system_clock::now();
    const CliRun w = run(args, env);
    ASSERT_EQ(w.status, 0) << w.err;
    const json summary = w.summary();
    // The settings go through the service with today's date, the one the program used. From here
    // on the program's result is compared with this one.
    const WatermarkOptions expected = Issuing::options(s, now);
    // The table's instant gives the table's text; today's only changes the date.
    EXPECT_EQ(Issuing::options(s, testing::issuingInstant), c.options);
    EXPECT_EQ(summary["text"], expected.text);
    EXPECT_EQ(summary["seed"], expected.seed);
    EXPECT_EQ(summary["issuedOn"], expected.issuedOn);
    EXPECT_EQ(summary["textHash28"], InvisibleMark::textHash28(expected.text));
    std::vector<std::string> names;
    for (std::size_t k = 0; k < documents.size(); ++k) {
      const fs::path output = out / documents[k].outputName;
      ASSERT_TRUE(fs::exists(output)) << documents[k].outputName;
      const WatermarkOutcome reference =
          Issuing::watermark({inputs[k], documents[k].kind, documents[k].documentName}, expected);
      // The text, seed and settings are the same on both sides, so the program's file has to equal
      // the service's bytes exactly, not just look alike.
      EXPECT_TRUE(testing::readFile(output) == reference.bytes) << documents[k].outputName << " differs";
      // Only outputs that carry the mark belong in the record. When none does, or the mark is off,
      // historyEntry gives nothing and the file must not exist.
      if (reference.markFits()) names.push_back(documents[k].outputName);
    }
    const auto entry = Issuing::historyEntry(expected, names);
    if (entry) {
      const json history = historyList();
      ASSERT_EQ(history.size(), 1u);
      EXPECT_EQ(history[0]["textHash28"], entry->textHash28);
      EXPECT_EQ(history[0]["text"], entry->text);
      EXPECT_EQ(history[0]["mode"], std::string(ProtectionModes::rawValue(entry->mode)));
      EXPECT_EQ(history[0]["issuedOn"], entry->issuedOn);
      // The history file is JSON: a name that is no UTF-8 is kept there with U+FFFD in place of its bad bytes.
      std::vector<std::string> files = entry->files;
      // Replaces each \xE9 with the three bytes of U+FFFD. Only that byte is handled, so a table
      // name with another invalid byte needs more here.
      for (std::string& name : files)
        for (std::size_t at; (at = name.find('\xE9')) != std::string::npos;) name.replace(at, 1, "\xEF\xBF\xBD");
      EXPECT_EQ(history[0]["files"], files);
    } else {
      EXPECT_FALSE(fs::exists(historyFile()));
    }
  }
}

TEST_F(CliTest, OpacityOutsideItsRangeIsAUsageError) {
  photo();
  const struct {
    // Both bounds are allowed: 10 and 80 pass, 9.99 and 80.01 do not. One percent sign at the end
    // is accepted, so "81%" is refused for its range, while "40%%" is refused for its form.
    const char* opacity;
    int status;
    const char* says;
  } kCases[] = {{"0", 2, "from 10 to 80"},     {"-5", 2, "from 10 to 80"},  {"81", 2, "from 10 to 80"},
                {"9.99", 2, "from 10 to 80"},  {"80.01", 2, "from 10 to 80"}, {"81%", 2, "from 10 to 80"},
                {"%", 2, "number of percent"}, {"40%%", 2, "number of percent"}, {"% 40", 2, "number of percent"},
                {"10", 0, ""},                 {"80", 0, ""},               {"40.5", 0, ""},
                {"40%", 0, ""}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.opacity);
    // photo.jpg is a good file, so the opacity alone decides the status. --no-history keeps the
    // accepted values from adding records.
    const CliRun r = run({"watermark", "--text", "x", "--no-history", "--opacity", c.opacity, "photo.jpg"});
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

TEST_F(CliTest, OutputFolderProblemsSayWhatIsWrong) {
  photo();
  write("afile", {'x'});
  // A link that points to itself: following it never ends, and the system answers with its "too
  // many levels" error.
  fs::create_symlink("loop", dir.path / "loop");
  const struct {
    const char* folder;
    const char* says;
  } kCases[] = {
      {"missing", "\"missing\" does not exist"},
      {"afile", "\"afile\" is not a folder"},
      {"afile/sub", "\"afile/sub\" cannot be reached: a part of its path is not a folder"},
      {"loop", "\"loop\" cannot be used: Too many levels of symbolic links"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.folder);
    const CliRun r = run({"watermark", "--text", "x", "--output-dir", c.folder, "photo.jpg"});
    // A bad output folder is a usage error that stops the whole run, unlike a bad document, which
    // gives 1.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(std::string("the output folder ") + c.says), std::string::npos) << r.err;
  }
}

// Permissions bind only an ordinary user: as root the run drops to "nobody" first.
TEST_F(CliTest, FoldersThatCannotBeEnteredSayWhy) {
  const bool root = ::geteuid() == 0;
  // Opens the temporary folder to other users for entering and reading, or "nobody" could reach
  // neither the photo nor the folders under test. It still cannot create files here.
  fs::permissions(dir.path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  const fs::path input = photo();
  fs::permissions(input, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_directories(dir.path / "locked" / "out");
  fs::create_directories(dir.path / "unsearchable");
  fs::permissions(dir.path / "locked", fs::perms::owner_all);
  // Reading and writing without execute: the folder passes the checks made before the run, but no
  // file in it can be reached. So the failure comes with the first output and gives status 1, not
  // 2.
  fs::permissions(dir.path / "unsearchable", fs::perms::owner_read | fs::perms::owner_write |
                                                 fs::perms::others_read | fs::perms::others_write);
  // Forks by hand, where the other tests use start(), because the user has to change between the
  // fork and the start of the program.
  const auto runAsUser = [&](std::vector<std::string> args) {
    CliRun result;
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Opened while the process still has its first user's rights, since "nobody" could not
      // create these files. The descriptors stay usable after the change of user.
      const int out = ::open(outPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open(errPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, 1);
      ::dup2(err, 2);
      // The group goes first: once the user is no longer root, setgid would fail. The statuses 99,
      // 98 and 97 tell which step before the program went wrong, and _exit keeps the child from
      // running the test program's own exit handlers.
      if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
      if (::chdir(dir.path.c_str()) != 0) ::_exit(98);
      ::setenv("XDG_DATA_HOME", "/nonexistent", 1);
      std::vector<char*> argv;
      std::string program = QV_CLI_PATH;
      argv.push_back(program.data());
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(97);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = slurp(outPath());
    result.err = slurp(errPath());
    return result;
  };
  // A build inside a folder only its owner may enter (a mktemp -d clone) cannot run as "nobody".
  if (root && runAsUser({"--version"}).status != 0)
    GTEST_SKIP() << "user nobody cannot run " << QV_CLI_PATH << " from this folder";
  const CliRun parent = runAsUser({"watermark", "--text", "x", "--no-history", "--output-dir", "locked/out",
                                   "photo.jpg"});
  // The folder "out" exists, but the way to it is closed. The message has to say so and not claim
  // that the folder is missing.
  EXPECT_EQ(parent.status, 2) << parent.err;
  EXPECT_NE(parent.err.find("\"locked/out\" cannot be reached: permission denied"), std::string::npos)
      << parent.err;
  // The folder itself cannot be searched: each file fails with the reason, nothing loops.
  const CliRun folder = runAsUser({"watermark", "--text", "x", "--no-history", "--output-dir", "unsearchable",
                                   "photo.jpg"});
  EXPECT_EQ(folder.status, 1) << folder.err;
  EXPECT_NE(folder.err.find("photo.jpg: cannot write the output: unsearchable: Permission denied"),
            std::string::npos)
      << folder.err;
  // Gives the owner full rights back, without which an ordinary user could not remove what lies in
  // these folders.
  fs::permissions(dir.path / "locked", fs::perms::owner_all);
  fs::permissions(dir.path / "unsearchable", fs::perms::owner_all);
}

// A text that retitles the terminal and a file name that paints it red reach it escaped.
TEST_F(CliTest, ControlCharactersAreEscapedOnATerminalAndInTheHistory) {
  // \xC2\x9B is U+009B in UTF-8, a single character that some terminals take for ESC and "[", so
  // with "2J" it would clear the screen. The literal is split before "2J" because the hexadecimal
  // escape would otherwise take in the 2.
  const std::string text = "Evil\x1B]0;pwned\x07\xC2\x9B" "2J";
  const fs::path input = photo("red\x1B[31m.jpg");
  const CliRun w = runOnTerminal({"watermark", "--text", text, "--no-date", input.filename().string(),
                                  "missing\x1B[2J.pdf"});
  // The missing PDF gives the 1; the photo is still written. Its error line reaches the same
  // terminal, so both names can be looked for in w.out.
  EXPECT_EQ(w.status, 1) << w.out;
  EXPECT_EQ(w.out.find("\x1B[31m"), std::string::npos) << w.out;
  EXPECT_EQ(w.out.find("\x1B[2J"), std::string::npos) << w.out;
  EXPECT_NE(w.out.find("red\\x1B[31m-filigrane.jpg"), std::string::npos) << w.out;
  EXPECT_NE(w.out.find("missing\\x1B[2J.pdf: refused"), std::string::npos) << w.out;

  const std::string output = "red\x1B[31m-filigrane.jpg";
  ASSERT_TRUE(fs::exists(dir.path / output));
  const CliRun v = runOnTerminal({"verify", output});
  EXPECT_EQ(v.status, 0) << v.out;
  EXPECT_NE(v.out.find("text:      Evil\\x1B]0;pwned\\x07\\u009B2J"), std::string::npos) << v.out;
  EXPECT_EQ(v.out.find("\x1B]0;"), std::string::npos) << v.out;

  // Not a terminal: the listing escapes anyway, --json escapes as JSON does.
  const CliRun list = run({"history"});
  EXPECT_NE(list.out.find("Evil\\x1B]0;pwned\\x07\\u009B2J"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("    red\\x1B[31m-filigrane.jpg"), std::string::npos) << list.out;
  EXPECT_EQ(list.out.find('\x1B'), std::string::npos) << list.out;
  // Parsing the JSON gives back the exact text with its control characters: escaping belongs to
  // the display, and the record keeps the original.
  EXPECT_EQ(historyList()[0]["text"], text);
  // Piped output stays as it is.
  const CliRun piped = run({"watermark", "--text", "x", "--no-history", input.filename().string()});
  // The first run already wrote the plain name, hence the "(2)". The raw ESC passes through, so a
  // script gets a name it can use.
  EXPECT_NE(piped.out.find("red\x1B[31m-filigrane (2).jpg"), std::string::npos) << piped.out;
}

TEST_F(CliTest, JsonKeepsNamesThatAreNoUTF8) {
  const fs::path out = dir.path / "out";
  fs::create_directories(out);
  // \xE9 on its own is no valid UTF-8, which JSON text must be. \xFF never is. The third name has
  // a percent sign but is valid, to show that the sign alone changes nothing.
  photo("caf\xE9.jpg");
  photo("50%\xFF.jpg");
  photo("100%.jpg");
  const CliRun w = run({"watermark", "--text", "x", "--json", "--output-dir", out.string(), "caf\xE9.jpg",
                        "50%\xFF.jpg", "100%.jpg"});
  ASSERT_EQ(w.status, 0) << w.err;
  const json docs = w.summary()["documents"];
  // \xEF\xBF\xBD is U+FFFD, the replacement character. The readable field loses the byte, so a
  // second field has to carry it.
  EXPECT_EQ(docs[0]["input"], "caf\xEF\xBF\xBD.jpg");
  EXPECT_EQ(docs[0]["inputBytes"], "caf%E9.jpg");
  EXPECT_EQ(docs[0]["outputBytes"], out.string() + "/caf%E9-filigrane.jpg");
  // The percent sign itself becomes %25, so decoding the field gives back the exact bytes:
  // "50%25%FF" stands for "50%" and the byte FF.
  EXPECT_EQ(docs[1]["outputBytes"], out.string() + "/50%25%FF-filigrane.jpg");
  EXPECT_FALSE(docs[2].contains("outputBytes")); // valid UTF-8 needs no second field
  EXPECT_TRUE(fs::exists(out / "caf\xE9-filigrane.jpg"));
  const CliRun v = run({"verify", "--json", (out / "caf\xE9-filigrane.jpg").string()});
  EXPECT_EQ(v.summary()["file"], out.string() + "/caf\xEF\xBF\xBD-filigrane.jpg");
  EXPECT_EQ(v.summary()["fileBytes"], out.string() + "/caf%E9-filigrane.jpg");
  // The name from the history was stored with U+FFFD already, so it reads like the name of the
  // file given on the command line.
  EXPECT_EQ(v.summary()["files"][0], "caf\xEF\xBF\xBD-filigrane.jpg");
}

// Names the file system refuses as too long used to spin forever; they are shortened.
TEST_F(CliTest, NamesPastTheFileSystemLimitAreShortened) {
  const fs::path out = dir.path / "out";
  fs::create_directories(out);
  // 250 and the four of ".jpg" make 254 bytes, which still fits as an input name. With
  // "-filigrane" added it would be 264.
  const std::string longName(250, 'n');
  photo(longName + ".jpg");
  const CliRun a = run({"watermark", "--text", "x", "--output-dir", out.string(), longName + ".jpg"});
  ASSERT_EQ(a.status, 0) << a.err;
  const CliRun b = run({"watermark", "--text", "x", "--suffix", std::string(250, 's'), "--output-dir", out.string(),
                        longName + ".jpg"});
  ASSERT_EQ(b.status, 0) << b.err;
  // 255 bytes each: the name loses the end of its head, and a suffix too long
  // for any head is cut after the document's name.
  const std::vector<std::string> written = entries(out);
  // "-filigrane.jpg" takes 14 bytes, which leaves 255 - 14 = 241 for the head. With the long
  // suffix, 250 + 1 + 4 = 255 leaves no room for even one of its letters. The shorter head sorts
  // first because "-" comes before "n".
  EXPECT_EQ(written, (std::vector<std::string>{std::string(241, 'n') + "-filigrane.jpg", longName + "-.jpg"}));
  // Both runs have the same text and day, so their outputs share one record, under the names
  // really written.
  EXPECT_EQ(historyList()[0]["files"], (json{std::string(241, 'n') + "-filigrane.jpg", longName + "-.jpg"}));
}

// An interrupted run stops within the document being processed, keeps the
// outputs already written, leaves no temporary file and exits as interrupted.
TEST_F(CliTest, SignalsStopTheRunCleanly) {
  const struct {
    int signal;
    const char* name;
    // 128 plus the signal's number: 2 for SIGINT and 15 for SIGTERM.
    int status;
  } kCases[] = {{SIGINT, "SIGINT", 130}, {SIGTERM, "SIGTERM", 143}};
  // Forty pages keep the program busy long enough for the signal to arrive while this document is
  // under way.
  std::vector<testing::PdfPageLayout> pages(40, testing::textPage());
  write("long.pdf", testing::makePdf(pages));
  photo();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path out = dir.path / c.name;
    fs::create_directories(out);
    // Removes the history of the case before, since both use the same text and their records would
    // merge.
    fs::remove_all(data());
    const Started started = start({"watermark", "--text", "Stop", "--json", "--output-dir", out.string(),
                                   "photo.jpg", "long.pdf", "photo.jpg"});
    ASSERT_GT(started.pid, 0);
    // The photo's output appears whole in one step: then the PDF is under way.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The wait is bounded: if the output never appears the loop ends after 30 seconds, and the
    // checks below report the failure.
    while (!fs::exists(out / "photo-filigrane.jpg") && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ::kill(started.pid, c.signal);
    const CliRun r = finish(started);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(std::string("interrupted by ") + c.name), std::string::npos) << r.err;
    // The listing has to be exactly this one name: no half-written PDF, no temporary file and no
    // second photo.
    EXPECT_EQ(entries(out), std::vector<std::string>{"photo-filigrane.jpg"});
    // An interrupted run still prints a whole summary, with the document that was stopped and the
    // one never begun both marked as cancelled.
    const json summary = r.summary();
    EXPECT_EQ(summary["interrupted"], c.name);
    EXPECT_EQ(summary["documents"][1]["error"], "cancelled");
    EXPECT_EQ(summary["documents"][2]["error"], "cancelled");
    EXPECT_EQ(historyList()[0]["files"], json{"photo-filigrane.jpg"});
    EXPECT_EQ(run({"verify", (out / "photo-filigrane.jpg").string()}).status, 0);
  }
}

// A second signal ends the run at once: what was written before it is
// already listed and recorded, so it stays findable.
TEST_F(CliTest, ASecondSignalKeepsWhatWasWrittenFindable) {
  std::vector<testing::PdfPageLayout> pages(40, testing::textPage());
  write("long.pdf", testing::makePdf(pages));
  photo();
  const fs::path out = dir.path / "out";
  fs::create_directories(out);
  const Started started = start({"watermark", "--text", "Twice", "--output-dir", out.string(), "photo.jpg",
                                 "long.pdf"});
  ASSERT_GT(started.pid, 0);
  // The photo's record is written before the PDF starts.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Waits for the history file and not for the output as above, because the record is what must
  // survive the second signal.
  while (!fs::exists(historyFile()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ::kill(started.pid, SIGINT);
  // A short pause between the two: a signal that arrives while the same one is still pending is
  // merged with it, and the program would see only one.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ::kill(started.pid, SIGINT);
  const CliRun r = finish(started);
  EXPECT_EQ(r.status, 128 + SIGINT) << r.err;
  // Standard output goes to a file here, so this line survives only if the program pushed it out
  // before the second signal.
  EXPECT_NE(r.out.find("photo.jpg -> " + (out / "photo-filigrane.jpg").string() + "\n"), std::string::npos) << r.out;
  EXPECT_EQ(historyList()[0]["files"], json{"photo-filigrane.jpg"});
  const CliRun v = run({"verify", (out / "photo-filigrane.jpg").string()});
  EXPECT_EQ(v.status, 0) << v.out;
  EXPECT_NE(v.out.find("Twice"), std::string::npos) << v.out;
}

// A signal while another program holds the history's lock: the run still
// tries to record what it wrote, then exits as interrupted.
TEST_F(CliTest, ASignalDuringTheHistoryWaitStillEndsTheRunAsInterrupted) {
  photo();
  fs::create_directories(historyFile().parent_path());
  // The lock is taken on a file of its own beside the history, so the history file need not exist
  // yet.
  const fs::path lockFile = historyFile().string() + ".lock";
  // O_CLOEXEC matters: a flock belongs to the open file, and a child that inherited this
  // descriptor would share in the lock it is meant to wait for.
  const int lock = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  const Started started = start({"watermark", "--text", "Locked", "photo.jpg"});
  ASSERT_GT(started.pid, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(dir.path / "photo-filigrane.jpg") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // Gives the run time to get from the finished output to its wait for the lock, which nothing on
  // disk shows.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ::kill(started.pid, SIGTERM);
  // The lock is let go only after the program has ended, so the run has to give up waiting by
  // itself.
  const CliRun r = finish(started);
  ::close(lock);
  EXPECT_EQ(r.status, 143) << r.err;
  // The phrase comes from the program's own table, in English because start() sets LC_ALL to
  // C.UTF-8.
  EXPECT_NE(r.err.find(cli::historyLockedPhrase(cli::Language::english)), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("interrupted by SIGTERM"), std::string::npos) << r.err;
}

// What a command prints must reach its reader: a full disk fails the run.
TEST_F(CliTest, OutputThatCannotBeWrittenFailsTheCommand) {
  photo();
  // An ordinary run first, so that there is a marked file for verify and a record for the history
  // to print.
  ASSERT_EQ(run({"watermark", "--text", "Full", "--mode", "invisible", "photo.jpg"}).status, 0);
  const struct {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"the names written", {"watermark", "--text", "Full", "--no-history", "photo.jpg"}},
      {"a summary", {"watermark", "--text", "Full", "--no-history", "--json", "photo.jpg"}},
      {"a verdict", {"verify", "--json", "photo-filigrane.jpg"}},
      {"the history", {"history", "--json"}},
      {"the usage", {"--help"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each of these commands would succeed with a working output, so the status can only come from
    // the failed write.
    const CliRun r = finish(start(c.args, {}, Output::full));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("quorvenda-cli: cannot write the standard output"), std::string::npos) << r.err;
  }
}

// The command line joins text and date with the application's own message.
// Inputs made to hang, overload or mislead the tool: each gets its own clear
// message, and the history keeps every record it had.
TEST_F(CliTest, HostileInputsAreRefusedWithTheirReason) {
  // If the program opened this FIFO in the ordinary way it would wait for a writer that never
  // comes, and the test would hang.
  ASSERT_EQ(::mkfifo((dir.path / "f.jpg").c_str(), 0600), 0);
  testing::RawPdf raw;
  // 600 pages with nothing set on them, past the limit of 500. The message has to give both
  // numbers, and verify has to apply the same limit as watermark.
  std::vector<testing::RawPdf::Page> pages(600);
  write("long.pdf", raw.withPages(pages));
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {"a FIFO named like a photo", {"watermark", "--text", "A", "f.jpg"},
       "f.jpg: refused: it is not a regular file"},
      {"a FIFO to verify", {"verify", "f.jpg"}, "f.jpg: it is not a regular file"},
      {"too many pages", {"watermark", "--text", "A", "long.pdf"}, "long.pdf: too many pages: 600 (at most 500)"},
      {"too many pages to verify", {"verify", "long.pdf"}, "long.pdf: too many pages: 600 (at most 500)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun r = run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST_F(CliTest, ADamagedHistoryIsKeptAndItsRecordsRecovered) {
  ASSERT_EQ(run({"watermark", "--text", "First", "--mode", "invisible", pdf("one.pdf").string()}).status, 0);
  // Cutting off the last byte is enough: the JSON no longer reads as a whole, while nearly all of
  // the record is still there.
  fs::resize_file(historyFile(), fs::file_size(historyFile()) - 1);
  const CliRun listed = run({"history", "list", "--json"});
  EXPECT_NE(listed.err.find("is damaged"), std::string::npos) << listed.err;
  EXPECT_EQ(listed.summary().size(), 1u) << "the backup copy is read";

  const CliRun w = run({"watermark", "--text", "Second", "--mode", "invisible", pdf("two.pdf").string()});
  ASSERT_EQ(w.status, 0) << w.err;
  EXPECT_NE(w.err.find("the history file was damaged; it was kept as " + historyFile().string() + ".damaged-"),
            std::string::npos)
      << w.err;
  // "First" came from the backup and "Second" is new, so the damage cost no record.
  EXPECT_EQ(run({"history", "list", "--json"}).summary().size(), 2u);
}

TEST_F(CliTest, ABackupCopyThatCannotBeWrittenIsSaidOnce) {
  ASSERT_EQ(run({"watermark", "--text", "First", "--mode", "invisible", pdf("one.pdf").string()}).status, 0);
  fs::path backup = historyFile();
  backup += ".backup";
  fs::remove(backup);
  // A folder with something in it cannot be replaced by a file of the same name, whatever rights
  // the user has.
  fs::create_directories(backup / "inside"); // the new copy cannot take its name
  // Two documents, because the history is written as outputs are finished; one alone could not
  // show a warning that repeats.
  const CliRun w = run({"watermark", "--text", "Second", "--mode", "invisible", pdf("two.pdf").string(),
                        pdf("three.pdf").string()});
  ASSERT_EQ(w.status, 0) << w.err;
  const std::string said = "the backup copy of the history could not be written";
  const auto at = w.err.find(said);
  EXPECT_NE(at, std::string::npos) << w.err;
  EXPECT_EQ(w.err.find(said, at + 1), std::string::npos) << "said once a run: " << w.err;
  // The main file is still good without its backup: one record for each text, the second covering
  // two outputs.
  EXPECT_EQ(run({"history", "list", "--json"}).summary().size(), 2u);
}

TEST_F(CliTest, AnImageTooSmallForTheMarkIsWarnedAndNotRecorded) {
  write("tiny.png", testing::makePng(testing::photoBitmap(64, 48, 2)));
  const CliRun w = run({"watermark", "--text", "Tiny", "--mode", "invisible", "--json", "tiny.png"});
  // The output was written, so a mark that does not fit is a warning and not a failure.
  EXPECT_EQ(w.status, 0) << w.err;
  EXPECT_NE(w.err.find("tiny.png: warning: the invisible mark does not fit this image"), std::string::npos) << w.err;
  // With the mark missing, a record could never be found again from the file, so the history is
  // left alone.
  EXPECT_EQ(w.summary()["history"], "skipped");
  EXPECT_FALSE(fs::exists(historyFile()));
}

// In a run with outputs that fit, only those are recorded; the small one is still written.
TEST_F(CliTest, OnlyOutputsWhoseMarkFitsAreRecorded) {
  write("tiny.png", testing::makePng(testing::photoBitmap(64, 48, 2)));
  const CliRun w = run({"watermark", "--text", "Mixed", "--mode", "invisible", "--json", "tiny.png",
                        pdf("one.pdf").string()});
  EXPECT_EQ(w.status, 0) << w.err;
  EXPECT_NE(w.err.find("tiny.png: warning: the invisible mark does not fit this image"), std::string::npos) << w.err;
  EXPECT_EQ(w.err.find("one.pdf: warning"), std::string::npos) << w.err;
  const json documents = w.summary()["documents"];
  ASSERT_EQ(documents.size(), 2u);
  // The warning also appears in the JSON entry of a document that succeeded, so message does not
  // by itself mean failure.
  EXPECT_EQ(documents[0]["message"], "the invisible mark does not fit this image");
  EXPECT_TRUE(fs::exists(dir.path / "tiny-filigrane.png"));
  EXPECT_EQ(w.summary()["history"], "recorded");
  const json history = run({"history", "list", "--json"}).summary();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0]["files"], json::array({"one-filigrane.pdf"}));
}

// Keeps the phrase compiled into the command line equal to the application's. A mark holds only a
// hash of the full text, so a different phrase would give the same words another hash.
TEST(CliPhrasesTest, MatchTheApplicationTables) {
  const std::pair<cli::Language, const char*> kTables[] = {{cli::Language::english, "quorvenda_en.ts"},
                                                           {cli::Language::french, "quorvenda_fr.ts"}};
  for (const auto& [language, file] : kTables) {
    const std::string table = slurp(fs::path(QV_APP_RESOURCES) / file);
    const auto message = table.find("<message id=\"watermark.withDate\">");
    ASSERT_NE(message, std::string::npos) << file;
    // Searched from the message's own position, so it takes the first translation after it. The
    // check above has to come first: with message at npos this search would find nothing either.
    const auto begin = table.find("<translation>", message) + std::string_view("<translation>").size();
    const auto end = table.find("</translation>", begin);
    ASSERT_NE(end, std::string::npos) << file;
    EXPECT_EQ(table.substr(begin, end - begin), cli::withDatePhrase(language)) << file;
  }
  // Arguments are numbered from 1, whatever their order in the phrase: %2 gives "t" and %1 gives
  // "d". A doubled percent sign gives one, and %3, which has no argument, vanishes and leaves the
  // space before it.
  EXPECT_EQ(cli::formatPositional("%2 \xE2\x80\x93 %1 %% %3", {"d", "t"}), "t \xE2\x80\x93 d % ");
}

} // namespace
} // namespace quorvenda
