// SPDX-License-Identifier: AGPL-3.0-or-later
// Verifying a PDF: embedded page images are read first, pages are drawn otherwise.
#include "FuzzSupport.h"

#include "quorvenda/mark/DocumentVerifier.h"

using namespace quorvenda;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::refusedCleanly([&] {
    const VerificationResult result = DocumentVerifier::verify(fuzz::bytes(data, size), DocumentKind::pdf, 700);
    if (result.pageCount() < 1) __builtin_trap();
    if (const auto* found = result.foundValue()) {
      if (found->pages.empty()) __builtin_trap();
      for (const int page : found->pages)
        if (page < 0 || page >= found->pageCount) __builtin_trap();
    }
  });
  return 0;
}
