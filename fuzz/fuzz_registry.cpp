// SPDX-License-Identifier: AGPL-3.0-or-later
// The history file: any bytes decode to some records without throwing, the
// records survive a write and a read unchanged, and the store's load of the
// same bytes from disk gives the same records (cut to the maximum).
#include "quorvenda/registry/Registry.h"
#include "quorvenda/registry/RegistryStore.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

using namespace quorvenda;

namespace {

const std::filesystem::path& historyFile() {
  static const std::filesystem::path path = [] {
    std::string folder = (std::filesystem::temp_directory_path() / "quorvenda-fuzz-XXXXXX").string();
    if (!::mkdtemp(folder.data())) std::abort();
    return std::filesystem::path(folder) / "registry.v1.json";
  }();
  return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view json(reinterpret_cast<const char*>(data), size);
  const std::vector<RegistryEntry> entries = Registry::decodeHistory(json);
  for (const RegistryEntry& entry : entries) {
    if (Registry::sanitized(entry) != entry) __builtin_trap(); // read texts are valid UTF-8
    const std::optional<RegistryEntry> again = Registry::decodeEntry(Registry::encodeEntry(entry));
    if (again != entry) __builtin_trap();
  }
  if (Registry::decodeHistory(Registry::encodeHistory(entries)) != entries) __builtin_trap();

  {
    std::ofstream out(historyFile(), std::ios::binary | std::ios::trunc);
    out.write(json.data(), std::streamsize(json.size()));
  }
  std::vector<RegistryEntry> loaded = RegistryStore{historyFile()}.load();
  std::vector<RegistryEntry> expected = entries;
  if (expected.size() > Registry::maxEntries) expected.resize(Registry::maxEntries);
  if (loaded != expected) __builtin_trap();
  return 0;
}
