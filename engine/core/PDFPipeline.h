// PDFPipeline: an input PDF becomes a PDF of page images.
//
// Every page is drawn at 150 dots per inch (less for pages longer than 1920
// points, which are brought to 4000 pixels), watermarked, marked when asked,
// and written as one JPEG that fills a page of the same displayed size. Nothing
// else of the input survives: no text, vectors, links, forms or metadata.
//
// A Document owns its own MuPDF context and a copy of the input bytes: use it
// (and its pages) on one thread at a time.
#pragma once

#include "core/Bitmap.h"
#include "core/Progress.h"
#include "watermark/WatermarkOptions.h"

#include <cstdint>
#include <memory>
#include <span>
#include <stop_token>
#include <string_view>
#include <vector>

namespace quorvenda::PDFPipeline {

/// Pixels per PDF point at 150 dots per inch.
inline constexpr double dpiScale = 150.0 / 72.0;
/// JPEG quality of the page images in the output.
inline constexpr double jpegQuality = 0.85;
/// Longest side of an output page image in pixels.
inline constexpr int maxPixelSide = 4000;

/// A displayed page size in PDF points.
struct Size {
  double width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

class Page;

/// An opened, unlocked PDF with at least one page.
class Document {
public:
  ~Document();
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;

  int pageCount() const;
  /// Page index (0-based). Throws EngineFailure(unreadable) when it is out
  /// of range or cannot be loaded.
  Page page(int index) const;

  struct Impl;
  const Impl& impl() const { return *impl_; }

private:
  explicit Document(std::shared_ptr<Impl> impl);
  friend Document open(std::span<const std::uint8_t> data);
  std::shared_ptr<Impl> impl_;
};

/// One loaded page; keeps its document's context alive.
class Page {
public:
  struct Impl;
  explicit Page(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
  const Impl& impl() const { return *impl_; }

private:
  std::shared_ptr<Impl> impl_;
};

/// Opens with the empty-password rule: a PDF locked only by an owner password
/// (or an empty user password) opens. Throws EngineFailure(passwordProtected)
/// when a real password is needed, EngineFailure(unreadable) for anything that
/// is no PDF or has no page.
Document open(std::span<const std::uint8_t> data);

/// Crop box (within the media box) with the page's rotation applied: width and
/// height swap for 90 and 270 degrees. Throws EngineFailure(unreadable).
Size pageSize(const Page& page);

/// The page drawn onto opaque white, max(1, round(scale * side)) pixels per
/// side, its displayed area filling the bitmap. Throws EngineFailure(unreadable).
Bitmap render(const Page& page, double scale);

/// min(4000 / longer side, dpiScale).
double outputScale(Size size);

/// The watermarked PDF. Progress gets (pages done, page count) after each
/// page; stopToken is checked before each page (throws Cancelled, no output).
/// Throws EngineFailure: open's failures, unreadable pages, outputFailed when
/// the output cannot be written, and the renderer's and mark's failures.
std::vector<std::uint8_t> watermark(std::span<const std::uint8_t> data, std::string_view fileName,
                                    const WatermarkOptions& options, const Progress& progress = {},
                                    std::stop_token stopToken = {});

} // namespace quorvenda::PDFPipeline
