// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/core/InputFile.h"

#include "support/Documents.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

namespace quorvenda {
namespace {

namespace fs = std::filesystem;

// Runs InputFile::read() with a 10-byte limit over files, special files, a folder and absent
// paths. Each row expects either the full contents or a refusal with no bytes.
TEST(InputFile, ReadsRegularFilesAndRefusesEverythingElseWithoutWaiting) {
  const testing::TempDir dir;
  const auto make = [&](const std::string& name, std::size_t size) {
    std::ofstream(dir.path / name, std::ios::binary) << std::string(size, 'x');
    return dir.path / name;
  };
  make("at-limit.pdf", 10);
  make("over-limit.pdf", 11);
  make("empty.pdf", 0);
  fs::create_directory(dir.path / "folder.pdf");
  ASSERT_EQ(::mkfifo((dir.path / "f.jpg").c_str(), 0600), 0); // no writer: a blocking open would wait forever
  // The limit is inclusive: 10 bytes are read whole, while 11 are refused, not cut to 10. An empty
  // file is no refusal at this level. A path that runs through a regular file counts as missing,
  // the same as a name that is absent. /dev/zero never reaches an end, so its type has to be
  // judged before its contents.
  const struct {
    const char* name;
    fs::path path;
    std::optional<InputFile::Refusal> refusal;
    std::size_t size;
  } cases[] = {
      {"exactly the limit", dir.path / "at-limit.pdf", std::nullopt, 10},
      {"an empty file", dir.path / "empty.pdf", std::nullopt, 0},
      {"one byte over", dir.path / "over-limit.pdf", InputFile::Refusal::tooLarge, 0},
      {"a FIFO", dir.path / "f.jpg", InputFile::Refusal::notRegular, 0},
      {"a character device", "/dev/zero", InputFile::Refusal::notRegular, 0},
      {"a folder", dir.path / "folder.pdf", InputFile::Refusal::folder, 0},
      {"nothing there", dir.path / "missing.pdf", InputFile::Refusal::missing, 0},
      {"below a file", dir.path / "at-limit.pdf" / "x.pdf", InputFile::Refusal::missing, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const InputFile::Contents contents = InputFile::read(c.path, 10);
    EXPECT_EQ(contents.refusal, c.refusal);
    EXPECT_EQ(contents.bytes.size(), c.size);
  }
}

} // namespace
} // namespace quorvenda
