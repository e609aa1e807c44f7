// SPDX-License-Identifier: AGPL-3.0-or-later
// Opening a PDF, counting its pages and drawing a small preview of the first
// and the last page.
#include "FuzzSupport.h"

#include "quorvenda/roads/DocumentEngine.h"
#include "quorvenda/roads/PDFPipeline.h"
#include "core/PdfDocument.h"

using namespace quorvenda;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = fuzz::bytes(data, size);
  int pages = 0;
  fuzz::refusedCleanly([&] {
    const Pdf::Document document = Pdf::open(input);
    pages = document.pageCount();
    if (pages < 1) __builtin_trap();
  });
  fuzz::refusedCleanly([&] {
    const int counted = DocumentEngine::pageCount(input, DocumentKind::pdf);
    if (pages != 0 && counted != pages) __builtin_trap();
  });
  if (pages == 0) return 0;
  for (const int index : {0, pages - 1}) {
    fuzz::refusedCleanly([&] {
      const Bitmap preview = DocumentEngine::renderPreviewBase(input, DocumentKind::pdf, index, 160);
      if (preview.width() <= 0 || preview.height() <= 0) __builtin_trap();
    });
    if (pages == 1) break;
  }
  return 0;
}
