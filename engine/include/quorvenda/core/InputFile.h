// SPDX-License-Identifier: AGPL-3.0-or-later
// InputFile: the bytes of a document named by a path, read so that nothing
// named like a document can make the reader wait or fill memory.
//
// The file is opened non-blocking and checked with fstat before any read: a
// FIFO, socket or device (a FIFO named f.jpg would block open() until a writer
// came) is refused as notRegular, without ever waiting on it. At most
// maxBytes + 1 bytes are read, so a file that grows while it is read is refused
// too rather than held whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace quorvenda::InputFile {

enum class Refusal {
  missing,    ///< nothing at the path (or a parent is no folder)
  folder,     ///< a folder
  notRegular, ///< a FIFO, socket or device
  tooLarge,   ///< more than maxBytes
  unreadable, ///< open or read failed otherwise (errorNumber says why)
};

struct Contents {
  std::vector<std::uint8_t> bytes;
  std::optional<Refusal> refusal;
  int errorNumber = 0; ///< errno of the failing call, for unreadable
};

/// The whole regular file at path, or why it was refused.
Contents read(const std::filesystem::path& path, std::int64_t maxBytes);

} // namespace quorvenda::InputFile
