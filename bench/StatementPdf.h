// SPDX-License-Identifier: AGPL-3.0-or-later
// The benchmarks' sample document: A4 pages of text with a picture each.
#pragma once

#include "support/Documents.h"

#include <string>
#include <vector>

namespace quorvenda::bench {

inline const testing::Bytes& statementPdf() {
  constexpr int pageCount = 20;
  static const testing::Bytes pdf = [] {
    testing::PdfPageLayout page;
    for (int line = 0; line < 18; ++line)
      page.lines.push_back("Line " + std::to_string(line + 1) + ": statement of account, balance carried forward");
    page.image = true;
    return testing::makePdf(std::vector<testing::PdfPageLayout>(pageCount, page));
  }();
  return pdf;
}

} // namespace quorvenda::bench
