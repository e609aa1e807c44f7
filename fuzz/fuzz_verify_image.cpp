// SPDX-License-Identifier: AGPL-3.0-or-later
// Verifying an image; the first byte says which kind the file claims to be
// (the name a user gave it), so a PNG may arrive labelled as a JPEG.
#include "FuzzSupport.h"

#include "quorvenda/mark/DocumentVerifier.h"

using namespace quorvenda;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  constexpr DocumentKind kinds[] = {DocumentKind::jpeg, DocumentKind::png, DocumentKind::heic};
  const DocumentKind kind = kinds[data[0] % 3];
  fuzz::refusedCleanly([&] {
    const VerificationResult result = DocumentVerifier::verify(fuzz::bytes(data + 1, size - 1), kind, 700);
    if (result.pageCount() != 1) __builtin_trap();
    if (const auto* found = result.foundValue(); found && found->pages != std::vector<int>{0}) __builtin_trap();
  });
  return 0;
}
