// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/core/FileRules.h"
#include "quorvenda/core/OutputNaming.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

namespace quorvenda {
namespace {

namespace fs = std::filesystem;
using FileRules::SizeUnit;

// Pins down which documents are accepted and how the results are named. FileRules finds a kind
// from the extension or content type, then validates the size; OutputNaming turns the original
// name into parts, builds numbered candidates cut to a byte limit, and uniqueURL() tries them
// until one is free. Tables of inputs and results cover the pure rules. The searches on disk share
// a fixture with a scratch folder, while others pass their own existence check and need no files.
TEST(FileRulesTest, DetectKind) {
  const struct {
    const char* name;
    std::optional<std::string_view> type;
    std::optional<DocumentKind> expected;
  } kCases[] = {
      // The recognised extension wins over any content type.
      {"Report.PDF", std::nullopt, DocumentKind::pdf},
      {"Report.PDF", "image/png", DocumentKind::pdf},
      {"scan.JPEG", "application/pdf", DocumentKind::jpeg},
      {"photo.Jfif", std::nullopt, DocumentKind::jpeg},
      {"photo.jpe", std::nullopt, DocumentKind::jpeg},
      {"a.jpg", std::nullopt, DocumentKind::jpeg},
      {"image.HIF", "image/png", DocumentKind::heic},
      {"image.heif", std::nullopt, DocumentKind::heic},
      {"IMG.heic", std::nullopt, DocumentKind::heic},
      {"shot.png", std::nullopt, DocumentKind::png},
      // Without a known extension the content type decides.
      {"scan", std::nullopt, std::nullopt},
      {"scan", "image/png", DocumentKind::png},
      {"data.bin", "application/pdf", DocumentKind::pdf},
      {"data.bin", "IMAGE/JPEG", DocumentKind::jpeg},
      {"data.bin", "image/heif", DocumentKind::heic},
      {"data.bin", "image/heic", DocumentKind::heic},
      {"data.bin", "text/plain", std::nullopt},
      {"notes.txt", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      // Only the last path component carries the extension.
      {"folder.pdf/notes", std::nullopt, std::nullopt},
      {"dir/x.png", std::nullopt, DocumentKind::png},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(FileRules::detectKind(c.name, c.type), c.expected)
        << c.name << " / " << (c.type ? *c.type : "no type");
}

TEST(FileRulesTest, ValidateChecksKindThenEmptinessThenSize) {
  // The size limit is inclusive: 20 x 1,048,576 = 20,971,520 bytes pass and one more is tooLarge.
  // The text file is refused for its kind both at 0 bytes and far over the limit, so neither later
  // check may come first.
  const struct {
    const char* name;
    std::int64_t size;
    std::optional<EngineError> expected;
  } kCases[] = {
      {"notes.txt", 0, EngineError::unsupported}, // unsupported before empty
      {"notes.txt", 5'000'000'000, EngineError::unsupported},
      {"a.pdf", 0, EngineError::empty},
      {"a.pdf", 20'971'521, EngineError::tooLarge},
      {"a.pdf", 20'971'520, std::nullopt},
      {"a.png", 1, std::nullopt},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(FileRules::validate(c.name, c.size), c.expected) << c.name << " " << c.size;
}

TEST(FileRulesTest, AcceptedTypesInOrder) {
  // Fixed positions are compared, so reordering the list breaks this test even if its contents
  // stay the same.
  EXPECT_EQ(FileRules::acceptedTypes[0], "application/pdf");
  EXPECT_EQ(FileRules::acceptedTypes[4], "image/heif");
  // The name "x" has no extension, which leaves the content type alone to decide. The next loop
  // does the reverse and gives no type, so an entry added to either list must also be known to
  // detectKind().
  for (std::string_view type : FileRules::acceptedTypes)
    EXPECT_TRUE(FileRules::detectKind("x", type)) << type;
  for (std::string_view ext : FileRules::acceptedExtensions)
    EXPECT_TRUE(FileRules::detectKind("x." + std::string(ext))) << ext;
}

TEST(FileRulesTest, SizeParts) {
  // The unit is chosen from the byte count before rounding: 1,048,575 is one byte short of a
  // megabyte, so it becomes 1024 kilobytes and not 1 megabyte. Kilobytes are rounded to whole
  // numbers, while 1,572,864 bytes keep their half as 1.5 megabytes.
  const struct {
    std::int64_t bytes;
    double value;
    SizeUnit unit;
  } kCases[] = {
      {0, 0, SizeUnit::bytes},
      {1023, 1023, SizeUnit::bytes},
      {1024, 1, SizeUnit::kilobytes},
      {1536, 2, SizeUnit::kilobytes}, // halves round away from zero
      {1'048'575, 1024, SizeUnit::kilobytes},
      {1'048'576, 1, SizeUnit::megabytes},
      {1'572'864, 1.5, SizeUnit::megabytes},
      {20'971'520, 20, SizeUnit::megabytes},
  };
  for (const auto& c : kCases) {
    const auto parts = FileRules::sizeParts(c.bytes);
    ASSERT_TRUE(parts) << c.bytes;
    EXPECT_EQ(parts->value, c.value) << c.bytes;
    EXPECT_EQ(parts->unit, c.unit) << c.bytes;
  }
  // A negative size has no parts, unlike zero, which is a valid 0 bytes.
  EXPECT_FALSE(FileRules::sizeParts(-1));
}

TEST(OutputNamingTest, BaseNameAndOutputFileName) {
  // Only the last extension is dropped, then the ends are trimmed, including the no-break space
  // and the em space written here as UTF-8 bytes. If nothing remains, "document" stands in. The
  // output extension follows the kind and not the original name, which is why a HEIC photo ends in
  // .jpg.
  const struct {
    const char* original;
    DocumentKind kind;
    const char* base;
    const char* output;
  } kCases[] = {
      {"Payslip March.PDF", DocumentKind::pdf, "Payslip March", "Payslip March-filigrane.pdf"},
      {"IMG_0042.heic", DocumentKind::heic, "IMG_0042", "IMG_0042-filigrane.jpg"},
      {"   .pdf", DocumentKind::pdf, "document", "document-filigrane.pdf"},
      {" \tscan 2 ", DocumentKind::png, "scan 2", "scan 2-filigrane.png"},
      {"\xC2\xA0id card\xE2\x80\x83.jpeg", DocumentKind::jpeg, "id card", "id card-filigrane.jpg"},
      {"archive.tar.gz", DocumentKind::pdf, "archive.tar", "archive.tar-filigrane.pdf"},
      {"", DocumentKind::pdf, "document", "document-filigrane.pdf"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(OutputNaming::baseName(c.original), c.base) << c.original;
    EXPECT_EQ(OutputNaming::outputFileName(c.original, c.kind), c.output) << c.original;
  }
  // Line breaks are not trimmed: only spaces and tabs are.
  EXPECT_EQ(OutputNaming::baseName("\nx\n.pdf"), "\nx\n");
  // The third argument replaces the default suffix; the hyphen before it is added by the function.
  EXPECT_EQ(OutputNaming::outputFileName("a.pdf", DocumentKind::pdf, "copy"), "a-copy.pdf");
}

// Gives each test a folder of its own under the system's temporary directory, with the test's name
// in the path so that two tests of this fixture do not see each other's files.
class UniqueURLTest : public ::testing::Test {
protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("qv-unique-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that stopped before TearDown() may have left files here, and these would count as
    // taken names.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // caller searches the folder.
  void touch(const char* name) { std::ofstream(folder_ / name) << "x"; }
  fs::path folder_;
};

TEST_F(UniqueURLTest, SkipsTakenNames) {
  touch("a.pdf");
  touch("a (2).pdf");
  EXPECT_EQ(OutputNaming::uniqueURL(folder_, "a.pdf"), folder_ / "a (3).pdf");
  touch("notes");
  // Numbering starts at 2, and without an extension the number simply ends the name.
  EXPECT_EQ(OutputNaming::uniqueURL(folder_, "notes"), folder_ / "notes (2)");
  EXPECT_EQ(OutputNaming::uniqueURL(folder_, "free.jpg"), folder_ / "free.jpg");
}

TEST_F(UniqueURLTest, FoldersAndDanglingLinksCountAsTaken) {
  fs::create_directory(folder_ / "b.png");
  // The link's target does not exist, so a check that follows links would call this name free. The
  // link itself has to count.
  fs::create_symlink(folder_ / "nowhere", folder_ / "b (2).png");
  EXPECT_EQ(OutputNaming::uniqueURL(folder_, "b.png"), folder_ / "b (3).png");
}

TEST_F(UniqueURLTest, MissingFolderGivesThePlainName) {
  // Nothing can be taken in a folder that is not there, so absence of the folder reads as absence
  // of the name.
  EXPECT_EQ(OutputNaming::uniqueURL(folder_ / "missing", "a.pdf"), folder_ / "missing" / "a.pdf");
}

TEST_F(UniqueURLTest, NameCannotEscapeTheFolder) {
  EXPECT_EQ(OutputNaming::uniqueURL(folder_, "../../etc/passwd"), folder_ / "passwd");
  // Joining an absolute path with operator/ would discard the folder altogether, so the name must
  // be reduced to its last component first.
  EXPECT_EQ(OutputNaming::uniqueURL(folder_, "/tmp/x.pdf"), folder_ / "x.pdf");
}

// Only "no such file" means free: a name that cannot be checked is that file's failure.
TEST_F(UniqueURLTest, ErrorsOtherThanAbsenceAreReported) {
  touch("file");
  // A link to itself cannot be resolved, which makes every lookup below it fail with a loop error
  // instead of "no such file".
  fs::create_symlink(folder_ / "loop", folder_ / "loop");
  const struct {
    const char* name;
    fs::path folder;
    std::errc error;
  } kCases[] = {
      {"folder is a file", folder_ / "file", std::errc::not_a_directory},
      {"link loop", folder_ / "loop", std::errc::too_many_symbolic_link_levels},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    try {
      OutputNaming::uniqueURL(c.folder, "a.pdf");
      ADD_FAILURE() << "no failure";
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code(), std::make_error_code(c.error)) << e.what();
    }
  }
}

TEST_F(UniqueURLTest, NamesPastTheLimitAreShortenedNotRefused) {
  const std::string stem(300, 'n');
  // With a limit of 255 bytes, ".pdf" leaves 251 for the stem. Once that name is taken, " (2)"
  // needs four more bytes and the stem shrinks to 247.
  EXPECT_EQ(OutputNaming::uniqueURL(folder_, stem + ".pdf"), folder_ / (std::string(251, 'n') + ".pdf"));
  touch((std::string(251, 'n') + ".pdf").c_str());
  EXPECT_EQ(OutputNaming::uniqueURL(folder_, stem + ".pdf"), folder_ / (std::string(247, 'n') + " (2).pdf"));
}

TEST(UniqueURLFileManagerTest, SearchIsBounded) {
  unsigned checks = 0;
  // Calls every path taken and counts the questions, so only the search's own bound can end it.
  const auto everythingTaken = [&](const fs::path&) { return ++checks > 0; };
  try {
    OutputNaming::uniqueURL("/f", "c.jpg", everythingTaken);
    ADD_FAILURE() << "no failure";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code(), std::make_error_code(std::errc::file_exists));
  }
  // Equality shows that the search asks once per candidate and gives up exactly at the bound.
  EXPECT_EQ(checks, OutputNaming::maxCandidates);
  const auto failing = [](const fs::path& p) -> bool {
    throw std::system_error(EACCES, std::generic_category(), p.string());
  };
  // An error from the check has to surface as a system_error, not pass for a free name.
  EXPECT_THROW(OutputNaming::uniqueURL("/f", "c.jpg", failing), std::system_error);
}

TEST(OutputNamingTest, CandidatesCutWholeCharacters) {
  // The letter takes two bytes; the flag is two code points of four bytes each that display as one
  // character.
  const std::string e = "\xC3\xA9", flag = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";
  // The suffix stays whole while the head can give way: of 11 bytes "-s.pdf" takes 6, and the 5
  // left hold two letters of two bytes. When suffix and extension leave no room, as with
  // "-suffix.pdf" in 8 bytes, the head is kept and the suffix is cut to "-s". The extension and
  // the number are not shortened: " (1000).pdf" needs 11 bytes, so a limit of 8 gives no
  // candidate. Number 1 is not written out.
  const struct {
    const char* name;
    OutputNaming::NameParts parts;
    unsigned n;
    std::size_t maxBytes;
    std::optional<std::string> candidate;
  } kCases[] = {
      {"fits", {"a", "-s", "pdf"}, 1, 255, "a-s.pdf"},
      {"numbered", {"a", "-s", "pdf"}, 12, 255, "a-s (12).pdf"},
      {"no extension", {"notes", "", ""}, 2, 255, "notes (2)"},
      {"two-byte letters", {e + e + e, "-s", "pdf"}, 1, 11, e + e + "-s.pdf"},
      {"a flag is one character of 8 bytes", {flag + flag, "", "png"}, 1, 15, flag + ".png"},
      {"tail cut after the head", {"ab", "-suffix", "pdf"}, 1, 8, "ab-s.pdf"},
      {"not even one character fits", {e, "", "pdf"}, 1, 5, std::nullopt},
      {"number and extension too long", {"a", "", "pdf"}, 1000, 8, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OutputNaming::candidate(c.parts, c.n, c.maxBytes), c.candidate);
  }
  EXPECT_EQ(OutputNaming::outputNameParts("Payslip March.PDF", DocumentKind::pdf, "filigrane"),
            (OutputNaming::NameParts{"Payslip March", "-filigrane", "pdf"}));
  // The folder is dropped and only the last extension split off. An existing "(2)" stays part of
  // the stem and is not read as a number.
  EXPECT_EQ(OutputNaming::NameParts::of("dir/a (2).tar.gz"), (OutputNaming::NameParts{"a (2).tar", "", "gz"}));
}

TEST(UniqueURLFileManagerTest, UsesTheGivenExistenceCheck) {
  // The set stands in for the disk, so the result does not depend on a real /f. With the plain
  // name, 2 and 3 taken, 4 is next.
  const std::set<fs::path> taken = {"/f/c.jpg", "/f/c (2).jpg", "/f/c (3).jpg"};
  const auto exists = [&](const fs::path& p) { return taken.count(p) > 0; };
  EXPECT_EQ(OutputNaming::uniqueURL("/f", "c.jpg", exists), fs::path("/f/c (4).jpg"));
}

TEST(FileRulesVerifyKind, AlsoTakesTheImagesOnlyVerifyReads) {
  // WebP and AVIF have no kind of their own here and come back as png. A content type may carry
  // parameters: "image/avif; q=1" is matched on the part before the semicolon.
  struct Case {
    const char* name;
    std::optional<std::string_view> type;
    std::optional<DocumentKind> expected;
  } const cases[] = {
      {"scan.pdf", std::nullopt, DocumentKind::pdf},
      {"photo.HEIC", std::nullopt, DocumentKind::heic},
      {"chat.webp", std::nullopt, DocumentKind::png},
      {"Screenshot.AVIF", std::nullopt, DocumentKind::png},
      {"download", "image/webp", DocumentKind::png},
      {"download", "image/avif; q=1", DocumentKind::png},
      {"notes.txt", std::nullopt, std::nullopt},
      {"movie.webm", "video/webm", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileRules::detectVerifyKind(c.name, c.type), c.expected);
  }
  // The roads' own rule is unchanged: neither is a document to watermark.
  EXPECT_EQ(FileRules::detectKind("chat.webp"), std::nullopt);
  // 100 bytes is neither empty nor too large, so the refusal can only come from the kind.
  EXPECT_EQ(FileRules::validate("chat.webp", 100), EngineError::unsupported);
}

} // namespace
} // namespace quorvenda
