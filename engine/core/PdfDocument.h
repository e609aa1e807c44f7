// SPDX-License-Identifier: AGPL-3.0-or-later
// Internal: reading a PDF, for the PDF road and the verifier alike.
//
// Opening applies the empty-password rule; pages report their displayed size
// (crop box within the media box, rotation applied) and draw into a Bitmap.
// The drawing scale of the output is here too, because the verifier must draw
// a page exactly as the road did to read its mark.
//
// A Document owns its own MuPDF context and a copy of the input bytes: use it
// (and its pages) on one thread at a time.
#pragma once

#include "quorvenda/core/Bitmap.h"
#include "core/BitmapPool.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <span>

typedef struct fz_context fz_context;
typedef struct pdf_document pdf_document;

namespace quorvenda::Pdf {

/// Pixels per PDF point at 150 dots per inch.
inline constexpr double dpiScale = 150.0 / 72.0;
/// Longest side of an output page image in pixels.
inline constexpr int maxPixelSide = 4000;

/// Documents with more pages are refused when opened: a personal document has
/// tens of pages, and each page costs a full drawing.
inline constexpr int maxPages = 500;

/// JPEG 2000 pictures are decoded whole at four bytes a sample, whatever size
/// they are drawn at, so a tiny stream can ask for gigabytes: documents holding
/// a larger one are refused when opened.
inline constexpr std::int64_t maxJpxPixels = 100'000'000;

/// Wall-clock time one page may take to draw before it is abandoned as too
/// complex (MuPDF's cookie). Process-wide; tests and benchmarks shorten it.
std::chrono::milliseconds pageDrawingBudget();
void setPageDrawingBudget(std::chrono::milliseconds budget);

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
  /// of range or cannot be loaded, or when its media box is present but has
  /// no area or its crop box lies outside the media box (a missing media box
  /// is US Letter, as viewers show it).
  Page page(int index) const;

  /// The document's own MuPDF context and document, for object-level work.
  /// Calls on them go through MuPDF::attempt.
  fz_context* context() const;
  pdf_document* pdf() const;

  struct Impl;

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
/// is no PDF or has no page, EngineFailure(tooManyPages) with the page count
/// and maxPages past that limit, EngineFailure(tooLarge) with the size of a
/// JPEG 2000 picture of more than maxJpxPixels and that limit.
Document open(std::span<const std::uint8_t> data);

/// Crop box (within the media box) with the page's rotation applied: width and
/// height swap for 90 and 270 degrees. Throws EngineFailure(unreadable).
Size pageSize(const Page& page);

/// The page drawn onto opaque white, max(1, round(scale * side)) pixels per
/// side, its displayed area filling the bitmap; into a buffer of the pool when
/// one is given. Throws EngineFailure(unreadable), or EngineFailure(tooComplex)
/// when drawing passes pageDrawingBudget().
Bitmap render(const Page& page, double scale, BitmapPool* pool = nullptr);

/// The pixel size render gives for a scale (the rounding above), or nothing
/// when it is no size.
std::optional<std::pair<int, int>> renderSize(Size size, double scale);

/// min(4000 / longer side, dpiScale): the scale of output pages.
double outputScale(Size size);

} // namespace quorvenda::Pdf
