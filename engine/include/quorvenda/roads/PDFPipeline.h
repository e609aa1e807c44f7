// SPDX-License-Identifier: AGPL-3.0-or-later
// PDFPipeline: an input PDF becomes a PDF of page images.
//
// Every page is drawn at 150 dots per inch (less for pages longer than 1920
// points, which are brought to 4000 pixels), watermarked, marked when asked,
// and written as one JPEG that fills a page of the same displayed size. Nothing
// else of the input survives: no text, vectors, links, forms or metadata.
#pragma once

#include "quorvenda/core/Progress.h"
#include "quorvenda/watermark/WatermarkOptions.h"

#include <cstdint>
#include <span>
#include <stop_token>
#include <string_view>
#include <vector>

namespace quorvenda::PDFPipeline {

/// JPEG quality of the page images in the output.
inline constexpr double jpegQuality = 0.85;

/// The watermarked PDF. Progress gets (pages done, page count) after each
/// page; stopToken is checked before each page (throws Cancelled, no output).
/// Throws EngineFailure: open's failures, unreadable pages, outputFailed when
/// the output cannot be written, and the renderer's and mark's failures.
std::vector<std::uint8_t> watermark(std::span<const std::uint8_t> data, std::string_view fileName,
                                    const WatermarkOptions& options, const Progress& progress = {},
                                    std::stop_token stopToken = {});

} // namespace quorvenda::PDFPipeline
