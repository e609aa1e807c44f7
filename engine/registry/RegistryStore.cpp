// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/registry/RegistryStore.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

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
class WriterLock {
public:
  explicit WriterLock(const fs::path& path)
      : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_.get() < 0) fail("cannot open the history lock", path, errno);
    while (::flock(fd_.get(), LOCK_EX) != 0)
      if (errno != EINTR) fail("cannot lock the history", path, errno);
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

std::string readRegularFile(const fs::path& path) {
  // Non-blocking so that a FIFO at the path cannot hang the reader.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat info {};
  if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
    if (count == 0) return bytes;
    if (count < 0) {
      if (errno == EINTR) continue;
      return {};
    }
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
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

} // namespace

std::vector<RegistryEntry> RegistryStore::load() const {
  try {
    std::vector<RegistryEntry> entries = Registry::decodeHistory(readRegularFile(url));
    if (entries.size() > Registry::maxEntries) entries.resize(Registry::maxEntries);
    return entries;
  } catch (const std::exception&) {
    return {}; // out of memory on an enormous file
  }
}

void RegistryStore::record(const RegistryEntry& entry) const {
  const fs::path folder = folderOf(url);
  fs::create_directories(folder);
  WriterLock lock(lockPath(url));
  removeLeftovers(folder, url);
  const std::vector<RegistryEntry> entries = Registry::adding(Registry::sanitized(entry), load());
  writeAtomically(url, Registry::encodeHistory(entries));
}

void RegistryStore::clear() const {
  struct stat info {};
  if (::lstat(url.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return;
    fail("cannot remove the history", url, errno);
  }
  WriterLock lock(lockPath(url));
  if (::unlink(url.c_str()) != 0 && errno != ENOENT) fail("cannot remove the history", url, errno);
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
