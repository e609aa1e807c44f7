// SPDX-License-Identifier: AGPL-3.0-or-later
// A history file of any bytes loads as some or no records and never crashes; the
// next record then replaces it with a readable file.
#include "quorvenda/registry/RegistryStore.h"

#include "RegistryTesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include <sys/stat.h>

namespace quorvenda {
namespace {

namespace fs = std::filesystem;
using testing::entry;
using testing::hashes;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

// Feeds malformed, oversized and deeply nested bytes to the history decoder and checks by hash
// which records survive. Small builders make the inputs, valid or deliberately broken. Each input
// goes straight through the decoder, then through a file in a new temporary folder, where one more
// record is added and the result read back. In these cases a syntax or encoding error empties the
// whole result, while a well-formed element that is no valid record is skipped alone.
std::string record(std::uint32_t hash, std::string text = "T") {
  return Registry::encodeEntry(entry(hash, "2024-05-01", {"a.pdf"}, std::move(text)));
}

// A record whose text is put in as given, unescaped and unchecked.
std::string rawRecord(std::uint32_t hash, std::string_view textJSON) {
  return "{\"textHash28\":" + std::to_string(hash) + ",\"text\":\"" + std::string(textJSON) +
         "\",\"issuedOn\":\"2024-05-01\",\"mode\":\"legible\",\"files\":[]}";
}

std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// The standard fixes the output of mt19937 for a given seed, so a failing input comes back
// identically on the next run. Each char keeps the low 8 bits of one draw.
std::string randomBytes(std::uint32_t seed, std::size_t size) {
  std::mt19937 random(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(random());
  return out;
}

// The input is a function so that multi-megabyte strings exist just while their case runs. The
// expected hashes are in file order.
struct BadInputCase {
  const char* name;
  std::function<std::string()> bytes;
  std::vector<std::uint32_t> expected;
};

TEST(RegistryBadInput, AnyBytesLoadAsSomeOrNoRecords) {
  // Being constexpr and passed by value, this can be used in the lambdas without a capture; huge
  // cannot, hence the [&] in its cases.
  constexpr std::size_t deep = 1'000'000;
  const std::string huge(8u << 20, 'h');
  const BadInputCase cases[] = {
      {"random bytes", [] { return randomBytes(1, 1 << 20); }, {}},
      {"random bytes after a valid start", [] { return "[" + record(1) + "," + randomBytes(2, 4096); }, {}},
      {"every byte value", [] {
         std::string all;
         // The counter is an int because an unsigned char would wrap from 255 to 0 and never end
         // the loop.
         for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
         return all;
       }, {}},
      {"NUL bytes inside the array", [] { return "[" + record(1) + std::string(3, '\0') + "]"; }, {}},
      {"a million open brackets", [] { return std::string(deep, '['); }, {}},
      {"a million balanced brackets", [] { return std::string(deep, '[') + std::string(deep, ']'); }, {}},
      {"a million open braces", [] { return repeated("{\"a\":", deep); }, {}},
      {"deep nesting in an unknown key between two records",
       [] {
         // Inserting at 1, just after the opening brace, makes "x" the record's first key. Each
         // repeat opens an array and an object, giving two million levels, and the record must
         // still be read.
         std::string deepRecord = record(2);
         deepRecord.insert(1, "\"x\":" + repeated("[{\"y\":", deep) + "0" + repeated("}]", deep) + ",");
         return "[" + record(1) + "," + deepRecord + "," + record(3) + "]";
       },
       {1, 2, 3}},
      {"deep nesting as an element", [&] { return "[" + record(1) + "," + std::string(deep, '[') + std::string(deep, ']') + "]"; }, {1}},
      {"deep nesting as the files", [] {
         // Here the nesting sits in a known key, where it is no valid file list: record 2 is
         // dropped and record 1 after it survives.
         return std::string("[") + R"({"textHash28":2,"text":"T","issuedOn":"d","mode":"legible","files":)" + std::string(deep, '[') +
                std::string(deep, ']') + "}," + record(1) + "]";
       }, {1}},
      {"a huge text", [&] { return "[" + record(1, huge) + "]"; }, {1}},
      {"a huge unknown key and value", [&] {
         // substr(1) cuts the record's own opening brace, so the 8 MiB key and value join its
         // fields in a single object.
         return "[" + std::string("{\"") + huge + "\":\"" + huge + "\"," + record(1).substr(1) + "]";
       }, {1}},
      {"a huge unterminated string", [&] { return "[\"" + huge; }, {}},
      {"a million elements", [] { return "[" + repeated("0,", deep) + record(4) + "]"; }, {4}},
      {"invalid UTF-8 in a string", [] { return "[" + rawRecord(1, "caf\xE9") + "," + record(2) + "]"; }, {}},
      {"invalid UTF-8 outside strings", [] { return "[\xFF" + record(1) + "]"; }, {}},
      {"an overlong encoding", [] { return "[" + rawRecord(1, "\xC0\xAF") + "]"; }, {}},
      {"an encoded surrogate", [] { return "[" + rawRecord(1, "\xED\xA0\x80") + "]"; }, {}},
      {"a lone surrogate escape", [] { return "[" + rawRecord(1, "\\ud800") + "]"; }, {}},
      {"a truncated sequence at the end", [] { return "[" + record(1) + "]\xE2\x82"; }, {}},
      {"a number beyond double", [] { return "[" + record(1) + ",1e400]"; }, {}},
      {"a number of three hundred digits", [] { return "[" + std::string(300, '9') + "," + record(1) + "]"; }, {1}},
      {"control characters in a string", [] { return "[" + rawRecord(1, "a\nb") + "," + record(2) + "]"; }, {}},
      {"a valid record after the rest", [] { return "[" + rawRecord(1, "ok") + "," + record(2) + "]"; }, {1, 2}},
  };
  for (const BadInputCase& c : cases) {
    const std::string bytes = c.bytes();
    EXPECT_EQ(hashes(Registry::decodeHistory(bytes)), c.expected) << c.name;

    // A new folder for each case keeps the file written by one from reaching the next.
    TempFolder tmp;
    const RegistryStore store{tmp / "registry.v1.json"};
    writeFile(store.url, bytes);
    EXPECT_EQ(hashes(store.load()), c.expected) << c.name;
    store.record(entry(99, "2024-05-01", {"new.pdf"}));
    // The new record comes first and the survivors keep their order, so {1, 2, 3} becomes {99, 1,
    // 2, 3} and an unreadable file becomes {99}. No case uses hash 99 itself.
    std::vector<std::uint32_t> after{99};
    after.insert(after.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(hashes(Registry::decodeHistory(readFile(store.url))), after) << c.name;
  }
}

TEST(RegistryBadInput, ThingsThatAreNoFileLoadAsEmpty) {
  TempFolder tmp;
  fs::create_directories(tmp / "folder");
  // Opening a FIFO for reading normally blocks until a writer appears, so a plain open in load
  // would hang here. The assertion matters because without the FIFO this name would merely test a
  // missing file.
  ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0);
  // The target is never created, so the link exists but leads nowhere.
  fs::create_symlink(tmp / "missing", tmp / "dangling");
  for (const char* name : {"folder", "fifo", "dangling"})
    EXPECT_TRUE((RegistryStore{tmp / name}).load().empty()) << name;
}

} // namespace
} // namespace quorvenda
