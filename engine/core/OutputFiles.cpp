// SPDX-License-Identifier: AGPL-3.0-or-later
#include "core/OutputFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>
#include <utility>

namespace quorvenda::OutputFiles {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(int error, const fs::path& path) {
  throw std::system_error(error, std::generic_category(), path.string());
}

class FileDescriptor {
public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  /// close() reports delayed write errors (NFS, quotas): it must be checked.
  int close() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

private:
  int fd_;
};

FileDescriptor openFolder(const fs::path& folder) {
  const fs::path path = folder.empty() ? fs::path(".") : folder;
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) fail(errno, folder);
  return FileDescriptor(fd);
}

// Some file systems cannot flush a folder or a file (EINVAL); that is no failure of ours.
bool flushed(int fd) { return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS; }

void writeAll(int fd, std::span<const std::uint8_t> bytes, const fs::path& shown) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno, shown);
    }
    if (n == 0) fail(EIO, shown);
    written += static_cast<std::size_t>(n);
  }
}

std::string hiddenName() {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  char name[40];
  std::snprintf(name, sizeof name, ".quorvenda-%016llx.tmp", static_cast<unsigned long long>(random()));
  return name;
}

// The data before it has a name: an unnamed file when the kernel and the file
// system offer one (nothing to clean up after a crash), else a hidden file.
struct Temporary {
  FileDescriptor fd;
  std::string hidden; ///< empty for an unnamed file
  int folder = -1;

  Temporary(int folderFd, const fs::path& folderPath, bool allowUnnamed) : folder(folderFd) {
    // Linking an unnamed file needs /proc (or a capability we should not rely on).
    if (allowUnnamed && ::access("/proc/self/fd", X_OK) == 0) {
      const int unnamed = ::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
      if (unnamed >= 0) {
        fd = FileDescriptor(unnamed);
        return;
      }
      // Older kernels and some file systems: fall back to a hidden name.
      if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) fail(errno, folderPath);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = hiddenName();
      const int named = ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (named >= 0) {
        fd = FileDescriptor(named);
        hidden = std::move(name);
        return;
      }
      if (errno != EEXIST) fail(errno, folderPath);
    }
    fail(EEXIST, folderPath / ".quorvenda-*.tmp");
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;
  ~Temporary() {
    if (!hidden.empty()) ::unlinkat(folder, hidden.c_str(), 0);
  }

  /// Gives the file the name, never replacing one; false with errno when it cannot.
  bool linkTo(const std::string& name) {
    if (hidden.empty()) {
      const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
      return ::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    }
    if (::renameat2(folder, hidden.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0) {
      hidden.clear();
      return true;
    }
    // File systems without the no-replace rename still refuse a link onto an existing name.
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (::linkat(folder, hidden.c_str(), folder, name.c_str(), 0) != 0) return false;
    ::unlinkat(folder, hidden.c_str(), 0);
    hidden.clear();
    return true;
  }
};

} // namespace

fs::path writeNew(const fs::path& folder, const OutputNaming::NameParts& name, std::span<const std::uint8_t> bytes,
                  Staging staging) {
  if (name.head.empty() && name.tail.empty()) fail(EINVAL, folder);
  const FileDescriptor dir = openFolder(folder);
  errno = 0;
  const long max = ::fpathconf(dir.get(), _PC_NAME_MAX);
  std::size_t maxBytes = max > 0 ? static_cast<std::size_t>(max) : 255;

  Temporary temp(dir.get(), folder, staging == Staging::unnamedWhenPossible);
  // No name is taken yet: a failure here is the folder's (a full disk names no file).
  writeAll(temp.fd.get(), bytes, folder);
  if (!flushed(temp.fd.get())) fail(errno, folder);

  for (unsigned n = 1; n <= OutputNaming::maxCandidates; ++n) {
    const auto fileName = OutputNaming::candidate(name, n, maxBytes);
    if (!fileName) fail(ENAMETOOLONG, folder / name.fileName());
    if (temp.linkTo(*fileName)) {
      const int closed = temp.fd.close();
      const int error = errno;
      if (closed != 0) {
        // The name is ours and the data may be incomplete: take it back.
        ::unlinkat(dir.get(), fileName->c_str(), 0);
        fail(error, folder / *fileName);
      }
      // The file is whole under its name; a folder that cannot be flushed changes nothing for it.
      flushed(dir.get());
      return folder / *fileName;
    }
    if (errno == EEXIST) continue;
    // The file system's limit is lower than it said: try this number again, shorter.
    if (errno == ENAMETOOLONG && fileName->size() > 1) {
      maxBytes = fileName->size() - 1;
      --n;
      continue;
    }
    fail(errno, folder / *fileName);
  }
  fail(EEXIST, folder / name.fileName());
}

void replace(const fs::path& file, std::span<const std::uint8_t> bytes) {
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  const std::string name = file.filename().string();
  if (name.empty() || name == "." || name == "..") fail(EISDIR, file);
  const FileDescriptor dir = openFolder(folder);
  Temporary temp(dir.get(), folder, false);
  writeAll(temp.fd.get(), bytes, file);
  if (!flushed(temp.fd.get())) fail(errno, file);
  if (temp.fd.close() != 0) fail(errno, file);
  if (::renameat(dir.get(), temp.hidden.c_str(), dir.get(), name.c_str()) != 0) fail(errno, file);
  temp.hidden.clear();
  flushed(dir.get());
}

} // namespace quorvenda::OutputFiles
