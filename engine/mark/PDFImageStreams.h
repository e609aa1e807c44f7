// SPDX-License-Identifier: AGPL-3.0-or-later
// Internal: the JPEG image a page of a PDF carries, read straight from the
// object layer without rendering. Pages written by the PDF road are exactly
// one such image, so this is the cheap road of verification.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

typedef struct fz_context fz_context;
typedef struct pdf_document pdf_document;

namespace quorvenda::PDFImageStreams {

/// Examined XObjects per page, over all nesting levels.
inline constexpr int maxXObjects = 2000;
/// Page plus ancestors searched for inherited resources.
inline constexpr int maxResourceLevels = 32;
/// Forms are followed this many levels below the page's resources.
inline constexpr int maxFormDepth = 3;
inline constexpr std::int64_t maxPixels = 100'000'000;

/// Raw DCTDecode bytes of the largest image XObject of page pageIndex (0-based)
/// that is JPEG-encoded; nothing when the page has none or cannot be read.
/// Its object number goes to objectNumber when given (pages may share one).
/// Never throws; MuPDF errors count as "no candidate".
std::optional<std::vector<std::uint8_t>> candidateJPEG(fz_context* ctx, pdf_document* doc, int pageIndex,
                                                       int* objectNumber = nullptr);

} // namespace quorvenda::PDFImageStreams
