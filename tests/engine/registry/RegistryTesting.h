// SPDX-License-Identifier: AGPL-3.0-or-later
// Small builders shared by the history tests.
#pragma once

#include "quorvenda/registry/Registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace quorvenda::testing {

// Takes its arguments in another order than the RegistryEntry constructor: text and mode come last
// so that they can be left out. The day and the text are both strings, so swapping them still
// compiles.
inline RegistryEntry entry(std::uint32_t hash, std::string issuedOn, std::vector<std::string> files,
                           std::string text = "Location", ProtectionMode mode = ProtectionMode::legible) {
  return RegistryEntry(hash, std::move(text), std::move(issuedOn), mode, std::move(files));
}

// Keeps order and duplicates, so one comparison with a plain list checks which records are there
// and how they are sorted.
inline std::vector<std::uint32_t> hashes(const std::vector<RegistryEntry>& entries) {
  std::vector<std::uint32_t> out;
  for (const RegistryEntry& e : entries) out.push_back(e.textHash28);
  return out;
}

/// n records with hashes first, first+1, ... on one day, each with `filesEach` long names.
inline std::vector<RegistryEntry> history(std::size_t n, std::uint32_t first = 1, std::size_t filesEach = 1) {
  // Texts and file names count from 0 whatever `first` is: history(2, 5) gives hashes 5 and 6 with
  // "Text 0" and "Text 1". Two histories with separate hash ranges therefore still share names and
  // texts.
  std::vector<RegistryEntry> out;
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<std::string> files;
    for (std::size_t f = 0; f < filesEach; ++f)
      files.push_back("statement-" + std::to_string(i) + "-" + std::to_string(f) + "-quorvenda-marked.pdf");
    out.push_back(entry(first + static_cast<std::uint32_t>(i), "2024-03-10", std::move(files),
                        "Text " + std::to_string(i)));
  }
  return out;
}

// A file that cannot be opened reads as an empty string, just like an empty file; a test that
// cares about the difference must check existence itself.
inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // ASSERT_TRUE returns from the enclosing function, which must therefore be void. It ends only
  // this helper: the calling test goes on after a failed write.
  ASSERT_TRUE(out.good()) << path;
}

/// A fresh folder, removed with everything in it at the end of the test.
class TempFolder {
public:
  TempFolder() {
    // The process id keeps parallel test processes apart, the counter keeps folders within one
    // process apart.
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("quorvenda-registry-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Process ids are reused, so a run that ended without cleaning up may have left a folder of
    // this name.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  // A copy would delete the same folder a second time, while the other object may still be using
  // it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    // The error_code overload reports failure without throwing a filesystem error, which would end
    // the whole run if it left a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& child) const { return path_ / child; }

private:
  std::filesystem::path path_;
};

/// Every file (with its bytes) and folder below root, lock files left out.
inline std::map<std::string, std::string> snapshot(const std::filesystem::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = std::filesystem::relative(item.path(), root).string();
    if (name.ends_with(".lock")) continue;
    // Folders get a marker in place of bytes, so an empty folder that appears or vanishes also
    // changes the snapshot. Keys are relative to root, which lets snapshots of different roots be
    // compared.
    out[name] = item.is_directory() ? std::string("<folder>") : readFile(item.path());
  }
  return out;
}

} // namespace quorvenda::testing
