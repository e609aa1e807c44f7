// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/registry/RegistryStore.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvenda {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* what, const fs::path& path, int error) {
  throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

class Descriptor {
public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  /// Closes now; false with errno set when the close reports a failure.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

private:
  int fd_;
};

fs::path folderOf(const fs::path& file) {
  fs::path folder = file.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

fs::path lockPath(const fs::path& file) {
  fs::path lock = file;
  lock += ".lock";
  return lock;
}

// Temporary files are ".<name>.XXXXXX" beside the file.
std::string temporaryPrefix(const fs::path& file) { return "." + file.filename().string() + "."; }
constexpr std::size_t temporarySuffixLength = 6;

// Serialises writers of one file, across threads and processes: every open of the
// lock file is its own open file description, so flock excludes each from the others.
// A writer that holds it too long (a stopped process) is waited for only so long.
class WriterLock {
public:
  WriterLock(const fs::path& path, std::chrono::milliseconds timeout)
      : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600)) {
    if (fd_.get() < 0) fail("cannot open the history lock", path, errno);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) fail("cannot lock the history", path, errno);
      if (std::chrono::steady_clock::now() >= deadline)
        fail("the history is locked by another program", path, ETIMEDOUT);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

private:
  Descriptor fd_; // closing releases the lock
};

// Writers hold the lock while a temporary file exists, so one found under the lock
// was left by a writer that died before renaming it.
void removeLeftovers(const fs::path& folder, const fs::path& file) {
  const std::string prefix = temporaryPrefix(file);
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() == prefix.size() + temporarySuffixLength && name.starts_with(prefix))
      ::unlink(it->path().c_str());
  }
}

void writeAll(int fd, std::string_view bytes, const fs::path& path) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      fail("cannot write the history", path, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void syncFolder(const fs::path& folder) {
  Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) fail("cannot open the history folder", folder, errno);
  // EINVAL: the file system cannot flush folders; the rename is as durable as it gets.
  if (::fsync(fd.get()) != 0 && errno != EINVAL) fail("cannot flush the history folder", folder, errno);
}

void writeAtomically(const fs::path& file, std::string_view bytes) {
  const fs::path folder = folderOf(file);
  std::string temporary = (folder / temporaryPrefix(file)).string() + std::string(temporarySuffixLength, 'X');
  Descriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (fd.get() < 0) fail("cannot create a temporary history file", folder, errno);

  struct Remover {
    const std::string& path;
    bool armed = true;
    ~Remover() {
      if (armed) ::unlink(path.c_str());
    }
  } remover{temporary};

  writeAll(fd.get(), bytes, temporary);
  if (::fsync(fd.get()) != 0) fail("cannot flush the history", temporary, errno);
  if (!fd.close()) fail("cannot write the history", temporary, errno);
  if (::rename(temporary.c_str(), file.c_str()) != 0) fail("cannot replace the history", file, errno);
  remover.armed = false;
  syncFolder(folder);
}

enum class FileState { missing, damaged, readable };

struct HistoryRead {
  FileState state = FileState::missing;
  std::vector<RegistryEntry> entries;
  bool partlyUnreadable = false; ///< readable, but some of its records are not
};

// Non-blocking open, then fstat: a FIFO or device at the path is refused before
// anything could wait on it. Anything present that is no readable history
// (unreadable, not a regular file, not a JSON array) counts as damaged.
HistoryRead readHistory(const fs::path& path) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return {errno == ENOENT || errno == ENOTDIR ? FileState::missing : FileState::damaged, {}};
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return {FileState::damaged, {}};
  // A folder is nothing to keep aside: writing over it fails with its own error.
  if (S_ISDIR(info.st_mode)) return {FileState::missing, {}};
  if (!S_ISREG(info.st_mode)) return {FileState::damaged, {}};
  try {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
      const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
      if (count == 0) break;
      if (count < 0) {
        if (errno == EINTR) continue;
        return {FileState::damaged, {}};
      }
      bytes.append(buffer, static_cast<std::size_t>(count));
    }
    std::size_t unreadable = 0;
    std::optional<std::vector<RegistryEntry>> entries = Registry::parseHistory(bytes, &unreadable);
    if (!entries) return {FileState::damaged, {}};
    if (entries->size() > Registry::maxEntries) entries->resize(Registry::maxEntries);
    return {FileState::readable, std::move(*entries), unreadable > 0};
  } catch (const std::exception&) {
    return {FileState::damaged, {}}; // out of memory on an enormous file
  }
}

fs::path withSuffix(const fs::path& file, const std::string& suffix) {
  fs::path out = file;
  out += suffix;
  return out;
}

// Moves a damaged file to "<name>.damaged-YYYYMMDD-HHMMSS" (UTC), with "-2",
// "-3"... when that name is taken; an existing file is never replaced.
fs::path moveAside(const fs::path& file) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  const fs::path base = withSuffix(file, std::string(".damaged-") + stamp);
  for (int n = 1; n <= 1000; ++n) {
    const fs::path target = n == 1 ? base : withSuffix(base, "-" + std::to_string(n));
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return target;
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) fail("cannot keep the damaged history", file, errno);
    // A file system without RENAME_NOREPLACE: link (which never replaces), then unlink.
    if (::link(file.c_str(), target.c_str()) != 0) {
      if (errno == EEXIST) continue;
      fail("cannot keep the damaged history", file, errno);
    }
    if (::unlink(file.c_str()) != 0) fail("cannot keep the damaged history", file, errno);
    return target;
  }
  fail("cannot keep the damaged history", file, EEXIST);
}

std::vector<RegistryEntry> loadInto(const fs::path& file, const fs::path& backup, HistoryNotice& notice) {
  notice = {};
  HistoryRead main = readHistory(file);
  if (main.state == FileState::readable) {
    // Records it cannot read would be gone from the next file written: the
    // whole file is kept aside first, as a damaged one is.
    if (main.partlyUnreadable) {
      notice.damaged = true;
      notice.keptAs = file;
    }
    return std::move(main.entries);
  }
  if (main.state == FileState::damaged) {
    notice.damaged = true;
    notice.keptAs = file;
  }
  HistoryRead copy = readHistory(backup);
  if (copy.state != FileState::readable) return {};
  notice.restoredFromBackup = true;
  return std::move(copy.entries);
}

fs::path homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
  passwd entry{};
  passwd* found = nullptr;
  while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  if (found && found->pw_dir && *found->pw_dir) return found->pw_dir;
  return {};
}

// The file a link at the history's place stands for, followed to its end:
// the user keeps the history there (an encrypted or a synchronised folder),
// so records are written there, not into a plain file put in the link's
// place, and a clear removes what it holds, not the link to it.
fs::path followLinks(const fs::path& path) {
  fs::path current = path;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(current, ec))) return current;
    const fs::path target = fs::read_symlink(current, ec);
    if (ec) return current;
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  return current; // a loop: reading and writing then fail with the system's error
}

fs::path backupOf(const fs::path& history) { return withSuffix(history, ".backup"); }

} // namespace

fs::path RegistryStore::backupURL() const { return backupOf(followLinks(url)); }

std::vector<RegistryEntry> RegistryStore::load() const {
  HistoryNotice notice;
  return load(notice);
}

std::vector<RegistryEntry> RegistryStore::load(HistoryNotice& notice) const {
  const fs::path history = followLinks(url);
  return loadInto(history, backupOf(history), notice);
}

void RegistryStore::record(const RegistryEntry& entry, HistoryNotice* notice) const {
  const fs::path history = followLinks(url);
  const fs::path folder = folderOf(history);
  fs::create_directories(folder);
  WriterLock lock(lockPath(history), lockTimeout);
  const fs::path backup = backupOf(history);
  removeLeftovers(folder, history);
  removeLeftovers(folder, backup);
  HistoryNotice found;
  const std::vector<RegistryEntry> loaded = loadInto(history, backup, found);
  // Replacing a file that does not parse would destroy the only copy of whatever it holds.
  if (found.damaged) found.keptAs = moveAside(history);
  const std::string bytes = Registry::encodeHistory(Registry::adding(Registry::sanitized(entry), loaded));
  if (notice) *notice = found;
  writeAtomically(history, bytes);
  // The record is stored once the file is in place; a backup that cannot be
  // refreshed now keeps its older copy, is refreshed by the next record, and
  // is said: until then it would restore a history without this record.
  try {
    writeAtomically(backup, bytes);
  } catch (const fs::filesystem_error& e) {
    if (notice) notice->backupFailure = e.code().message();
  }
}

void RegistryStore::clear() const {
  const fs::path history = followLinks(url);
  const fs::path backup = backupOf(history);
  // The copies of damaged files kept aside hold records too: a cleared
  // history keeps none of them.
  std::vector<fs::path> keptAside;
  std::error_code ec;
  const std::string prefix = history.filename().string() + ".damaged-";
  for (fs::directory_iterator it(folderOf(history), ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().starts_with(prefix)) keptAside.push_back(it->path());
  bool any = !keptAside.empty();
  for (const fs::path& file : {history, backup}) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) == 0) any = true;
    else if (errno != ENOENT && errno != ENOTDIR) fail("cannot remove the history", file, errno);
  }
  if (!any) return;
  WriterLock lock(lockPath(history), lockTimeout);
  // The backup first: a clear cut short must not leave a copy that load recovers.
  std::vector<fs::path> files{backup};
  files.insert(files.end(), keptAside.begin(), keptAside.end());
  files.push_back(history);
  for (const fs::path& file : files)
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) fail("cannot remove the history", file, errno);
}

fs::path RegistryStore::defaultURL() {
  fs::path dataHome;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
    dataHome = xdg;
  else
    dataHome = homeFolder() / ".local" / "share";
  return dataHome / "Quorvenda" / "registry.v1.json";
}

} // namespace quorvenda
