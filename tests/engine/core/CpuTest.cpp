// SPDX-License-Identifier: AGPL-3.0-or-later
#include "core/Cpu.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#if defined(__linux__)
#include <sched.h>
#endif

namespace quorvenda {
namespace {

// Checks how the number of usable cores is worked out from a control group's quota text and the
// affinity mask. The text is quota then period, divided and rounded up: "150000 100000" is 1.5 and
// gives 2. Without two positive whole numbers there is no value.
TEST(Cpu, AControlGroupsQuotaGrantsWholeCoresRoundedUp) {
  const struct {
    std::string_view cpuMax;
    std::optional<int> cores;
  } cases[] = {
      {"max 100000", std::nullopt},    {"max 100000\n", std::nullopt}, {"200000 100000\n", 2},
      {"150000 100000", 2},            {"50000 100000", 1},            {"1 100000", 1},
      {"400000 100000", 4},            {"100000 0", std::nullopt},     {"0 100000", std::nullopt},
      {"-5 100000", std::nullopt},     {"", std::nullopt},             {"200000", std::nullopt},
      {"2e5 100000", std::nullopt},    {"200000 1x", std::nullopt},    {"max", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Cpu::coresOfQuota(c.cpuMax), c.cores) << '"' << c.cpuMax << '"';
}

#if defined(__linux__)
TEST(Cpu, TheCoresAreNoMoreThanTheAffinityMaskAllows) {
  cpu_set_t set;
  CPU_ZERO(&set);
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  EXPECT_GE(Cpu::cores(), 1);
  // An upper bound rather than an equality: cores() may report fewer than the mask holds.
  EXPECT_LE(Cpu::cores(), CPU_COUNT(&set));
}
#endif

} // namespace
} // namespace quorvenda
