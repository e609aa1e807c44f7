// SPDX-License-Identifier: AGPL-3.0-or-later
// The benchmarks' sample document: A4 pages of text with a picture each.
#pragma once

#include "support/Documents.h"
#include "support/Images.h"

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

/// A document of both kinds a user brings: 16 pages of text with a picture,
/// then 4 full-page photographs scanned at 300 dpi (JPEG, 2480 x 3508).
inline const testing::Bytes& mixedPdf() {
  static const testing::Bytes pdf = [] {
    testing::PdfPageLayout text;
    for (int line = 0; line < 18; ++line)
      text.lines.push_back("Line " + std::to_string(line + 1) + ": statement of account, balance carried forward");
    text.image = true;
    std::vector<testing::PdfPageLayout> pages(16, text);
    for (std::uint32_t k = 0; k < 4; ++k) {
      testing::PdfPageLayout photo;
      photo.fullPageJpeg = testing::encodeJPEG(testing::photoBitmap(2480, 3508, 11 + k), 88);
      pages.push_back(std::move(photo));
    }
    return testing::makePdf(pages);
  }();
  return pdf;
}

} // namespace quorvenda::bench
