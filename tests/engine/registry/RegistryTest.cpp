// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/registry/Registry.h"

#include "RegistryTesting.h"
#include "quorvenda/mark/InvisibleMark.h"

#include <gtest/gtest.h>

namespace quorvenda {
namespace {

using testing::entry;
using testing::hashes;
using testing::history;
using Files = std::vector<std::string>;

constexpr auto reinforced = ProtectionMode::reinforced;
constexpr auto legible = ProtectionMode::legible;
constexpr auto invisible = ProtectionMode::invisible;

// The typed text has outer blanks, a no-break space followed by a space, a double space and an e
// with a separate accent. The hash is that of the tidy form with single spaces and one composed é,
// so differently typed versions give the same mark, while the record keeps the text as the user
// entered it.
TEST(RegistryEntry, FromOptionsHashesTheNormalisedTextAndKeepsTheTypedOne) {
  WatermarkOptions options;
  options.text = "  Dossier\u00A0 location  Cafe\u0301 ";
  options.issuedOn = "2024-06-30";
  options.mode = invisible;
  const RegistryEntry made(options, {"a.pdf", "b.jpg"});
  EXPECT_EQ(made, RegistryEntry(InvisibleMark::textHash28("Dossier location Caf\u00E9"), options.text,
                                "2024-06-30", invisible, Files{"a.pdf", "b.jpg"}));
}

// One call of adding: the list before, the new entry and the whole list afterwards, most recent
// first.
struct AddingCase {
  const char* name;
  std::vector<RegistryEntry> before;
  RegistryEntry added;
  std::vector<RegistryEntry> expected;
};

// Hash and date together identify a record, and both compare exactly, so "2024-5-1" and
// "2024-05-01" are different days here. When they match, the earlier files come first and unseen
// new names follow, while text and mode come from the new entry. With several matching records
// only the first gives its files: x and y in the list plus a new z leave x, z, and y is gone.
TEST(Registry, Adding) {
  const AddingCase cases[] = {
      {"to an empty list", {}, entry(1, "2024-05-01", {"a.pdf"}), {entry(1, "2024-05-01", {"a.pdf"})}},
      {"same hash and date merges files in order, new text and mode win",
       {entry(2, "2024-05-01", {"x.pdf"}), entry(1, "2024-05-01", {"a.pdf", "b.pdf"}, "Old", reinforced)},
       entry(1, "2024-05-01", {"b.pdf", "c.pdf"}, "New", invisible),
       {entry(1, "2024-05-01", {"a.pdf", "b.pdf", "c.pdf"}, "New", invisible),
        entry(2, "2024-05-01", {"x.pdf"})}},
      {"same hash on another day keeps both",
       {entry(1, "2024-05-01", {"a.pdf"})},
       entry(1, "2024-05-02", {"b.pdf"}),
       {entry(1, "2024-05-02", {"b.pdf"}), entry(1, "2024-05-01", {"a.pdf"})}},
      {"same day with another hash keeps both",
       {entry(1, "2024-05-01", {"a.pdf"})},
       entry(2, "2024-05-01", {"a.pdf"}),
       {entry(2, "2024-05-01", {"a.pdf"}), entry(1, "2024-05-01", {"a.pdf"})}},
      {"dates compare as exact text",
       {entry(1, "2024-5-1", {"a.pdf"})},
       entry(1, "2024-05-01", {"b.pdf"}),
       {entry(1, "2024-05-01", {"b.pdf"}), entry(1, "2024-5-1", {"a.pdf"})}},
      {"the entry's own repeated names are kept once",
       {},
       entry(1, "2024-05-01", {"a.pdf", "b.pdf", "a.pdf", "c.pdf", "b.pdf"}),
       {entry(1, "2024-05-01", {"a.pdf", "b.pdf", "c.pdf"})}},
      {"names repeated in the earlier record are kept once",
       {entry(1, "2024-05-01", {"a.pdf", "a.pdf", "b.pdf"})},
       entry(1, "2024-05-01", {"b.pdf", "a.pdf"}),
       {entry(1, "2024-05-01", {"a.pdf", "b.pdf"})}},
      {"names compare as exact text",
       {entry(1, "2024-05-01", {"a.pdf"})},
       entry(1, "2024-05-01", {"A.pdf", "a.PDF"}),
       {entry(1, "2024-05-01", {"a.pdf", "A.pdf", "a.PDF"})}},
      {"files come from the first same record only, and every same record goes",
       {entry(1, "2024-05-01", {"x.pdf"}), entry(2, "2024-05-01", {"k.pdf"}), entry(1, "2024-05-01", {"y.pdf"}),
        entry(3, "2024-05-01", {"m.pdf"})},
       entry(1, "2024-05-01", {"z.pdf"}),
       {entry(1, "2024-05-01", {"x.pdf", "z.pdf"}), entry(2, "2024-05-01", {"k.pdf"}),
        entry(3, "2024-05-01", {"m.pdf"})}},
      {"an entry without files merged with one that has some",
       {entry(1, "2024-05-01", {"a.pdf"})},
       entry(1, "2024-05-01", {}),
       {entry(1, "2024-05-01", {"a.pdf"})}},
  };
  for (const AddingCase& c : cases)
    EXPECT_EQ(Registry::adding(c.added, c.before), c.expected) << c.name;
}

// A list of a given length, the hash added to it, and the length and last hash expected
// afterwards. The added hash itself is always expected in front.
struct CapCase {
  const char* name;
  std::size_t before;
  std::uint32_t addedHash; ///< history(n) has hashes 1...n
  std::size_t expectedSize;
  // The last hash tells which end was cut: a list trimmed at the wrong end would have the right
  // size but another record here.
  std::uint32_t expectedLast;
};

TEST(Registry, AddingKeepsAtMostMaxEntries) {
  // The numbers in the table are worked out for a cap of 500, so a changed cap stops the test here
  // instead of failing case by case.
  ASSERT_EQ(Registry::maxEntries, 500u);
  // Hash 1000 is new, so one place goes to it and 499 old records remain. Hash 250 is already
  // present and merely moves to the front, so 500 stays last. Hash 550 lies beyond the cut but is
  // still found and moved before the list is trimmed, which again leaves 1 to 499 behind it.
  const CapCase cases[] = {
      {"499 plus one fills the list", 499, 1000, 500, 499},
      {"500 plus one drops the oldest", 500, 1000, 500, 499},
      {"500 plus a merge drops nothing", 500, 250, 500, 500},
      {"600 are cut to 500", 600, 1000, 500, 499},
      {"600 with a merge beyond the cut", 600, 550, 500, 499},
  };
  for (const CapCase& c : cases) {
    // The date has to be the one history gives its records, or hash 250 would be added as a second
    // record and push out 500.
    const std::vector<RegistryEntry> result =
        Registry::adding(entry(c.addedHash, "2024-03-10", {"new.pdf"}), history(c.before));
    ASSERT_EQ(result.size(), c.expectedSize) << c.name;
    EXPECT_EQ(result.front().textHash28, c.addedHash) << c.name;
    EXPECT_EQ(result.back().textHash28, c.expectedLast) << c.name;
  }
}

// A payload looked up in a history, with nullopt when no record has its hash.
struct MatchCase {
  const char* name;
  std::vector<RegistryEntry> entries;
  MarkPayload payload;
  std::optional<RegistryMatch> expected;
};

// Among the records with the payload's hash, the first one issued on the payload's day wins, and
// its files are returned with true. If none is from that day, the most recent one supplies only
// its text: its files belong to another day's marking, so they are left out and the flag is false.
// Days count from 2024-01-01 as day 0, which makes day 31 the first of February.
TEST(Registry, Match) {
  // Day 31 is 2024-02-01, day 366 is 2025-01-01.
  const MatchCase cases[] = {
      {"empty history", {}, MarkPayload(legible, 31, 7), std::nullopt},
      {"hash in no record", {entry(8, "2024-02-01", {"a.pdf"})}, MarkPayload(legible, 31, 7), std::nullopt},
      {"the older record is on the payload's day",
       {entry(7, "2024-03-01", {"new.pdf"}, "Newer"), entry(9, "2024-02-01", {"other.pdf"}, "Other"),
        entry(7, "2024-02-01", {"old.pdf", "old2.pdf"}, "Older")},
       MarkPayload(legible, 31, 7),
       RegistryMatch{"Older", {"old.pdf", "old2.pdf"}, true}},
      {"no record on the payload's day gives the most recent text without files",
       {entry(9, "2024-02-01", {"other.pdf"}, "Other"), entry(7, "2024-03-01", {"new.pdf"}, "Newer"),
        entry(7, "2024-01-15", {"old.pdf"}, "Older")},
       MarkPayload(legible, 31, 7),
       RegistryMatch{"Newer", {}, false}},
      {"the first of two records on the day",
       {entry(7, "2025-01-01", {"a.pdf"}, "First"), entry(7, "2025-01-01", {"b.pdf"}, "Second")},
       MarkPayload(invisible, 366, 7),
       RegistryMatch{"First", {"a.pdf"}, true}},
      {"the payload's mode plays no part",
       {entry(7, "2024-02-01", {"a.pdf"}, "Text", reinforced)},
       MarkPayload(invisible, 31, 7),
       RegistryMatch{"Text", {"a.pdf"}, true}},
  };
  for (const MatchCase& c : cases) EXPECT_EQ(Registry::match(c.payload, c.entries), c.expected) << c.name;
}

TEST(RegistryJSON, EncodesCompactlyWithExactlyTheFiveKeys) {
  // The text has quotes and a backslash, which must be escaped, and a file name has a slash, which
  // must be written as it is.
  const RegistryEntry record =
      entry(123, "2024-05-01", {"a.pdf", "scans/b.png"}, "Bail \"Paris\" \\ 2024", ProtectionMode::legible);
  // Comparing the full text fixes the order of the keys as well, which a comparison of parsed
  // objects would not notice.
  EXPECT_EQ(Registry::encodeEntry(record),
            R"({"textHash28":123,"text":"Bail \"Paris\" \\ 2024","issuedOn":"2024-05-01","mode":"legible",)"
            R"("files":["a.pdf","scans/b.png"]})");
  EXPECT_EQ(Registry::encodeHistory(std::vector<RegistryEntry>{}), "[]");
  // 4294967295 is the largest 32-bit value and must come out unsigned, not as -1. A record without
  // files still writes an empty array, because decoding refuses a record that lacks the key.
  EXPECT_EQ(Registry::encodeHistory(std::vector{entry(1, "2024-01-01", {}, "a", reinforced),
                                                entry(4294967295u, "2024-01-02", {"x"}, "b", invisible)}),
            R"([{"textHash28":1,"text":"a","issuedOn":"2024-01-01","mode":"reinforced","files":[]},)"
            R"({"textHash28":4294967295,"text":"b","issuedOn":"2024-01-02","mode":"invisible","files":["x"]}])");
}

TEST(RegistryJSON, RoundTrip) {
  // The records hold values at the edges: hash 0 and the largest one, an empty text, characters
  // outside the basic plane, and control characters. The name with a NUL inside is built with its
  // length, 8, since a plain literal would end at the NUL. Neither the date's form nor repeated
  // names are touched by encoding; removing repeats is the work of adding.
  const std::vector<RegistryEntry> records = {
      entry(0, "2024-01-01", {}, "", reinforced),
      entry(4294967295u, "2069-11-10", {"a.pdf"}, "max", legible),
      entry(0x0ABCDEF1, "2024-02-29", {"r\u00E9sum\u00E9.pdf", "\u65E5\u672C.heic", "\U0001F600.png"},
            "Caf\u00E9 \u2014 \U0001F512", invisible),
      entry(5, "2024-05-01", {"tab\there", "line\nbreak", std::string("nul\0byte", 8)},
            "controls \x01\x1F\x7F and \"quotes\" and \\ and /", legible),
      entry(6, "not a date", {"same.pdf", "same.pdf"}, "repeated names stay as given", reinforced),
  };
  // Each record is tried alone first, so a failure names the one at fault before the whole list is
  // checked.
  for (const RegistryEntry& record : records)
    EXPECT_EQ(Registry::decodeEntry(Registry::encodeEntry(record)), record) << Registry::encodeEntry(record);
  EXPECT_EQ(Registry::decodeHistory(Registry::encodeHistory(records)), records);
}

TEST(RegistryJSON, InvalidUTF8IsWrittenAsReplacementCharacters) {
  // The bytes break UTF-8 in different ways. FF and FE can start nothing and become one
  // replacement each, while E2 82 and F0 9F are the beginnings of longer characters and become one
  // replacement per cut-off sequence, not one per byte.
  const RegistryEntry record =
      entry(1, "2024-05-01\xC0", {"caf\xE9.pdf", "\xFF\xFE", "ok.pdf"}, "Bail \xE2\x82 Paris\xF0\x9F");
  const RegistryEntry expected = entry(1, "2024-05-01\uFFFD", {"caf\uFFFD.pdf", "\uFFFD\uFFFD", "ok.pdf"},
                                       "Bail \uFFFD Paris\uFFFD");
  // Sanitized and encoding must agree. A record that was cleaned up before being compared would
  // otherwise differ from the same record read back from the file.
  EXPECT_EQ(Registry::sanitized(record), expected);
  EXPECT_EQ(Registry::decodeEntry(Registry::encodeEntry(record)), expected);
  EXPECT_EQ(Registry::decodeHistory(Registry::encodeHistory(std::vector{record})), std::vector{expected});
  // The stored text still hashes to the record's mark.
  EXPECT_EQ(InvisibleMark::textHash28(expected.text), InvisibleMark::textHash28(record.text));
}

// One JSON text for a single record; nullopt means that it is refused as a whole, with no partly
// filled entry.
struct DecodeCase {
  const char* name;
  std::string json;
  std::optional<RegistryEntry> expected;
};

TEST(RegistryJSON, Decode) {
  // The hash is passed as JSON text and not as a number, so that forms like 7.0, -1 or "7" in
  // quotes can be tried in an otherwise valid record.
  const auto with = [](std::string hashJSON) {
    return R"({"textHash28":)" + hashJSON + R"(,"text":"T","issuedOn":"2024-05-01","mode":"legible","files":["a.pdf"]})";
  };
  // The entry that corresponds to with for the same hash; its fields have to stay in step with the
  // text above.
  const auto hashed = [](std::uint32_t hash) { return entry(hash, "2024-05-01", {"a.pdf"}, "T"); };
  const std::string fields = R"("text":"T","issuedOn":"2024-05-01","mode":"legible","files":["a.pdf"])";
  // A hash counts by its value and not its spelling: 7.0 and 7e3 are whole and pass, while
  // 4294967294.5 must not be rounded into range. 18446744073709551616 is 2 to the 64th, too large
  // for an integer type, so the range check has to hold for floating-point values too. The
  // truncated case keeps 40 characters and so ends inside the date, after its first digit.
  const DecodeCase cases[] = {
      // Accepted forms.
      {"plain", with("7"), hashed(7)},
      {"keys in another order",
       R"({"files":["a.pdf"],"mode":"legible","issuedOn":"2024-05-01","text":"T","textHash28":7})", hashed(7)},
      {"whitespace", " {\n \"textHash28\" : 7 ,\t" + fields + " } \n", hashed(7)},
      {"unknown keys are ignored, whatever they hold",
       R"({"note":"x","textHash28":7,"extra":{"deep":[1,{"files":[]}]},"more":[[[]]],)" + fields + R"(,"z":null})",
       hashed(7)},
      {"escaped slashes and unicode escapes",
       R"({"textHash28":7,"text":"\u0054","issuedOn":"2024\/05\/01","mode":"le\u0067ible","files":["a\/b.pdf"]})",
       entry(7, "2024/05/01", {"a/b.pdf"}, "T")},
      {"a repeated key: the last one counts", R"({"textHash28":1,"textHash28":7,)" + fields + "}", hashed(7)},
      {"zero", with("0"), hashed(0)},
      {"largest", with("4294967295"), hashed(4294967295u)},
      {"a whole number written as a fraction", with("7.0"), hashed(7)},
      {"a whole number with an exponent", with("7e3"), hashed(7000)},
      {"largest as a fraction", with("4294967295.0"), hashed(4294967295u)},
      {"minus zero", with("-0"), hashed(0)},
      {"minus zero as a fraction", with("-0.0"), hashed(0)},
      {"no files", R"({"textHash28":7,"text":"T","issuedOn":"2024-05-01","mode":"legible","files":[]})",
       entry(7, "2024-05-01", {}, "T")},
      // Numbers refused.
      {"negative", with("-1"), std::nullopt},
      {"not whole", with("1.5"), std::nullopt},
      {"just not whole", with("4294967294.5"), std::nullopt},
      {"one above the range", with("4294967296"), std::nullopt},
      {"above 64 bits", with("18446744073709551616"), std::nullopt},
      {"large exponent", with("1e20"), std::nullopt},
      {"hash as a string", with("\"7\""), std::nullopt},
      {"hash as true", with("true"), std::nullopt},
      {"hash as null", with("null"), std::nullopt},
      {"hash as an array", with("[7]"), std::nullopt},
      // Modes refused.
      {"mode in capitals", R"({"textHash28":7,"text":"T","issuedOn":"2024-05-01","mode":"Legible","files":[]})",
       std::nullopt},
      {"unknown mode", R"({"textHash28":7,"text":"T","issuedOn":"2024-05-01","mode":"strong","files":[]})",
       std::nullopt},
      {"empty mode", R"({"textHash28":7,"text":"T","issuedOn":"2024-05-01","mode":"","files":[]})", std::nullopt},
      {"mode as a number", R"({"textHash28":7,"text":"T","issuedOn":"2024-05-01","mode":0,"files":[]})",
       std::nullopt},
      // Missing keys.
      {"no textHash28", "{" + fields + "}", std::nullopt},
      {"no text", R"({"textHash28":7,"issuedOn":"2024-05-01","mode":"legible","files":[]})", std::nullopt},
      {"no issuedOn", R"({"textHash28":7,"text":"T","mode":"legible","files":[]})", std::nullopt},
      {"no mode", R"({"textHash28":7,"text":"T","issuedOn":"2024-05-01","files":[]})", std::nullopt},
      {"no files", R"({"textHash28":7,"text":"T","issuedOn":"2024-05-01","mode":"legible"})", std::nullopt},
      {"a known key only inside an unknown one",
       R"({"textHash28":7,"text":"T","issuedOn":"2024-05-01","mode":"legible","x":{"files":[]}})", std::nullopt},
      // Wrong types.
      {"text as a number", R"({"textHash28":7,"text":1,"issuedOn":"2024-05-01","mode":"legible","files":[]})",
       std::nullopt},
      {"issuedOn as null", R"({"textHash28":7,"text":"T","issuedOn":null,"mode":"legible","files":[]})",
       std::nullopt},
      {"files as a string", R"({"textHash28":7,"text":"T","issuedOn":"2024-05-01","mode":"legible","files":"a"})",
       std::nullopt},
      {"files as an object",
       R"({"textHash28":7,"text":"T","issuedOn":"2024-05-01","mode":"legible","files":{"a":"b"}})", std::nullopt},
      {"a file name that is a number",
       R"({"textHash28":7,"text":"T","issuedOn":"2024-05-01","mode":"legible","files":["a",1]})", std::nullopt},
      {"a file name that is an array",
       R"({"textHash28":7,"text":"T","issuedOn":"2024-05-01","mode":"legible","files":[["a"],"b"]})",
       std::nullopt},
      {"a valid value repeated with a wrong one last", R"({"textHash28":7,"textHash28":"7",)" + fields + "}",
       std::nullopt},
      // Not one object.
      {"an array of one record", "[" + with("7") + "]", std::nullopt},
      {"a string", R"("text")", std::nullopt},
      {"empty", "", std::nullopt},
      {"trailing garbage", with("7") + "x", std::nullopt},
      {"two objects", with("7") + with("8"), std::nullopt},
      {"truncated", with("7").substr(0, 40), std::nullopt},
  };
  // The JSON is not printed on failure, so the case's name is what leads back to it.
  for (const DecodeCase& c : cases) EXPECT_EQ(Registry::decodeEntry(c.json), c.expected) << c.name;
}

struct HistoryCase {
  const char* name;
  std::string json;
  // The hashes of the records that survive, in the order of the file.
  std::vector<std::uint32_t> expected;
};

// Losses come at two levels. An element that is no valid record is skipped and its neighbours
// stay, but text that does not parse as one array gives nothing at all, even if complete records
// stand in it: cutting only the closing bracket loses both records. A record inside a nested array
// is not looked for, so hash 9 does not appear.
TEST(RegistryJSON, DecodeHistoryIsLossyPerElement) {
  const auto record = [](int hash) { return Registry::encodeEntry(entry(hash, "2024-05-01", {"a.pdf"})); };
  // This would be a valid record but for the missing files key, so it tests the skipping of one
  // element and not a syntax error.
  const std::string noFiles = R"({"textHash28":2,"text":"T","issuedOn":"2024-05-01","mode":"legible"})";
  const HistoryCase cases[] = {
      {"the second of three lacks files", "[" + record(1) + "," + noFiles + "," + record(3) + "]", {1, 3}},
      {"file order is kept", "[" + record(3) + "," + record(1) + "," + record(2) + "]", {3, 1, 2}},
      {"elements that are no record", "[1,\"x\",null,true,{},[" + record(9) + "]," + record(2) + ",[]]", {2}},
      {"an unknown mode spoils one element",
       "[" + record(1) + R"(,{"textHash28":2,"text":"T","issuedOn":"d","mode":"bold","files":[]}])", {1}},
      {"an empty array", "[]", {}},
      {"an object instead of an array", record(1), {}},
      {"a scalar", "42", {}},
      {"null", "null", {}},
      {"empty", "", {}},
      {"blank", " \n\t ", {}},
      {"truncated", "[" + record(1) + "," + record(2), {}},
      {"a trailing comma", "[" + record(1) + ",]", {}},
      {"garbage after the array", "[" + record(1) + "]]", {}},
      {"comments are not JSON", "[/* note */" + record(1) + "]", {}},
      {"a byte order mark is allowed", "\xEF\xBB\xBF[" + record(1) + "]", {1}},
  };
  for (const HistoryCase& c : cases) EXPECT_EQ(hashes(Registry::decodeHistory(c.json)), c.expected) << c.name;
}

// Decoding applies no limit of its own, so a caller can see that a file holds more than 500
// records and decide what to drop.
TEST(RegistryJSON, DecodeHistoryKeepsEveryElement) {
  // The cut to 500 belongs to the store.
  EXPECT_EQ(Registry::decodeHistory(Registry::encodeHistory(history(600))).size(), 600u);
}

} // namespace
} // namespace quorvenda
