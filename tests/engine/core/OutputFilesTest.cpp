// SPDX-License-Identifier: AGPL-3.0-or-later
#include "core/OutputFiles.h"

#include "support/Documents.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <thread>

namespace quorvenda {
namespace {

namespace fs = std::filesystem;
using OutputFiles::Staging;
using OutputNaming::NameParts;
using testing::Bytes;

// Checks that finished bytes reach the disk under a free name, or replace a chosen file whole.
// writeNew() shortens and numbers the name as needed and reports failure as a std::system_error;
// replace() keeps the name it is given. Most tests run for both ways of staging and then compare
// the full folder listing, so a forgotten temporary file shows up. The last test kills forked
// writers to see what an interrupted write leaves behind.
struct StagingCase {
  const char* name;
  Staging staging;
};
constexpr StagingCase kStagings[] = {{"unnamed", Staging::unnamedWhenPossible}, {"hidden name", Staging::hiddenName}};

// Sorted because directory_iterator promises no order. Names starting with a dot are listed too,
// so a hidden staging file would not go unnoticed.
std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Stream buffer iterators copy every byte, whitespace included. A file that cannot be opened gives
// an empty string, which no caller here expects.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string repeat(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t k = 0; k < times; ++k) out += piece;
  return out;
}

const NameParts output{"a", "-filigrane", "pdf"};
const Bytes data = {'%', 'P', 'D', 'F', '-', 'o', 'k'};

TEST(OutputFilesTest, TakesTheFirstFreeNameAndLeavesOthersAlone) {
  for (const StagingCase& s : kStagings) {
    SCOPED_TRACE(s.name);
    testing::TempDir dir;
    // A file, a folder and a dangling link hold the first three names, so number 4 is the first
    // free one.
    dir.write("a-filigrane.pdf", {'k', 'e', 'e', 'p'});
    fs::create_directory(dir.path / "a-filigrane (2).pdf");
    fs::create_symlink(dir.path / "nowhere", dir.path / "a-filigrane (3).pdf");

    const fs::path written = OutputFiles::writeNew(dir.path, output, data, s.staging);
    EXPECT_EQ(written, dir.path / "a-filigrane (4).pdf");
    EXPECT_EQ(slurp(written), "%PDF-ok");
    EXPECT_EQ(slurp(dir.path / "a-filigrane.pdf"), "keep");
    EXPECT_FALSE(fs::exists(dir.path / "nowhere")); // the dangling link was not followed
    // Nothing else is left in the folder: no temporary file.
    EXPECT_EQ(entries(dir.path), (std::vector<std::string>{"a-filigrane (2).pdf", "a-filigrane (3).pdf",
                                                            "a-filigrane (4).pdf", "a-filigrane.pdf"}));
  }
}

TEST(OutputFilesTest, ModeIsTheUsualOneLessTheUmask) {
  // The expected mode is 0666 with the umask's bits cleared: 027 takes write from the group and
  // everything from others, leaving 0640.
  const struct {
    mode_t umask, mode;
  } kCases[] = {{022, 0644}, {027, 0640}, {0, 0666}, {077, 0600}};
  for (const StagingCase& s : kStagings) {
    for (const auto& c : kCases) {
      // std::to_string prints decimal, so a failure under umask 022 is labelled 18.
      SCOPED_TRACE(std::string(s.name) + " umask " + std::to_string(c.umask));
      testing::TempDir dir;
      // The umask belongs to the whole process. It is put back right after the write, before a
      // failed ASSERT can leave the test early.
      const mode_t previous = ::umask(c.umask);
      const fs::path written = OutputFiles::writeNew(dir.path, output, data, s.staging);
      ::umask(previous);
      struct stat info;
      ASSERT_EQ(::stat(written.c_str(), &info), 0);
      // st_mode also holds the file type, so only the permission bits are compared.
      EXPECT_EQ(info.st_mode & 0777, c.mode);
    }
  }
}

TEST(OutputFilesTest, NamesPastTheFileSystemLimitAreShortened) {
  const std::string e = "\xC3\xA9"; // two bytes
  const struct {
    const char* name;
    NameParts parts;
    int writes;
    std::string last; ///< name of the last write
  } kCases[] = {
      // 255 - ".pdf" - "-filigrane" leaves 241 bytes: 120 whole characters.
      {"head cut on a character boundary", {repeat(e, 300), "-filigrane", "pdf"}, 1,
       repeat(e, 120) + "-filigrane.pdf"},
      {"the number takes room from the head", {repeat(e, 300), "-filigrane", "pdf"}, 2,
       repeat(e, 118) + "-filigrane (2).pdf"},
      // A suffix longer than the limit: the name keeps the document's start.
      {"tail too long for any head", {"photo", "-" + std::string(300, 's'), "jpg"}, 1,
       "photo-" + std::string(245, 's') + ".jpg"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    // The expected names are worked out for this limit. In the second case the first write takes
    // the plain name, so " (2)" lowers the 241 bytes to 237, which hold 118 two-byte letters. In
    // the third, "photo-", 245 letters and ".jpg" make exactly 255.
    ASSERT_EQ(OutputNaming::nameMax(dir.path), 255u);
    fs::path written;
    for (int k = 0; k < c.writes; ++k) written = OutputFiles::writeNew(dir.path, c.parts, data);
    EXPECT_EQ(written.filename().string(), c.last);
    EXPECT_EQ(slurp(written), "%PDF-ok");
  }
}

TEST(OutputFilesTest, FailuresNameTheReasonAndLeaveNothing) {
  testing::TempDir dir;
  dir.write("file", {'x'});
  fs::create_symlink(dir.path / "loop", dir.path / "loop");
  // A missing folder is an error here and is not created. The extension is not cut to fit, so 300
  // bytes of it fail, and an empty head and suffix leave no name to number.
  const struct {
    const char* name;
    fs::path folder;
    NameParts parts;
    std::errc error;
  } kCases[] = {
      {"missing folder", dir.path / "missing", output, std::errc::no_such_file_or_directory},
      {"folder is a file", dir.path / "file", output, std::errc::not_a_directory},
      {"path through a file", dir.path / "file" / "sub", output, std::errc::not_a_directory},
      {"link loop", dir.path / "loop", output, std::errc::too_many_symbolic_link_levels},
      {"extension alone too long", dir.path, {"a", "", std::string(300, 'x')}, std::errc::filename_too_long},
      {"no name", dir.path, {"", "", "pdf"}, std::errc::invalid_argument},
  };
  for (const StagingCase& s : kStagings) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(s.name) + ": " + c.name);
      try {
        OutputFiles::writeNew(c.folder, c.parts, data, s.staging);
        ADD_FAILURE() << "no failure";
      } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::make_error_code(c.error)) << e.what();
        // The message must contain the folder, since the error code alone does not say where the
        // write failed.
        EXPECT_NE(std::string(e.what()).find(c.folder.string()), std::string::npos) << e.what();
      }
    }
  }
  EXPECT_EQ(entries(dir.path), (std::vector<std::string>{"file", "loop"}));
}

TEST(OutputFilesTest, ReplaceSwapsTheWholeFile) {
  testing::TempDir dir;
  const fs::path target = dir.write("chosen.pdf", {'o', 'l', 'd'});
  // An existing target is overwritten under its own name, where writeNew() would have moved on to
  // a number. The next call shows that the target need not exist.
  OutputFiles::replace(target, data);
  EXPECT_EQ(slurp(target), "%PDF-ok");
  OutputFiles::replace(dir.path / "new.pdf", data);
  EXPECT_EQ(slurp(dir.path / "new.pdf"), "%PDF-ok");
  EXPECT_EQ(entries(dir.path), (std::vector<std::string>{"chosen.pdf", "new.pdf"}));
  EXPECT_THROW(OutputFiles::replace(dir.path / "missing" / "x.pdf", data), std::system_error);
}

// A writer killed at any moment leaves the whole file under the final name or none.
TEST(OutputFilesTest, AKilledWriterNeverLeavesAPieceUnderTheFinalName) {
  Bytes big(8u << 20);
  std::mt19937 fill(7);
  // One pseudo-random byte in each 4096 makes most lost or zeroed blocks differ from the original
  // without filling all 8 MiB.
  for (std::size_t k = 0; k < big.size(); k += 4096) big[k] = static_cast<std::uint8_t>(fill());
  for (const StagingCase& s : kStagings) {
    SCOPED_TRACE(s.name);
    testing::TempDir dir;
    // A complete write is timed first, so that the random delays, from zero to 200 microseconds
    // past that duration, spread the kills from before the write to after its end.
    const auto started = std::chrono::steady_clock::now();
    OutputFiles::writeNew(dir.path, {"timing", "", "bin"}, big, s.staging);
    const auto duration =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
    std::mt19937 random(20261231);
    std::uniform_int_distribution<long> delay(0, duration + 200);
    for (int round = 0; round < 8; ++round) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        // The child leaves through _exit() on both paths. A normal return would carry on with the
        // test in a second process and run the TempDir destructor on the folder the parent still
        // uses.
        try {
          OutputFiles::writeNew(dir.path, {"big", "", "bin"}, big, s.staging);
        } catch (...) {
          ::_exit(1);
        }
        ::_exit(0);
      }
      std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
      ::kill(pid, SIGKILL);
      int status = 0;
      ::waitpid(pid, &status, 0);
      // Being killed and finishing in time are both fine. Only a child that exited by itself with
      // an error fails the test. waitpid() has returned by now, so no writer is active when the
      // folder is read.
      ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "the write failed in round " << round;
    }
    for (const std::string& name : entries(dir.path)) {
      // Passes over timing.bin and any leftover staged under another name; only names beginning
      // like the final one must be whole.
      if (name.rfind("big", 0) != 0) continue;
      SCOPED_TRACE(name);
      EXPECT_EQ(fs::file_size(dir.path / name), big.size());
      // The size alone would accept a file extended to full length before its contents arrived.
      EXPECT_TRUE(testing::readFile(dir.path / name) == big);
    }
  }
}

} // namespace
} // namespace quorvenda
