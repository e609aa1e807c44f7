// SPDX-License-Identifier: AGPL-3.0-or-later
// PDFPipeline: an input PDF becomes a PDF of page images.
//
// Every page is drawn at 150 dots per inch (less for pages longer than 1920
// points, which are brought to 4000 pixels), watermarked, marked when asked,
// and written as one JPEG that fills a page of the same displayed size. Nothing
// else of the input survives: no text, vectors, links, forms or metadata.
#pragma once

#include "quorvenda/core/Progress.h"
#include "quorvenda/roads/WatermarkOutcome.h"
#include "quorvenda/watermark/WatermarkOptions.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <stop_token>
#include <string_view>
#include <vector>

namespace quorvenda::PDFPipeline {

/// JPEG quality of the page images in the output.
inline constexpr double jpegQuality = 0.85;
/// Documents with more pages are refused (EngineFailure(tooManyPages)).
inline constexpr int maxPages = 500;

/// How much of the machine one run may use.
struct Settings {
  /// Bytes that pages in flight may hold at once: their bitmaps (and page
  /// buffers kept for reuse), and MuPDF's decoding of the page being drawn. A
  /// page larger than the budget still goes, alone. The default lets five
  /// A4 pages at 150 dpi fly beside the one being drawn, and a 4000 x 4000
  /// page alone, within 64 MiB of what drawing one page at a time holds.
  std::size_t memoryBudget = 64u << 20;
  /// The most threads that watermark, mark and encode pages while MuPDF draws
  /// the next ones: one starts, another each time a page waits for them, and
  /// once the most run the drawing thread finishes a waiting page itself.
  /// Each is also the band threads of a page too large for one. 0: at most
  /// two (one on a machine of two cores), their large pages in bands on up to
  /// four threads.
  int threads = 0;
  bool operator==(const Settings&) const = default;
};

/// The watermarked PDF. Progress gets (pages done, page count) after each
/// page, in page order, on the calling thread; stopToken is checked before
/// each page is drawn (throws Cancelled, no output). The bytes are the same
/// for any settings. Throws EngineFailure: open's failures (tooManyPages past
/// maxPages), unreadable pages, tooComplex for a page past its drawing budget,
/// tooLarge (with LimitDetail::outputBytes) as soon as the output would pass
/// what the verifier reads, outputFailed when the output cannot be written,
/// and the renderer's and mark's failures.
std::vector<std::uint8_t> watermark(std::span<const std::uint8_t> data, std::string_view fileName,
                                    const WatermarkOptions& options, const Progress& progress = {},
                                    std::stop_token stopToken = {}, const Settings& settings = {});
/// The same, saying which small pages' marks do not read back from the output.
WatermarkOutcome watermarkWithOutcome(std::span<const std::uint8_t> data, std::string_view fileName,
                                      const WatermarkOptions& options, const Progress& progress = {},
                                      std::stop_token stopToken = {}, const Settings& settings = {});

} // namespace quorvenda::PDFPipeline
