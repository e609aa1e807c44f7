// WatermarkRenderer: paints the visible watermark over a page bitmap.
// Every random choice comes from generators seeded by the page seed, so the
// same inputs always paint the same pixels.
#pragma once

#include "core/Bitmap.h"
#include "watermark/WatermarkOptions.h"

#include <cstdint>
#include <optional>

typedef struct _cairo cairo_t;

namespace quorvenda::WatermarkRenderer {

/// The page with the watermark of the options' mode painted over it; flattened
/// onto white unless keepAlpha. Throws EngineFailure(unreadable) when a
/// drawing surface cannot be made.
Bitmap composite(const Bitmap& image, const WatermarkOptions& options, std::uint32_t pageSeed, bool keepAlpha);

/// Only the watermark, on a transparent bitmap; nothing without a text.
std::optional<Bitmap> renderOverlay(int width, int height, const WatermarkOptions& options,
                                    std::uint32_t pageSeed, bool includeSpeckles);

/// Paints the watermark into a caller's Cairo context whose user space is
/// width x height with the origin at the top-left.
void draw(cairo_t* context, double width, double height, const WatermarkOptions& options,
          std::uint32_t pageSeed);

} // namespace quorvenda::WatermarkRenderer
