// SPDX-License-Identifier: AGPL-3.0-or-later
// End-to-end runs of quorvenda-cli on generated documents, each with its own
// history folder, checking exit statuses, summaries and files on disk.
#include "Phrases.h"

#include "quorvenda/mark/InvisibleMark.h"
#include "support/Documents.h"
#include "support/Images.h"
#include "quorvenda/watermark/WatermarkText.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

extern char** environ;

namespace quorvenda {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::Bytes;

struct CliRun {
  int status = -1;
  std::string out, err;
  json summary() const { return json::parse(out); }
};

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class CliTest : public ::testing::Test {
protected:
  testing::TempDir dir;
  fs::path data() const { return dir.path / "data"; }
  fs::path historyFile() const { return data() / "Quorvenda" / "registry.v1.json"; }

  CliRun run(std::vector<std::string> args, std::map<std::string, std::string> env = {}) const {
    env.emplace("XDG_DATA_HOME", data().string());
    env.emplace("LC_ALL", "C.UTF-8");
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      if (!env.count(name) && name != "LANG" && name != "LANGUAGE" && name.rfind("LC_", 0) != 0)
        environment.push_back(entry);
    }
    for (const auto& [k, v] : env) environment.push_back(k + "=" + v);
    std::vector<char*> envp, argv;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = QV_CLI_PATH;
    argv.push_back(program.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    const fs::path outPath = dir.path / "stdout.txt", errPath = dir.path / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, dir.path.c_str());
    pid_t pid = 0;
    CliRun result;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
      int status = 0;
      waitpid(pid, &status, 0);
      result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = slurp(outPath);
    result.err = slurp(errPath);
    return result;
  }

  fs::path write(const std::string& name, const Bytes& bytes) const { return dir.write(name, bytes); }
  fs::path pdf(const std::string& name = "payslip.pdf") const {
    return write(name, testing::makePdf({testing::textPage(), testing::textPage()}));
  }
  fs::path photo(const std::string& name = "photo.jpg") const {
    return write(name, testing::encodeJPEG(testing::photoBitmap(900, 600, 3), 90));
  }
};

TEST_F(CliTest, EachModeWatermarksThenVerifiesWithItsText) {
  for (const std::string mode : {"reinforced", "legible", "invisible"}) {
    SCOPED_TRACE(mode);
    const fs::path out = dir.path / mode;
    fs::create_directories(out);
    const CliRun w = run({"watermark", "--text", "Rental file", "--mode", mode, "--seed", "7", "--output-dir",
                       out.string(), "--json", pdf().string(), photo().string()});
    ASSERT_EQ(w.status, 0) << w.err;
    const json summary = w.summary();
    const std::string text = summary["text"];
    EXPECT_EQ(text.rfind("Rental file \xE2\x80\x93 ", 0), 0u) << text; // the date is appended
    EXPECT_EQ(summary["mode"], mode);
    EXPECT_EQ(summary["history"], "recorded");
    ASSERT_EQ(summary["documents"].size(), 2u);
    EXPECT_EQ(summary["documents"][0]["pages"], 2);
    const fs::path outPdf = out / "payslip-filigrane.pdf", outJpg = out / "photo-filigrane.jpg";
    EXPECT_EQ(summary["documents"][0]["output"], outPdf.string());
    EXPECT_EQ(summary["documents"][1]["output"], outJpg.string());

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
  EXPECT_EQ(history.summary()[0]["files"], (json{"payslip-filigrane.pdf", "photo-filigrane.jpg"}));
}

TEST_F(CliTest, WithoutHistoryTheHashIsShown) {
  const CliRun w = run({"watermark", "--text", "Bank", "--no-date", "--no-history", photo().string()});
  ASSERT_EQ(w.status, 0) << w.err;
  EXPECT_FALSE(fs::exists(historyFile()));
  const CliRun v = run({"verify", "photo-filigrane.jpg"});
  EXPECT_EQ(v.status, 0) << v.err;
  char hash[16];
  std::snprintf(hash, sizeof hash, "%07x", InvisibleMark::textHash28("Bank"));
  EXPECT_NE(v.out.find(std::string("text hash: ") + hash), std::string::npos) << v.out;
  const CliRun json = run({"verify", "--json", "photo-filigrane.jpg"});
  EXPECT_TRUE(json.summary()["text"].is_null());
  EXPECT_EQ(json.summary()["hash"], hash);
}

TEST_F(CliTest, UnmarkedOutputsReadAsNoMark) {
  const CliRun w = run({"watermark", "--text", "Employer", "--mode", "legible", "--no-invisible-mark", "--json",
                     pdf().string()});
  ASSERT_EQ(w.status, 0) << w.err;
  EXPECT_EQ(w.summary()["history"], "skipped");
  EXPECT_FALSE(fs::exists(historyFile()));
  const CliRun v = run({"verify", "--json", "payslip-filigrane.pdf"});
  EXPECT_EQ(v.status, 3);
  EXPECT_EQ(v.summary()["result"], "notFound");
  EXPECT_EQ(v.summary()["pageCount"], 2);
}

TEST_F(CliTest, RefusalsNameTheFileAndTheReason) {
  write("empty.pdf", {});
  write("notes.txt", {'h', 'i'});
  fs::create_directory(dir.path / "folder.pdf");
  std::vector<std::string> args = {"watermark", "--text", "Admin", "--json", "empty.pdf", "notes.txt", "folder.pdf"};
  for (int k = 0; k < 11; ++k) args.push_back(photo("p" + std::to_string(k) + ".jpg").filename().string());
  const CliRun w = run(args);
  EXPECT_EQ(w.status, 1);
  EXPECT_NE(w.err.find("empty.pdf: refused: the file is empty"), std::string::npos) << w.err;
  EXPECT_NE(w.err.find("notes.txt: refused: unsupported file type"), std::string::npos) << w.err;
  EXPECT_NE(w.err.find("folder.pdf: refused: it is a folder"), std::string::npos) << w.err;
  EXPECT_NE(w.err.find("p10.jpg: refused: at most 10 documents"), std::string::npos) << w.err;
  const json docs = w.summary()["documents"];
  ASSERT_EQ(docs.size(), 14u);
  EXPECT_EQ(docs[0]["error"], "empty");
  EXPECT_EQ(docs[1]["error"], "unsupported");
  EXPECT_EQ(docs[13]["error"], "refused");
  for (int k = 0; k < 10; ++k) EXPECT_TRUE(fs::exists(dir.path / ("p" + std::to_string(k) + "-filigrane.jpg")));
  EXPECT_FALSE(fs::exists(dir.path / "p10-filigrane.jpg"));
}

TEST_F(CliTest, ExistingFilesAreNeverOverwritten) {
  pdf();
  write("payslip-filigrane.pdf", {'k', 'e', 'e', 'p'});
  write("payslip-filigrane (2).pdf", {'t', 'o', 'o'});
  const CliRun w = run({"watermark", "--text", "Rental", "payslip.pdf"});
  ASSERT_EQ(w.status, 0) << w.err;
  EXPECT_EQ(slurp(dir.path / "payslip-filigrane.pdf"), "keep");
  EXPECT_EQ(slurp(dir.path / "payslip-filigrane (2).pdf"), "too");
  EXPECT_EQ(slurp(dir.path / "payslip-filigrane (3).pdf").rfind("%PDF", 0), 0u);
}

TEST_F(CliTest, UsageErrorsExitWithTwo) {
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
      {"verify", "a.pdf", "b.pdf"},
      {"history", "erase"},
      {"paint"},
  };
  for (const auto& args : kCases) {
    const CliRun r = run(args);
    std::string line;
    for (const auto& a : args) line += a + " ";
    EXPECT_EQ(r.status, 2) << line << r.err;
    EXPECT_FALSE(r.err.empty()) << line;
  }
}

TEST_F(CliTest, VerifyFailuresAndHistoryClear) {
  write("broken.pdf", {'%', 'P', 'D', 'F'});
  EXPECT_EQ(run({"verify", "broken.pdf"}).status, 1);
  EXPECT_EQ(run({"verify", "notes.txt"}).status, 1);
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
  EXPECT_EQ(run({"history", "--json"}).summary(), json::array());
}

TEST_F(CliTest, DateFollowsTheUserLanguage) {
  const auto now = std::chrono::system_clock::now();
  const CliRun fr = run({"watermark", "--text", "Dossier", "--json", photo().string()}, {{"LC_ALL", "fr_FR.UTF-8"}});
  ASSERT_EQ(fr.status, 0) << fr.err;
  EXPECT_EQ(fr.summary()["text"], "Dossier \xE2\x80\x93 " + WatermarkText::formatDate(now, "fr_FR", ""));
  const CliRun en = run({"watermark", "--text", "File", "--json", photo().string()}, {{"LC_ALL", "en_GB.UTF-8"}});
  EXPECT_EQ(en.summary()["text"], "File \xE2\x80\x93 " + WatermarkText::formatDate(now, "en_GB", ""));
}

// The command line joins text and date with the application's own message.
TEST(CliPhrasesTest, MatchTheApplicationTables) {
  const std::pair<cli::Language, const char*> kTables[] = {{cli::Language::english, "quorvenda_en.ts"},
                                                           {cli::Language::french, "quorvenda_fr.ts"}};
  for (const auto& [language, file] : kTables) {
    const std::string table = slurp(fs::path(QV_APP_RESOURCES) / file);
    const auto message = table.find("<message id=\"watermark.withDate\">");
    ASSERT_NE(message, std::string::npos) << file;
    const auto begin = table.find("<translation>", message) + std::string_view("<translation>").size();
    const auto end = table.find("</translation>", begin);
    ASSERT_NE(end, std::string::npos) << file;
    EXPECT_EQ(table.substr(begin, end - begin), cli::withDatePhrase(language)) << file;
  }
  EXPECT_EQ(cli::formatPositional("%2 \xE2\x80\x93 %1 %% %3", {"d", "t"}), "t \xE2\x80\x93 d % ");
}

} // namespace
} // namespace quorvenda
