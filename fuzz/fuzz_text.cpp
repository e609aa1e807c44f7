// SPDX-License-Identifier: AGPL-3.0-or-later
// The text parsers of user input: dates, colours, watermark lines and the
// normalisation behind the text hash. None may throw; each answer keeps its
// promised form.
#include "quorvenda/mark/InvisibleMark.h"
#include "quorvenda/watermark/WatermarkLayout.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

using namespace quorvenda;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (const std::optional<std::int64_t> day = InvisibleMark::dayNumber(text)) {
    if (*day < 0) __builtin_trap();
    // A day number names one date, which reads back as the same day (within
    // years of four digits; the parser's bounds refuse the formatter's far future).
    if (*day < 2'900'000 && InvisibleMark::dayNumber(InvisibleMark::isoDate(*day)) != day) __builtin_trap();
  }

  if (const std::optional<WatermarkLayout::RGB> rgb = WatermarkLayout::rgbFromHex(text)) {
    for (const double c : {rgb->r, rgb->g, rgb->b})
      if (!(c >= 0 && c <= 1)) __builtin_trap();
    if (WatermarkLayout::rgbFromHex(WatermarkLayout::hex(rgb->r, rgb->g, rgb->b)) != rgb) __builtin_trap();
  }

  for (const std::string& line : WatermarkLayout::parseLines(text)) {
    if (line.empty() || line.front() == ' ' || line.front() == '\t' || line.back() == ' ' || line.back() == '\t')
      __builtin_trap();
    if (line.find('\n') != std::string::npos || line.find('\r') != std::string::npos) __builtin_trap();
  }

  const std::string normal = InvisibleMark::normalize(text);
  if (!normal.empty() && (normal.front() == ' ' || normal.back() == ' ')) __builtin_trap();
  if (normal.find("  ") != std::string::npos) __builtin_trap();
  if (InvisibleMark::normalize(normal) != normal) __builtin_trap(); // idempotent
  (void)InvisibleMark::textHash28(text);
  return 0;
}
