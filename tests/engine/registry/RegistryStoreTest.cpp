// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/registry/RegistryStore.h"

#include "RegistryTesting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <map>
#include <cstdlib>
#include <optional>
#include <random>
#include <set>
#include <thread>
#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvenda {
namespace {

namespace fs = std::filesystem;
using testing::entry;
using testing::hashes;
using testing::history;
using testing::readFile;
using testing::snapshot;
using testing::TempFolder;
using testing::writeFile;
using ::testing::ElementsAre;

/// Names in the folder other than the history, its backup and its lock file.
std::vector<std::string> strayFiles(const fs::path& folder) {
  // The lock and the backup are files the store keeps beside the history, so tests ignore them.
  // Temporary files and damaged copies are not in the list and do show up: a leftover
  // ".registry.v1.json.a1B2c3" would be returned.
  std::vector<std::string> out;
  for (const auto& item : fs::directory_iterator(folder)) {
    const std::string name = item.path().filename().string();
    if (name != "registry.v1.json" && name != "registry.v1.json.lock" && name != "registry.v1.json.backup")
      out.push_back(name);
  }
  return out;
}

/// Runs body in a child process and returns its exit status.
template <class Body> int inChild(Body body) {
  // The child works on a copy of the parent's memory. It leaves through _exit, so neither the
  // parent's destructors nor the rest of the test program run a second time in it.
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal is reported as 128 plus the signal number, the way shells do it:
  // SIGKILL, number 9, gives 137. That keeps it apart from the small codes a body returns.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A history that was never written is an ordinary state, not an error: it loads as empty and
// clearing it does nothing. Neither call may leave a folder behind for a user who has recorded
// nothing.
TEST(RegistryStore, MissingFile) {
  TempFolder tmp;
  const RegistryStore store{tmp / "Quorvenda" / "registry.v1.json"};
  EXPECT_TRUE(store.load().empty());
  EXPECT_NO_THROW(store.clear());
  EXPECT_FALSE(fs::exists(tmp / "Quorvenda")) << "clear must create nothing";
}

// Two levels of folders are missing here, so record has to create the whole chain and not just the
// last folder.
TEST(RegistryStore, FirstRecordCreatesTheFoldersAndACompactFile) {
  TempFolder tmp;
  const RegistryStore store{tmp / "data" / "Quorvenda" / "registry.v1.json"};
  const RegistryEntry first = entry(0x0123456, "2024-05-01", {"a-quorvenda.pdf", "b/c.jpg"}, "Bail", ProtectionMode::invisible);
  store.record(first);

  EXPECT_EQ(store.load(), std::vector{first});
  const std::string bytes = readFile(store.url);
  // The file holds exactly what encodeHistory returns, with no trailing newline or wrapper. Other
  // tests rely on this when they build files or expected bytes with encodeHistory.
  EXPECT_EQ(bytes, Registry::encodeHistory(std::vector{first}));
  const nlohmann::json parsed = nlohmann::json::parse(bytes);
  ASSERT_TRUE(parsed.is_array());
  ASSERT_EQ(parsed.size(), 1u);
  // Collecting the keys in a set makes this check independent of their order. It fails on an extra
  // key as well as on a missing one.
  std::set<std::string> keys;
  for (const auto& [key, value] : parsed[0].items()) keys.insert(key);
  EXPECT_EQ(keys, (std::set<std::string>{"textHash28", "text", "issuedOn", "mode", "files"}));
  // This search works only because none of the values above contains a blank; a text such as "Bail
  // Paris" would be found too.
  EXPECT_EQ(bytes.find_first_of("\n\r\t "), std::string::npos) << "compact: " << bytes;
}

// The third record shares hash and date with the first, so the two merge: a, b plus b, c gives a,
// b, c, with the new text and mode, and the result moves ahead of record 2. The fourth has the
// same hash on another day and stays separate, on top.
TEST(RegistryStore, RecordsMergeAndStackMostRecentFirst) {
  TempFolder tmp;
  const RegistryStore store{tmp / "registry.v1.json"};
  store.record(entry(1, "2024-05-01", {"a.pdf", "b.pdf"}, "Old", ProtectionMode::reinforced));
  store.record(entry(2, "2024-05-01", {"x.pdf"}));
  store.record(entry(1, "2024-05-01", {"b.pdf", "c.pdf"}, "New", ProtectionMode::legible));
  store.record(entry(1, "2024-05-02", {"d.pdf"}));
  EXPECT_EQ(store.load(), (std::vector{entry(1, "2024-05-02", {"d.pdf"}),
                                       entry(1, "2024-05-01", {"a.pdf", "b.pdf", "c.pdf"}, "New"),
                                       entry(2, "2024-05-01", {"x.pdf"})}));
}

// The stored name has U+FFFD where the byte E9 was. The second record must be converted before
// names are compared; otherwise the raw name would look new and the converted one would be listed
// twice.
TEST(RegistryStore, NamesThatAreNotUTF8MergeAsTheyAreStored) {
  TempFolder tmp;
  const RegistryStore store{tmp / "registry.v1.json"};
  store.record(entry(1, "2024-05-01", {"caf\xE9.pdf"}, "T\xFF"));
  store.record(entry(1, "2024-05-01", {"caf\xE9.pdf", "b.pdf"}, "T\xFF"));
  EXPECT_EQ(store.load(), std::vector{entry(1, "2024-05-01", {"caf\uFFFD.pdf", "b.pdf"}, "T\uFFFD")});
}

struct ExistingFileCase {
  const char* name;
  std::string content;
  std::vector<std::uint32_t> loaded;
  // These hashes are read from the file itself and not through load, which shows what record
  // really wrote.
  std::vector<std::uint32_t> afterRecord; ///< after recording hash 99
};

// The cases cover files record did not write. Elements that can be read survive the next record,
// and content that is no array counts as an empty history, so only hash 99 remains.
TEST(RegistryStore, ExistingFiles) {
  const auto record = [](std::uint32_t hash) { return Registry::encodeEntry(entry(hash, "2024-05-01", {"a.pdf"})); };
  // Complete apart from the files key, which is enough to make this one element unreadable.
  const std::string noFiles = R"({"textHash28":2,"text":"T","issuedOn":"2024-05-01","mode":"legible"})";
  const ExistingFileCase cases[] = {
      {"readable", "[" + record(1) + "," + record(2) + "]", {1, 2}, {99, 1, 2}},
      {"the second of three lacks files, and is dropped from the file",
       "[" + record(1) + "," + noFiles + "," + record(3) + "]", {1, 3}, {99, 1, 3}},
      {"an object instead of an array is replaced", record(1), {}, {99}},
      {"not JSON is replaced", "{{{ not json", {}, {99}},
      {"an empty file is replaced", "", {}, {99}},
  };
  for (const ExistingFileCase& c : cases) {
    TempFolder tmp;
    const RegistryStore store{tmp / "registry.v1.json"};
    writeFile(store.url, c.content);
    EXPECT_EQ(hashes(store.load()), c.loaded) << c.name;
    store.record(entry(99, "2024-05-01", {"new.pdf"}));
    // Decoding the raw bytes shows that the unreadable element has left the file, and is not
    // merely skipped by load.
    EXPECT_EQ(hashes(Registry::decodeHistory(readFile(store.url))), c.afterRecord) << c.name;
  }
}

TEST(RegistryStore, LoadKeepsTheFirst500AndRecordKeeps500) {
  TempFolder tmp;
  const RegistryStore store{tmp / "registry.v1.json"};
  const std::vector<RegistryEntry> all = history(600);
  writeFile(store.url, Registry::encodeHistory(all));
  // The limit applies when reading too: an overlong file gives its first 500 records, which are
  // the most recent ones.
  EXPECT_EQ(store.load(), std::vector(all.begin(), all.begin() + 500));

  store.record(entry(1000, "2024-05-01", {"new.pdf"}));
  const std::vector<RegistryEntry> stored = Registry::decodeHistory(readFile(store.url));
  ASSERT_EQ(stored.size(), 500u);
  EXPECT_EQ(stored.front().textHash28, 1000u);
  // The new record takes one of the 500 places, so 499 old ones remain, all[0] to all[498]. The
  // record at index 499, which load still returned a moment ago, is dropped.
  EXPECT_EQ(stored.back(), all[498]);
}

// After a clear the store must stay usable: a second clear is harmless, and a later record starts
// a new history holding only itself, with nothing from before.
TEST(RegistryStore, ClearRemovesTheFileAndKeepsTheFolder) {
  TempFolder tmp;
  const RegistryStore store{tmp / "Quorvenda" / "registry.v1.json"};
  store.record(entry(1, "2024-05-01", {"a.pdf"}));
  store.clear();
  EXPECT_FALSE(fs::exists(store.url));
  EXPECT_TRUE(fs::is_directory(tmp / "Quorvenda"));
  EXPECT_TRUE(store.load().empty());
  EXPECT_NO_THROW(store.clear());
  store.record(entry(2, "2024-05-01", {"b.pdf"}));
  EXPECT_EQ(hashes(store.load()), std::vector<std::uint32_t>{2});
}

/// Files in the folder whose names mark them as damaged copies, name -> bytes.
std::map<std::string, std::string> damagedCopies(const fs::path& folder) {
  // Keyed by file name, so a test can check both how many copies there are and that their bytes
  // are unchanged.
  std::map<std::string, std::string> out;
  for (const auto& item : fs::directory_iterator(folder))
    if (item.path().filename().string().starts_with("registry.v1.json.damaged-"))
      out[item.path().filename().string()] = readFile(item.path());
  return out;
}

// One way of damaging a history of three records, with what load and then record must make of it.
// The same expected hashes serve for both steps.
struct DamageCase {
  const char* name;
  std::function<void(const fs::path&)> damage; ///< applied to a history of records 1, 2, 3
  bool withBackup;                             ///< the history was written by record (so a backup exists)
  // Most recent first, as load returns them; record is then expected to put 99 ahead of them.
  std::vector<std::uint32_t> loaded;
  bool fromBackup; ///< the records loaded are the backup's
};

// A history that no longer parses is never replaced in place: load recovers the
// backup when there is one, and record first moves the damaged file aside. So
// does one that parses with records that cannot be read, whose readable
// records load.
TEST(RegistryStore, ADamagedHistoryIsKeptAsideAndRecoveredFromItsBackup) {
  // The last byte is the array's closing bracket, so losing it makes the whole file unparsable
  // although the three records in it are intact.
  const auto cutLastByte = [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) - 1); };
  // The bytes are captured by value because the returned function is called long after the
  // argument of overwrite is gone.
  const auto overwrite = [](std::string bytes) {
    return [bytes](const fs::path& file) { writeFile(file, bytes); };
  };
  // Written by hand because encodeEntry takes a ProtectionMode and so could not produce an unknown
  // mode such as "stealth".
  const auto record = [](std::uint32_t hash, const char* mode) {
    return R"({"textHash28":)" + std::to_string(hash) +
           R"(,"text":"Location","issuedOn":"2024-05-01","mode":")" + mode + R"(","files":["a.pdf"]})";
  };
  // What decides is whether the file parses as an array. If not, the backup supplies all three
  // records, or nothing when there is none. If it does, the readable records are taken from the
  // file itself: with record 2 spoiled the result is 3 and 1, even though the backup still holds
  // 2.
  const DamageCase cases[] = {
      {"one byte cut off the end", cutLastByte, true, {3, 2, 1}, true},
      {"one byte cut off the end, no backup yet", cutLastByte, false, {}, false},
      {"not JSON", overwrite("{{{ not json"), true, {3, 2, 1}, true},
      {"an object instead of an array", overwrite(R"({"textHash28":1})"), true, {3, 2, 1}, true},
      {"an empty file", overwrite(""), true, {3, 2, 1}, true},
      {"a record of an unknown mode",
       overwrite("[" + record(3, "legible") + "," + record(2, "stealth") + "," + record(1, "legible") + "]"), true,
       {3, 1}, false},
      {"elements that are no record",
       overwrite("[" + record(3, "legible") + R"(,"x",[1],{"textHash28":2})" + "]"), false, {3}, false},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder tmp;
    const RegistryStore store{tmp / "registry.v1.json"};
    if (c.withBackup) {
      // Recording 1, 2, 3 leaves them stored as 3, 2, 1, since new records go in front. The other
      // branch writes that same order directly, so both start from equal histories, but without a
      // backup.
      for (std::uint32_t hash : {1u, 2u, 3u}) store.record(entry(hash, "2024-05-01", {"a.pdf"}));
    } else {
      writeFile(store.url, Registry::encodeHistory(std::vector{entry(3, "2024-05-01", {"a.pdf"}),
                                                               entry(2, "2024-05-01", {"a.pdf"}),
                                                               entry(1, "2024-05-01", {"a.pdf"})}));
    }
    c.damage(store.url);
    // Taken after the damage and before the first load, so it can show both that load wrote
    // nothing and that the copy set aside is identical.
    const std::string damaged = readFile(store.url);

    HistoryNotice loadNotice;
    EXPECT_EQ(hashes(store.load(loadNotice)), c.loaded);
    // A load moves nothing, so the path it reports for the damaged file is still the history's
    // own. Only record gives a new name.
    EXPECT_EQ(loadNotice, (HistoryNotice{true, store.url, c.fromBackup, {}}));
    EXPECT_EQ(readFile(store.url), damaged) << "load changed the file";

    HistoryNotice recordNotice;
    store.record(entry(99, "2024-05-01", {"new.pdf"}), &recordNotice);
    EXPECT_TRUE(recordNotice.damaged);
    EXPECT_EQ(recordNotice.restoredFromBackup, c.fromBackup);
    EXPECT_THAT(recordNotice.keptAs.filename().string(), ::testing::StartsWith("registry.v1.json.damaged-"));
    // Comparing the whole map requires exactly one copy, under the name the notice gave, with the
    // damaged bytes untouched.
    EXPECT_EQ(damagedCopies(tmp.path()), (std::map<std::string, std::string>{
                                             {recordNotice.keptAs.filename().string(), damaged}}));
    // Record builds on what load could recover, not on an empty list. After a recovery from the
    // backup this is 99, 3, 2, 1; with the unknown mode it is 99, 3, 1.
    std::vector<std::uint32_t> expected{99};
    expected.insert(expected.end(), c.loaded.begin(), c.loaded.end());
    EXPECT_EQ(hashes(store.load()), expected);
    // The backup is refreshed along with the history, so the next damage would lose nothing, not
    // even the record just added.
    EXPECT_EQ(readFile(store.backupURL()), readFile(store.url));
  }
}

TEST(RegistryStore, DamagedCopiesAreNeverOverwritten) {
  TempFolder tmp;
  const RegistryStore store{tmp / "registry.v1.json"};
  std::set<fs::path> kept;
  // Three different contents, so that a copy overwritten by a later one would be missed below and
  // not hidden by equal bytes.
  for (const char* bytes : {"[{", "[{\"t", "nope"}) {
    writeFile(store.url, bytes);
    HistoryNotice notice;
    store.record(entry(1, "2024-05-01", {"a.pdf"}), &notice);
    // A set keeps equal paths once, so a name used twice would leave fewer than three elements.
    kept.insert(notice.keptAs);
  }
  // Within one second every copy gets the same time stamp and a number of its own.
  EXPECT_EQ(kept.size(), 3u);
  // The names depend on the time of the run, so only the contents are compared. A multiset would
  // also reveal one content kept twice.
  std::multiset<std::string> contents;
  for (const auto& [name, bytes] : damagedCopies(tmp.path())) contents.insert(bytes);
  EXPECT_EQ(contents, (std::multiset<std::string>{"[{", "[{\"t", "nope"}));

  // They hold records too: clear removes them with the history, and nothing else.
  writeFile(tmp / "registry.v1.json.damaged", "not one of them");
  writeFile(tmp / "notes.txt", "the user's");
  store.clear();
  EXPECT_TRUE(damagedCopies(tmp.path()).empty());
  EXPECT_FALSE(fs::exists(store.url));
  // This name lacks the dash that follows "damaged" in the names of kept copies. Clear must
  // therefore match the longer prefix, or it would delete files that are not its own.
  EXPECT_TRUE(fs::exists(tmp / "registry.v1.json.damaged"));
  EXPECT_TRUE(fs::exists(tmp / "notes.txt"));
}

TEST(RegistryStore, AMissingFileIsRecoveredFromTheBackupAndClearRemovesBoth) {
  TempFolder tmp;
  const RegistryStore store{tmp / "registry.v1.json"};
  store.record(entry(1, "2024-05-01", {"a.pdf"}));
  fs::remove(store.url);
  HistoryNotice notice;
  EXPECT_EQ(hashes(store.load(notice)), std::vector<std::uint32_t>{1});
  // A history that is gone is not a damaged one: nothing is reported as damaged or kept aside,
  // only that the records came from the backup.
  EXPECT_EQ(notice, (HistoryNotice{false, {}, true, {}}));

  store.record(entry(2, "2024-05-01", {"b.pdf"}));
  store.clear();
  EXPECT_FALSE(fs::exists(store.url));
  EXPECT_FALSE(fs::exists(store.backupURL()));
  // Since load falls back to the backup when the history is missing, a clear that left the backup
  // behind would undo itself at the next load.
  EXPECT_TRUE(store.load().empty()) << "a cleared history came back";
}

TEST(RegistryStore, ABackupThatCannotBeRefreshedIsSaid) {
  TempFolder tmp;
  const RegistryStore store{tmp / "registry.v1.json"};
  store.record(entry(1, "2024-05-01", {"a.pdf"}));
  const std::string before = readFile(store.backupURL());
  // A folder with something in it where the new copy would go.
  fs::remove(store.backupURL());
  // The folder is not empty, so neither a rename over it nor a plain remove can put a new backup
  // in its place.
  fs::create_directories(store.backupURL() / "inside");
  HistoryNotice notice;
  store.record(entry(2, "2024-05-01", {"b.pdf"}), &notice);
  // The history matters more than its backup: a failed refresh is reported in the notice and does
  // not make record throw or lose the new entry.
  EXPECT_EQ(hashes(store.load()), (std::vector<std::uint32_t>{2, 1})) << "the record is stored all the same";
  EXPECT_FALSE(notice.backupFailure.empty());
  EXPECT_TRUE(strayFiles(tmp.path()).empty()) << "no temporary file is left";

  fs::remove_all(store.backupURL());
  // The notice from the failed attempt is passed in again, so record must also reset what an
  // earlier call left in it.
  store.record(entry(3, "2024-05-01", {"c.pdf"}), &notice);
  EXPECT_TRUE(notice.backupFailure.empty());
  EXPECT_EQ(readFile(store.backupURL()), readFile(store.url));
  EXPECT_NE(readFile(store.backupURL()), before);
}

// A user who keeps the history elsewhere (an encrypted or a synchronised
// folder) links it into place: records go there, and a clear empties it.
TEST(RegistryStore, ALinkAtThePathIsFollowed) {
  TempFolder tmp;
  fs::create_directories(tmp / "vault");
  fs::create_directories(tmp / "data");
  fs::create_symlink("../vault/history.json", tmp / "data" / "registry.v1.json"); // relative, and dangling at first
  const RegistryStore store{tmp / "data" / "registry.v1.json"};
  // The link's target does not exist yet, so this first record has to create it through the link.
  // Replacing the link with a regular file would leave the records outside the folder the user
  // chose.
  store.record(entry(1, "2024-05-01", {"a.pdf"}));
  store.record(entry(2, "2024-05-01", {"b.pdf"}));
  EXPECT_TRUE(fs::is_symlink(store.url)) << "the link stays a link";
  // A second store opened directly on the target shows that the records really are there.
  EXPECT_EQ(hashes(RegistryStore{tmp / "vault" / "history.json"}.load()), (std::vector<std::uint32_t>{2, 1}));
  // The path is the link's folder joined with the link's text and is not normalised. Path equality
  // compares the elements as written, so the ".." has to appear here too.
  EXPECT_EQ(store.backupURL(), tmp / "data" / "../vault/history.json.backup");
  EXPECT_TRUE(fs::exists(tmp / "vault" / "history.json.backup"));
  // Temporary files belong beside the target. That also keeps the final rename within one folder,
  // and so within one file system.
  EXPECT_TRUE(strayFiles(tmp / "data").empty());
  EXPECT_EQ(hashes(store.load()), (std::vector<std::uint32_t>{2, 1}));

  store.clear();
  EXPECT_FALSE(fs::exists(tmp / "vault" / "history.json")) << "the records are gone, not only the link";
  EXPECT_FALSE(fs::exists(tmp / "vault" / "history.json.backup"));
  EXPECT_TRUE(fs::is_symlink(store.url));
  EXPECT_TRUE(store.load().empty());
}

// Opening a FIFO for reading normally blocks until someone opens it for writing. There is no
// writer here, so a store that opened it that way would hang the test instead of failing it.
TEST(RegistryStore, AFifoAtThePathIsReadWithoutWaiting) {
  TempFolder tmp;
  const RegistryStore store{tmp / "registry.v1.json"};
  ASSERT_EQ(::mkfifo(store.url.c_str(), 0600), 0);
  HistoryNotice notice;
  EXPECT_TRUE(store.load(notice).empty());
  EXPECT_TRUE(notice.damaged);
  store.record(entry(1, "2024-05-01", {"a.pdf"}), &notice);
  EXPECT_EQ(hashes(store.load()), std::vector<std::uint32_t>{1});
  // The thing set aside is still a FIFO, so it was moved by renaming it and not by copying its
  // contents.
  EXPECT_TRUE(fs::is_fifo(notice.keptAs));
}

// A writer that holds the lock and never lets go (a stopped process) must not
// make the others wait forever.
TEST(RegistryStore, AHeldLockTimesOut) {
  TempFolder tmp;
  // A short time-out keeps the test quick, as both operations below have to wait it out in full.
  const RegistryStore store{tmp / "registry.v1.json", std::chrono::milliseconds(200)};
  store.record(entry(1, "2024-05-01", {"a.pdf"}));
  const std::string before = readFile(store.url);
  // The lock file exists because of the record above, so no O_CREAT is needed. An flock lock
  // belongs to the open file and not to the process, which is why this descriptor keeps the store
  // out although both are in the same process.
  const int holder = ::open((tmp / "registry.v1.json.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);

  // Both operations that change the file must respect the lock. A clear that ignored it could
  // remove a history another writer is in the middle of updating.
  const std::pair<const char*, std::function<void()>> operations[] = {
      {"record", [&] { store.record(entry(2, "2024-05-01", {"b.pdf"})); }},
      {"clear", [&] { store.clear(); }},
  };
  for (const auto& [name, operation] : operations) {
    SCOPED_TRACE(name);
    try {
      operation();
      ADD_FAILURE() << "succeeded while the lock was held";
    } catch (const fs::filesystem_error& error) {
      EXPECT_EQ(error.code(), std::errc::timed_out) << error.what();
    }
    EXPECT_EQ(readFile(store.url), before);
  }
  ::close(holder);
  // Closing the only descriptor released the lock. The lock file itself stays, so what blocks a
  // writer is the lock and not the file's presence.
  store.record(entry(2, "2024-05-01", {"b.pdf"}));
  EXPECT_EQ(hashes(store.load()), (std::vector<std::uint32_t>{2, 1}));
}

TEST(RegistryStore, ClearFailsWithTheUnderlyingError) {
  TempFolder tmp;
  const RegistryStore store{tmp / "registry.v1.json"};
  // The folder has a file in it, so a clear that removed recursively would be noticed by the
  // missing content as well as by the absent error.
  fs::create_directories(store.url);
  writeFile(store.url / "inside", "x");
  try {
    store.clear();
    FAIL() << "clear removed a folder";
  } catch (const fs::filesystem_error& error) {
    EXPECT_EQ(error.code(), std::errc::is_a_directory) << error.what();
  }
  EXPECT_EQ(readFile(store.url / "inside"), "x");
}

struct FaultCase {
  const char* name;
  fs::path url;                                   ///< below the test folder
  // The entries are made in order, so a folder has to come before the files inside it.
  std::vector<std::pair<fs::path, std::string>> files; ///< made first; "" content with a trailing '/' makes a folder
  std::errc expected;
};

// Each path is blocked in a different place. Record must report the system's own error and leave
// the tree as it found it, without a new folder, lock file or temporary file.
TEST(RegistryStore, RecordFailsWithTheUnderlyingErrorAndChangesNothing) {
  const FaultCase cases[] = {
      {"the folder is a regular file", "Quorvenda/registry.v1.json", {{"Quorvenda", "not a folder"}},
       std::errc::not_a_directory},
      {"a parent of the folder is a regular file", "share/Quorvenda/registry.v1.json", {{"share", "not a folder"}},
       std::errc::not_a_directory},
      {"the file is a folder", "Quorvenda/registry.v1.json",
       {{"Quorvenda/registry.v1.json/", ""}, {"Quorvenda/registry.v1.json/kept", "x"}}, std::errc::is_a_directory},
  };
  for (const FaultCase& c : cases) {
    TempFolder tmp;
    for (const auto& [path, content] : c.files) {
      if (path.string().ends_with("/"))
        fs::create_directories(tmp / path);
      else
        writeFile(tmp / path, content);
    }
    // Taken once the obstacles are in place and before record runs, so any leftover makes the two
    // snapshots differ.
    const auto before = snapshot(tmp.path());
    const RegistryStore store{tmp / c.url};
    try {
      store.record(entry(1, "2024-05-01", {"a.pdf"}));
      ADD_FAILURE() << c.name << ": record succeeded";
    } catch (const fs::filesystem_error& error) {
      EXPECT_EQ(error.code(), c.expected) << c.name << ": " << error.what();
    }
    EXPECT_EQ(snapshot(tmp.path()), before) << c.name;
  }
}

TEST(RegistryStore, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  TempFolder tmp;
  const RegistryStore store{tmp / "registry.v1.json"};
  writeFile(store.url, Registry::encodeHistory(history(100)));
  const std::string old = readFile(store.url);
  // The limit set below is 4096 bytes. A shorter history would fit under it, and the write would
  // never fail.
  ASSERT_GT(old.size(), 4096u);

  // A file size limit makes write fail with EFBIG part way through the new file.
  const int status = inChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limit are both lowered, and an ordinary process cannot raise the hard one
    // again. That is why this runs in a child: the limit goes away with it and does not touch
    // later tests.
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    try {
      store.record(entry(1000, "2024-05-01", {"new.pdf"}));
    } catch (const fs::filesystem_error& error) {
      return error.code() == std::errc::file_too_large ? 0 : 3;
    }
    return 1;
  });
  EXPECT_EQ(status, 0) << "1: record succeeded, 2: no limit, 3: another error";
  // Comparing inside EXPECT_TRUE avoids printing two whole histories when the check fails.
  EXPECT_TRUE(readFile(store.url) == old) << "the old history changed";
  EXPECT_THAT(strayFiles(tmp.path()), ::testing::IsEmpty());
}

// A writer that is killed cannot tidy up, so the next record does it. The suffix "a1B2c3" has six
// characters and goes; "notours" has seven and stays, as does a file unrelated to the history.
TEST(RegistryStore, RecordRemovesTemporaryFilesOfDeadWriters) {
  TempFolder tmp;
  const RegistryStore store{tmp / "registry.v1.json"};
  writeFile(tmp / ".registry.v1.json.a1B2c3", "[{\"half");
  writeFile(tmp / ".registry.v1.json.notours", "x");
  writeFile(tmp / "notes.txt", "x");
  store.record(entry(1, "2024-05-01", {"a.pdf"}));
  std::vector<std::string> left = strayFiles(tmp.path());
  // Directory iteration has no fixed order, so the names are sorted before they are compared.
  std::sort(left.begin(), left.end());
  EXPECT_THAT(left, ElementsAre(".registry.v1.json.notours", "notes.txt"));
}

TEST(RegistryStore, AKilledRecordLeavesTheOldOrTheNewFile) {
  TempFolder tmp;
  const RegistryStore store{tmp / "registry.v1.json"};
  // About a megabyte, so that a kill often lands in the middle of the write.
  writeFile(store.url, Registry::encodeHistory(history(499, 1, 20)));
  // One undisturbed record is timed on this machine, so the kills below can be spread around its
  // real duration.
  const auto started = std::chrono::steady_clock::now();
  store.record(entry(5000, "2024-05-01", {"timing.pdf"}));
  const auto duration = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);

  std::mt19937 random(20240501);
  // Delays run from zero to a little over twice the measured time, so kills fall before, during
  // and after the write. If the record took 5000 microseconds, the range is 0 to 10200. The fixed
  // seed repeats the same sequence of draws.
  std::uniform_int_distribution<long> delay(0, 2 * duration.count() + 200);
  int kept = 0, replaced = 0;
  for (std::uint32_t round = 0; round < 60; ++round) {
    const std::string before = readFile(store.url);
    // Seven hashes take turns, so later rounds merge instead of adding: round 7 uses 6000 again
    // and joins file-7.pdf to file-0.pdf.
    const RegistryEntry added = entry(6000 + round % 7, "2024-05-01", {"file-" + std::to_string(round) + ".pdf"});
    // The new content is worked out before the child starts, from the same bytes it will read, so
    // the result can be compared exactly.
    const std::string after = Registry::encodeHistory(Registry::adding(added, Registry::decodeHistory(before)));

    const pid_t pid = ::fork();
    if (pid == 0) {
      try {
        store.record(added);
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(0);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Being killed is fine, and so is finishing with 0 before the signal arrives. Only a nonzero
    // exit means that record itself threw.
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "record failed in round " << round;

    const std::string now = readFile(store.url);
    // Both outcomes are right, depending on when the kill came. Anything else would be a
    // half-written file.
    if (now == before)
      ++kept;
    else if (now == after)
      ++replaced;
    else
      FAIL() << "round " << round << ": a file of " << now.size() << " bytes is neither the old nor the new one";
  }
  ::testing::Test::RecordProperty("kept", kept);
  ::testing::Test::RecordProperty("replaced", replaced);

  // A kill may have left a temporary file and a lock. The kernel drops a dead process's lock, so
  // this record gets through, and it must remove the leftovers.
  store.record(entry(7000, "2024-05-01", {"last.pdf"}));
  EXPECT_THAT(strayFiles(tmp.path()), ::testing::IsEmpty());
  EXPECT_EQ(store.load().size(), 500u);
}

// Writers start together on one file; without the lock most updates would be lost.
struct ConcurrencyCase {
  const char* name;
  // Threads are tested as well as processes, since a lock owned by the process as a whole would
  // not keep its threads apart.
  bool processes;
  bool sameRecord; ///< all writers add files to one record instead of records of their own
};

TEST(RegistryStore, ConcurrentRecordsLoseNothing) {
  constexpr int writers = 6;
  constexpr int recordsEach = 25;
  const ConcurrencyCase cases[] = {
      {"processes, own records", true, false},
      {"processes, one merged record", true, true},
      {"threads, own records", false, false},
      {"threads, one merged record", false, true},
  };
  for (const ConcurrencyCase& c : cases) {
    TempFolder tmp;
    // Lost updates are the question here, not the lock's time-out: six writers of 25
    // records each may wait longer than the default on a loaded machine or under ASan.
    const RegistryStore store{tmp / "registry.v1.json", std::chrono::minutes(2)};
    // A larger file makes each read-merge-write slower and the race wider.
    writeFile(store.url, Registry::encodeHistory(history(200, 100000, 5)));

    // Without sameRecord the hashes run from 1 to 150: writer 5 with i 24 gives 1 + 5 * 25 + 24.
    // That stays below 100000, where the prepared history begins, so the two groups cannot merge.
    const auto added = [&](int writer, int i) {
      const std::string file = "w" + std::to_string(writer) + "-" + std::to_string(i) + ".pdf";
      return c.sameRecord ? entry(1, "2024-05-01", {file})
                          : entry(static_cast<std::uint32_t>(1 + writer * recordsEach + i), "2024-05-01", {file});
    };
    const auto write = [&](int writer) {
      for (int i = 0; i < recordsEach; ++i) store.record(added(writer, i));
    };

    if (c.processes) {
      // The pipe is a starting gate. Nothing is ever written to it; the children wait in read
      // until the last write end is closed.
      int gate[2];
      ASSERT_EQ(::pipe(gate), 0);
      std::vector<pid_t> children;
      for (int w = 0; w < writers; ++w) {
        const pid_t pid = ::fork();
        if (pid == 0) {
          ::close(gate[1]);
          char byte;
          // End of file makes read return 0, which is the signal to start. The child closed its
          // own copy of the write end first, because otherwise the pipe would stay open and the
          // read would wait forever.
          if (::read(gate[0], &byte, 1) != 0) ::_exit(2);
          try {
            write(w);
          } catch (...) {
            ::_exit(1);
          }
          ::_exit(0);
        }
        children.push_back(pid);
      }
      ::close(gate[0]);
      ::close(gate[1]); // every child starts now
      for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
      }
    } else {
      std::atomic<bool> go{false};
      std::vector<std::thread> threads;
      // Each thread gets its own copy of w, as the loop changes the variable while earlier threads
      // are running. They spin until go is set, so that they begin together.
      for (int w = 0; w < writers; ++w)
        threads.emplace_back([&, w] {
          while (!go) std::this_thread::yield();
          write(w);
        });
      go = true;
      for (std::thread& t : threads) t.join();
    }

    const std::vector<RegistryEntry> stored = store.load();
    std::set<std::string> expectedFiles, storedFiles;
    for (int w = 0; w < writers; ++w)
      for (int i = 0; i < recordsEach; ++i) expectedFiles.insert(added(w, i).files.front());
    // Keeps the writers' files and leaves out those of the prepared history.
    for (const RegistryEntry& e : stored)
      if (e.textHash28 < 100000) storedFiles.insert(e.files.begin(), e.files.end());
    EXPECT_EQ(storedFiles, expectedFiles) << c.name;
    // One merged record makes 200 + 1 = 201. Separate ones make 200 + 6 * 25 = 350, still under
    // the cap of 500, so a missing record can only be a lost update.
    EXPECT_EQ(stored.size(), c.sameRecord ? 201u : 200u + writers * recordsEach) << c.name;
    EXPECT_THAT(strayFiles(tmp.path()), ::testing::IsEmpty()) << c.name;
  }
}

// Sets or unsets environment variables for one scope.
class Environment {
public:
  void set(const char* name, const std::optional<std::string>& value) {
    // Only the first set of a name saves its value. Saving again on a second call would replace
    // the original with one the test had set.
    if (!saved_.contains(name)) {
      const char* old = std::getenv(name);
      // An unset variable is saved as nullopt and not as an empty string, because the two are
      // different states to restore.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

private:
  std::map<std::string, std::optional<std::string>> saved_;
};

struct DefaultURLCase {
  const char* name;
  std::optional<std::string> dataHome, home;
  std::string expected; ///< "<passwd>" stands for the user database's home folder
};

TEST(RegistryStore, DefaultURL) {
  const passwd* user = ::getpwuid(::getuid());
  ASSERT_NE(user, nullptr);
  // Copied into a string because getpwuid returns storage that a later call may overwrite, and the
  // code under test may look the user up as well.
  const std::string passwdHome = user->pw_dir;
  // An empty variable counts as an unset one, and a relative XDG_DATA_HOME is passed over, since
  // it would make the location depend on the working directory. Without a usable HOME the user
  // database supplies the folder.
  const DefaultURLCase cases[] = {
      {"XDG_DATA_HOME set", "/data/alice", "/home/alice", "/data/alice/Quorvenda/registry.v1.json"},
      {"XDG_DATA_HOME empty", "", "/home/alice", "/home/alice/.local/share/Quorvenda/registry.v1.json"},
      {"XDG_DATA_HOME unset", std::nullopt, "/home/alice", "/home/alice/.local/share/Quorvenda/registry.v1.json"},
      {"XDG_DATA_HOME relative is ignored", "data", "/home/alice",
       "/home/alice/.local/share/Quorvenda/registry.v1.json"},
      {"HOME unset", std::nullopt, std::nullopt, "<passwd>/.local/share/Quorvenda/registry.v1.json"},
      {"HOME empty", std::nullopt, "", "<passwd>/.local/share/Quorvenda/registry.v1.json"},
  };
  for (const DefaultURLCase& c : cases) {
    // Made anew for each case, so its destructor puts both variables back before the next case
    // begins.
    Environment environment;
    environment.set("XDG_DATA_HOME", c.dataHome);
    environment.set("HOME", c.home);
    std::string expected = c.expected;
    // The marker "<passwd>" is eight characters long, so substr(8) leaves the part from "/.local"
    // on.
    if (expected.starts_with("<passwd>")) expected = passwdHome + expected.substr(8);
    EXPECT_EQ(RegistryStore::defaultURL(), fs::path(expected)) << c.name;
  }
}

} // namespace
} // namespace quorvenda
