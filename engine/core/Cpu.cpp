// SPDX-License-Identifier: AGPL-3.0-or-later
#include "core/Cpu.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace quorvenda::Cpu {

namespace {

// Accepts the text only if all of it is a number: "100000x", an empty string, a leading space or a
// value too large for long long give nothing.
std::optional<long long> wholeNumber(std::string_view text) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

#if defined(__linux__)
// A file that cannot be opened yields an empty string, which coresOfQuota reads as no limit. A
// group without a cpu.max is thus simply skipped.
std::string firstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// The smallest grant of this process's cgroup (v2) and of those above it.
std::optional<int> cgroupCores() {
  std::ifstream in("/proc/self/cgroup");
  std::string line, group;
  while (std::getline(in, line))
    if (line.rfind("0::", 0) == 0) group = line.substr(3);
  if (group.empty() || group.front() != '/') return std::nullopt;
  // The root group has no limit of its own.
  std::optional<int> least;
  // Walks from the group to its ancestors, since a limit on a parent binds its children as well.
  // "/a/b" becomes "/a", then "/", where the loop stops; keeping at least one character preserves
  // that last slash.
  while (group.size() > 1) {
    if (const std::optional<int> granted = coresOfQuota(firstLine("/sys/fs/cgroup" + group + "/cpu.max")))
      least = std::min(least.value_or(*granted), *granted);
    group.erase(std::max<std::size_t>(group.rfind('/'), 1));
  }
  return least;
}
#endif

// Starts from the hardware's count, replaces it with the affinity mask's when that can be read,
// then lowers it to the cgroup grant. hardware_concurrency may return 0 when it does not know,
// hence the floor of 1.
int countCores() {
  int count = static_cast<int>(std::thread::hardware_concurrency());
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) count = CPU_COUNT(&set);
  if (const std::optional<int> granted = cgroupCores()) count = std::min(count, *granted);
#endif
  return std::max(count, 1);
}

} // namespace

std::optional<int> coresOfQuota(std::string_view cpuMax) {
  while (!cpuMax.empty() && (cpuMax.back() == '\n' || cpuMax.back() == ' ')) cpuMax.remove_suffix(1);
  const std::size_t space = cpuMax.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const std::optional<long long> period = wholeNumber(cpuMax.substr(space + 1));
  if (!period || *period <= 0) return std::nullopt;
  const std::string_view quotaText = cpuMax.substr(0, space);
  if (quotaText == "max") return std::nullopt;
  const std::optional<long long> quota = wholeNumber(quotaText);
  if (!quota || *quota <= 0) return std::nullopt;
  // Rounds up without adding to the quota, which could overflow: "150000 100000" gives 1 + 1 = 2
  // cores, "200000 100000" gives 2 + 0 = 2.
  const long long granted = *quota / *period + (*quota % *period != 0);
  // The upper bound of 65536 keeps the conversion to int in range for absurdly large quotas.
  return static_cast<int>(std::clamp<long long>(granted, 1, 1 << 16));
}

// The static is initialised once, even when several threads call first. A later change of affinity
// or quota goes unnoticed.
int cores() {
  static const int count = countCores();
  return count;
}

} // namespace quorvenda::Cpu
