// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/core/InputFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvenda::InputFile {

namespace {

// Closes the file on every way out of read(), so the early refusals need no cleanup of their own.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

Contents refused(Refusal refusal, int error = 0) { return {{}, refusal, error}; }

} // namespace

Contents read(const std::filesystem::path& path, std::int64_t maxBytes) {
  // O_NONBLOCK keeps open() from waiting on a FIFO that has no writer; the type check below then
  // refuses it.
  const Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
  if (file.fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return refused(Refusal::missing);
    // A socket, or a device without its driver: no document either way.
    if (errno == ENXIO || errno == ENODEV) return refused(Refusal::notRegular);
    return refused(Refusal::unreadable, errno);
  }
  // Asks the open descriptor, not the path, so type and size belong to the file being read even if
  // the path is replaced meanwhile.
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return refused(Refusal::unreadable, errno);
  if (S_ISDIR(info.st_mode)) return refused(Refusal::folder);
  if (!S_ISREG(info.st_mode)) return refused(Refusal::notRegular);
  if (info.st_size > maxBytes) return refused(Refusal::tooLarge);

  Contents contents;
  try {
    // The spare byte leaves room for the read that reports the end: a 10-byte file gets 11, fills
    // 10, then reads 0.
    contents.bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
  } catch (const std::bad_alloc&) {
    return refused(Refusal::unreadable, ENOMEM);
  }
  std::size_t filled = 0;
  for (;;) {
    if (filled == contents.bytes.size()) {
      // Grown since fstat: read on only up to the limit.
      if (std::int64_t(filled) > maxBytes) return refused(Refusal::tooLarge);
      // One byte past the limit is enough to prove excess: with maxBytes 100, a full 11-byte
      // buffer grows to min(4118, 101) = 101.
      contents.bytes.resize(std::min<std::size_t>(filled * 2 + 4096, std::size_t(maxBytes) + 1));
    }
    const ssize_t count = ::read(file.fd, contents.bytes.data() + filled, contents.bytes.size() - filled);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      return refused(Refusal::unreadable, errno);
    }
    filled += static_cast<std::size_t>(count);
  }
  if (std::int64_t(filled) > maxBytes) return refused(Refusal::tooLarge);
  // Drops the unfilled tail; an empty file yields no bytes.
  contents.bytes.resize(filled);
  return contents;
}

} // namespace quorvenda::InputFile
