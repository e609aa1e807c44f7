// SPDX-License-Identifier: AGPL-3.0-or-later
#include "watermark/WatermarkRenderer.h"

#include "core/CairoHandles.h"
#include "quorvenda/core/EngineError.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace quorvenda::WatermarkRenderer {

namespace {

using WatermarkLayout::Mulberry32;

using Cairo::Context;
using Cairo::Surface;
using Cairo::usable;

bool fitsSurface(int width, int height) {
  return width >= 1 && height >= 1 && width <= maxSurfaceSide && height <= maxSurfaceSide;
}

/// Cairo's view of a bitmap's pixels; the bitmap must outlive it and must not
/// be copied while Cairo writes (copy-on-write would detach behind its back).
Surface wrap(std::uint8_t* pixels, AlphaKind alpha, int width, int height) {
  const cairo_format_t format = alpha == AlphaKind::premultiplied ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24;
  return Surface(cairo_image_surface_create_for_data(pixels, format, width, height, width * 4));
}

/// A copy of an image surface's pixels as they are now.
Surface snapshot(cairo_surface_t* source) {
  if (cairo_surface_get_type(source) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
  const cairo_format_t format = cairo_image_surface_get_format(source);
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return nullptr;
  const int width = cairo_image_surface_get_width(source);
  const int height = cairo_image_surface_get_height(source);
  if (width < 1 || height < 1) return nullptr;
  cairo_surface_flush(source);
  const unsigned char* from = cairo_image_surface_get_data(source);
  if (!from) return nullptr;
  Surface copy(cairo_image_surface_create(format, width, height));
  if (!usable(copy.get())) return nullptr;
  cairo_surface_flush(copy.get());
  unsigned char* to = cairo_image_surface_get_data(copy.get());
  const int fromStride = cairo_image_surface_get_stride(source);
  const int toStride = cairo_image_surface_get_stride(copy.get());
  for (int y = 0; y < height; ++y)
    std::memcpy(to + static_cast<std::size_t>(y) * toStride, from + static_cast<std::size_t>(y) * fromStride,
                static_cast<std::size_t>(width) * 4);
  cairo_surface_mark_dirty(copy.get());
  return copy;
}

void clipToMask(cairo_t* context, const Path& mask) {
  cairo_new_path(context);
  mask.appendTo(context);
  cairo_set_fill_rule(context, CAIRO_FILL_RULE_WINDING);
  cairo_clip(context);
}

/// The letters of the page as coverage, rasterised once so that the shifted
/// copy and the speckles do not each rasterise every letter again.
Surface rasterizeMask(const Path& mask, int width, int height) {
  Surface coverage(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
  if (!usable(coverage.get())) return nullptr;
  Context context(cairo_create(coverage.get()));
  if (!usable(context.get())) return nullptr;
  mask.appendTo(context.get());
  cairo_set_fill_rule(context.get(), CAIRO_FILL_RULE_WINDING);
  // Its edges lie under the letters' own anti-aliased edges, where 16
  // coverage levels look no different from 256, at less than half the cost.
  cairo_set_antialias(context.get(), CAIRO_ANTIALIAS_FAST);
  cairo_fill(context.get());
  context.reset();
  cairo_surface_flush(coverage.get());
  return coverage;
}

/// Paints the current source inside the letters: through the coverage when
/// there is one, else clipped to the mask path.
void paintInsideLetters(cairo_t* context, const Path& mask, cairo_surface_t* coverage) {
  if (coverage) {
    cairo_mask_surface(context, coverage, 0, 0);
    return;
  }
  clipToMask(context, mask);
  cairo_paint(context);
}

/// Inside the letters, replaces the content by the snapshot moved by the
/// page's displacement (right by dx, down by dy).
void drawShiftedCopy(cairo_t* context, cairo_surface_t* copy, double width, double height,
                     const PageGeometry& geometry, cairo_surface_t* coverage) {
  const WatermarkLayout::Displacement d = WatermarkLayout::displacement(geometry.pageSeed, geometry.fontPx);
  const int sw = cairo_image_surface_get_width(copy);
  const int sh = cairo_image_surface_get_height(copy);
  cairo_save(context);
  // The snapshot covers (dx, dy, width, height); the strip it uncovers keeps its content.
  cairo_new_path(context);
  cairo_rectangle(context, d.dx, d.dy, width, height);
  cairo_clip(context);
  cairo_set_operator(context, CAIRO_OPERATOR_SOURCE);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(copy);
  cairo_matrix_t toSnapshot;
  cairo_matrix_init_scale(&toSnapshot, sw / width, sh / height);
  cairo_matrix_translate(&toSnapshot, -d.dx, -d.dy);
  cairo_pattern_set_matrix(pattern, &toSnapshot);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
  // Padding keeps the moved page's edge from fading into transparency.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_set_source(context, pattern);
  cairo_pattern_destroy(pattern);
  paintInsideLetters(context, geometry.mask, coverage);
  cairo_restore(context);
}

/// The tiles on a transparent surface of the given pixel size, or nothing.
Surface paintOverlay(int pixelWidth, int pixelHeight, double width, double height,
                     const PageGeometry& geometry, const WatermarkOptions& options, Mulberry32& fx) {
  Surface overlay(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight));
  if (!usable(overlay.get())) return nullptr;
  Context context(cairo_create(overlay.get()));
  if (!usable(context.get())) return nullptr;
  drawTiles(context.get(), width, height, geometry.tiles, options, fx, geometry.fontPx);
  context.reset();
  cairo_surface_flush(overlay.get());
  return overlay;
}

struct GrainLevels {
  double dark, light;
};

GrainLevels grainLevels(ProtectionMode mode) {
  if (mode == ProtectionMode::reinforced) return {0.5, 0.3};
  return {0.25, 0.15};
}

void drawGrain(cairo_t* context, double width, double height, ProtectionMode mode, Mulberry32& fx,
               double fontPx) {
  const double cell = std::max(0.05 * fontPx, 1.0);
  const int columns = std::max(static_cast<int>(std::ceil(width / cell)), 1);
  const int rows = std::max(static_cast<int>(std::ceil(height / cell)), 1);
  const GrainLevels levels = grainLevels(mode);

  Surface grain(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, columns, rows));
  if (!usable(grain.get())) {
    // The speckles still continue where the grain would have stopped.
    fx.a += static_cast<std::uint32_t>(2ull * static_cast<unsigned long long>(columns) *
                                       static_cast<unsigned long long>(rows)) *
            0x6D2B79F5u;
    return;
  }
  cairo_surface_flush(grain.get());
  unsigned char* data = cairo_image_surface_get_data(grain.get());
  const int stride = cairo_image_surface_get_stride(grain.get());
  for (int y = 0; y < rows; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    for (int x = 0; x < columns; ++x) {
      const double r1 = fx.next();
      const double r2 = fx.next();
      const double level = r1 < 0.5 ? levels.dark : levels.light;
      const auto v = static_cast<std::uint32_t>(std::round((r2 * level) * 255));
      // Black at alpha v, or white at alpha v (premultiplied: every byte v).
      row[x] = r1 < 0.5 ? v << 24 : v * 0x01010101u;
    }
  }
  cairo_surface_mark_dirty(grain.get());

  cairo_save(context);
  cairo_set_operator(context, CAIRO_OPERATOR_ATOP);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(grain.get());
  cairo_matrix_t toCells;
  cairo_matrix_init_scale(&toCells, 1 / cell, 1 / cell);
  cairo_pattern_set_matrix(pattern, &toCells);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  cairo_set_source(context, pattern);
  cairo_pattern_destroy(pattern);
  // The grid hangs from the top edge; surplus cells fall below the bottom.
  cairo_new_path(context);
  cairo_rectangle(context, 0, 0, columns * cell, rows * cell);
  cairo_fill(context);
  cairo_restore(context);
}

bool finite(double v) { return std::isfinite(v); }

} // namespace

std::optional<PageGeometry> pageGeometry(const WatermarkOptions& options, std::uint32_t pageSeed,
                                         double width, double height) {
  const std::vector<std::string> lines = WatermarkLayout::parseLines(options.text);
  if (lines.empty() || !(width > 0) || !(height > 0) || !finite(width) || !finite(height))
    return std::nullopt;

  GlyphPaths::TextBlock block = GlyphPaths::textBlock(lines, width, height, options.fontScale);
  // The layout's arithmetic is defined for finite sizes only.
  if (!finite(block.fontPx) || !finite(block.textWidth) || !finite(block.textHeight) ||
      !finite(options.angle) || !finite(options.spacing))
    return std::nullopt;

  const WatermarkLayout::Layout layout =
      WatermarkLayout::compute({width, height, block.textWidth, block.textHeight, block.fontPx, options.angle,
                                options.spacing, pageSeed});
  // NaN becomes 0 too.
  const double opacity = options.opacity > 0 ? std::min(options.opacity, 1.0) : 0.0;

  PageGeometry geometry;
  geometry.fontPx = block.fontPx;
  geometry.pageSeed = pageSeed;
  geometry.tiles.reserve(layout.tiles.size());
  for (const WatermarkLayout::Tile& tile : layout.tiles) {
    TilePath t;
    t.path = tilePath(block.items, tile, layout.angleRad, block.fontPx);
    geometry.mask.addPath(t.path);
    t.alpha = std::min(std::max(tile.opacityFactor * opacity, WatermarkLayout::minAlpha),
                       WatermarkLayout::maxAlpha);
    t.strokeWidth = std::max(tile.scale * (0.12 * block.fontPx), 1.0);
    geometry.tiles.push_back(std::move(t));
  }
  return geometry;
}

Path tilePath(const std::vector<GlyphPaths::GlyphItem>& items, const WatermarkLayout::Tile& tile,
              double angleRad, double fontPx) {
  const AffineTransform place =
      AffineTransform::rotation(tile.dAngle + angleRad).then(AffineTransform::translation(tile.x, tile.y));
  const AffineTransform scale = AffineTransform::scale(tile.scale, tile.scale);
  Mulberry32 g = tile.rng;
  Path path;
  for (const GlyphPaths::GlyphItem& item : items) {
    // Drawn for every letter, with ink or not, so that a space keeps the
    // letters after it on the same draws.
    const double r1 = g.next();
    const double r2 = g.next();
    const double dy = ((2 * r1 - 1) * (WatermarkLayout::glyphDyRatio * fontPx)) * tile.scale;
    const double turn = (2 * r2 - 1) * 0.05235987755982988;
    if (item.path.isEmpty()) continue;
    const AffineTransform wobble = AffineTransform::translation(-item.cx, -item.cy)
                                       .then(AffineTransform::rotation(turn))
                                       .then(AffineTransform::translation(item.cx, item.cy))
                                       .then(scale)
                                       .then(AffineTransform::translation(0, dy))
                                       .then(place);
    path.addPath(item.path, wobble);
  }
  return path;
}

void drawTiles(cairo_t* context, double width, double height, const std::vector<TilePath>& tiles,
               const WatermarkOptions& options, Mulberry32& fx, double fontPx) {
  const WatermarkLayout::RGB fill =
      WatermarkLayout::rgbFromHex(options.colorHex).value_or(WatermarkLayout::RGB{0.12, 0.16, 0.22});
  const double halo = WatermarkLayout::isLightColor(options.colorHex) ? 0.0 : 1.0;

  cairo_save(context);
  cairo_set_operator(context, CAIRO_OPERATOR_OVER);
  cairo_set_line_join(context, CAIRO_LINE_JOIN_ROUND);
  cairo_set_fill_rule(context, CAIRO_FILL_RULE_WINDING);
  for (const TilePath& tile : tiles) {
    if (tile.path.isEmpty()) continue;
    cairo_new_path(context);
    tile.path.appendTo(context);
    cairo_set_line_width(context, tile.strokeWidth);
    // The fill covers the inner half of the stroke: the halo is a rim outside
    // the letters. At under half opacity the halo's edge shows no difference
    // between 16 and 256 coverage levels, and the coarser rasteriser is more
    // than twice as fast on the many short edges of round-joined curves.
    cairo_set_antialias(context, CAIRO_ANTIALIAS_FAST);
    cairo_set_source_rgba(context, halo, halo, halo, tile.alpha * 0.45);
    cairo_stroke_preserve(context);
    cairo_set_antialias(context, CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_source_rgba(context, fill.r, fill.g, fill.b, tile.alpha);
    cairo_fill(context);
  }
  cairo_restore(context);

  drawGrain(context, width, height, options.mode, fx, fontPx);
}

Bitmap composite(const Bitmap& image, const WatermarkOptions& options, std::uint32_t pageSeed,
                 bool keepAlpha) {
  const int width = std::max(image.width(), 1);
  const int height = std::max(image.height(), 1);
  if (!fitsSurface(width, height)) throw EngineFailure(EngineError::unreadable);
  const AlphaKind kind = keepAlpha ? AlphaKind::premultiplied : AlphaKind::opaque;
  const bool sameSize = !image.isEmpty() && image.width() == width && image.height() == height;
  // Painting these pages onto white, or onto nothing, changes none of their
  // bytes: the result starts as a copy, and the page itself serves as the
  // snapshot of the shifted copy.
  const bool startsAsCopy = sameSize && (keepAlpha || image.alphaKind() == AlphaKind::opaque);

  Bitmap out;
  if (startsAsCopy) {
    out = image;
    try {
      out.mutableData(); // detaches: the caller's page stays as it is
    } catch (const std::bad_alloc&) {
      throw EngineFailure(EngineError::unreadable);
    }
    out.setAlphaKind(kind);
  } else {
    std::optional<Bitmap> made = Bitmap::create(width, height, kind);
    if (!made) throw EngineFailure(EngineError::unreadable);
    out = std::move(*made);
  }
  std::uint8_t* pixels = out.mutableData();
  Surface main = wrap(pixels, kind, width, height);
  if (!usable(main.get())) throw EngineFailure(EngineError::unreadable);
  Context context(cairo_create(main.get()));
  if (!usable(context.get())) throw EngineFailure(EngineError::unreadable);
  cairo_t* cr = context.get();

  if (!startsAsCopy) {
    if (!keepAlpha) {
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_paint(cr);
    }
    if (!image.isEmpty()) {
      Surface source =
          wrap(const_cast<std::uint8_t*>(image.data()), image.alphaKind(), image.width(), image.height());
      if (!usable(source.get())) throw EngineFailure(EngineError::unreadable);
      cairo_save(cr);
      cairo_scale(cr, static_cast<double>(width) / image.width(),
                  static_cast<double>(height) / image.height());
      cairo_set_source_surface(cr, source.get(), 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
      cairo_paint(cr);
      cairo_restore(cr);
    }
  }

  if (options.mode != ProtectionMode::invisible) {
    if (const std::optional<PageGeometry> geometry = pageGeometry(options, pageSeed, width, height)) {
      const bool reinforced = options.mode == ProtectionMode::reinforced;
      const Surface coverage = reinforced ? rasterizeMask(geometry->mask, width, height) : nullptr;
      if (reinforced)
        if (Surface copy = startsAsCopy ? wrap(const_cast<std::uint8_t*>(image.data()), kind, width, height)
                                        : snapshot(main.get());
            usable(copy.get()))
          drawShiftedCopy(cr, copy.get(), width, height, *geometry, coverage.get());

      Mulberry32 fx = WatermarkLayout::fxGenerator(pageSeed);
      if (Surface overlay = paintOverlay(width, height, width, height, *geometry, options, fx)) {
        cairo_set_source_surface(cr, overlay.get(), 0, 0);
        cairo_paint(cr);
      }
      if (reinforced) {
        if (Surface specks{GlyphPaths::createSpeckleMask(width, height, fx, geometry->fontPx)}) {
          const double grey = GlyphPaths::speckGrey(options.colorHex);
          cairo_save(cr);
          cairo_set_source_rgb(cr, grey, grey, grey);
          if (coverage) {
            // Specks only inside the letters: one mask holding both.
            Context inside(cairo_create(specks.get()));
            cairo_set_operator(inside.get(), CAIRO_OPERATOR_DEST_IN);
            cairo_set_source_surface(inside.get(), coverage.get(), 0, 0);
            cairo_paint(inside.get());
            inside.reset();
            cairo_surface_flush(specks.get());
          } else {
            clipToMask(cr, geometry->mask);
          }
          cairo_mask_surface(cr, specks.get(), 0, 0);
          cairo_restore(cr);
        }
      }
    }
  }

  if (!usable(cr)) throw EngineFailure(EngineError::unreadable);
  context.reset();
  cairo_surface_finish(main.get());
  main.reset();

  // Cairo leaves the unused byte of RGB24 pixels undefined; opaque bitmaps keep 0xFF there.
  if (kind == AlphaKind::opaque)
    for (int y = 0; y < height; ++y) {
      std::uint32_t* row = out.mutableRow(y);
      for (int x = 0; x < width; ++x) row[x] |= 0xFF000000u;
    }
  return out;
}

std::optional<Bitmap> renderOverlay(int width, int height, const WatermarkOptions& options,
                                    std::uint32_t pageSeed, bool includeSpeckles) {
  const int pixelWidth = std::max(width, 1);
  const int pixelHeight = std::max(height, 1);
  if (!fitsSurface(pixelWidth, pixelHeight)) return std::nullopt;
  std::optional<Bitmap> out = Bitmap::create(pixelWidth, pixelHeight, AlphaKind::premultiplied);
  if (!out) return std::nullopt;

  const std::optional<PageGeometry> geometry = pageGeometry(options, pageSeed, width, height);
  if (!geometry) return std::nullopt;
  if (options.mode == ProtectionMode::invisible) return out;

  // Painted exactly as composite paints its overlay, so that the two agree to the bit.
  Mulberry32 fx = WatermarkLayout::fxGenerator(pageSeed);
  Surface overlay = paintOverlay(pixelWidth, pixelHeight, width, height, *geometry, options, fx);
  if (!overlay) return std::nullopt;
  if (options.mode == ProtectionMode::reinforced && includeSpeckles) {
    Context context(cairo_create(overlay.get()));
    if (!usable(context.get())) return std::nullopt;
    GlyphPaths::drawSpeckles(context.get(), width, height, geometry->mask, options, fx, geometry->fontPx);
    context.reset();
    cairo_surface_flush(overlay.get());
  }
  const unsigned char* from = cairo_image_surface_get_data(overlay.get());
  const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(overlay.get()));
  std::uint8_t* to = out->mutableData();
  for (int y = 0; y < pixelHeight; ++y)
    std::memcpy(to + static_cast<std::size_t>(y) * out->stride(), from + static_cast<std::size_t>(y) * stride,
                static_cast<std::size_t>(out->stride()));
  return out;
}

void draw(cairo_t* context, double width, double height, const WatermarkOptions& options,
          std::uint32_t pageSeed) {
  if (!usable(context) || options.mode == ProtectionMode::invisible) return;
  // Beyond a drawing surface's size no overlay can be made; the sides must be finite.
  if (!(width > 0) || !(height > 0) || !(width <= maxSurfaceSide) || !(height <= maxSurfaceSide)) return;
  const std::optional<PageGeometry> geometry = pageGeometry(options, pageSeed, width, height);
  if (!geometry) return;

  if (options.mode == ProtectionMode::reinforced)
    if (Surface copy = snapshot(cairo_get_target(context)))
      drawShiftedCopy(context, copy.get(), width, height, *geometry, nullptr);

  const int pixelWidth = std::max(static_cast<int>(width), 1);
  const int pixelHeight = std::max(static_cast<int>(height), 1);
  Mulberry32 fx = WatermarkLayout::fxGenerator(pageSeed);
  if (Surface overlay = paintOverlay(pixelWidth, pixelHeight, width, height, *geometry, options, fx)) {
    cairo_save(context);
    cairo_set_operator(context, CAIRO_OPERATOR_OVER);
    cairo_scale(context, width / pixelWidth, height / pixelHeight);
    cairo_set_source_surface(context, overlay.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(context), CAIRO_FILTER_GOOD);
    cairo_paint(context);
    cairo_restore(context);
  }
  if (options.mode == ProtectionMode::reinforced)
    GlyphPaths::drawSpeckles(context, pixelWidth, pixelHeight, geometry->mask, options, fx, geometry->fontPx);
}

} // namespace quorvenda::WatermarkRenderer
