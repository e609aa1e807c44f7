// SPDX-License-Identifier: AGPL-3.0-or-later
// A page that looks like a scanned document: a heading, paragraphs, a table
// and a photograph-like area, for benchmarks and the sample renderer.
#pragma once

#include "quorvenda/core/Bitmap.h"
#include "quorvenda/watermark/WatermarkOptions.h"

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace quorvenda::bench {

// Draws a synthetic scanned page with Cairo directly into a Bitmap's pixels, and builds the
// watermark settings to apply to such a page. Nothing in the drawing is random, so the same size
// and fonts give the same picture on every run. Drawing goes from top to bottom, later shapes
// covering earlier ones, and the pixels are put into the bitmap's own opaque form only once Cairo
// has let go of them.
inline constexpr const char* sampleText = "Only for the rental application - Martin 12/03/2025";

/// The application's settings for a medium, normally dense watermark at the default opacity.
inline WatermarkOptions sampleOptions(ProtectionMode mode, std::string_view colorHex = WatermarkOptions::defaultColorHex,
                                      std::string text = sampleText) {
  // Values are matched by position, so their order must follow WatermarkOptions.
  return WatermarkOptions{std::move(text),
                          7,
                          std::string(colorHex),
                          WatermarkOptions::defaultOpacity,
                          WatermarkSizes::fontScale(WatermarkSize::medium),
                          -30,
                          WatermarkDensities::spacing(WatermarkDensity::normal),
                          mode,
                          false,
                          "2025-03-12"};
}

inline Bitmap samplePage(int width, int height) {
  std::optional<Bitmap> made = Bitmap::create(width, height, AlphaKind::opaque);
  if (!made) throw std::runtime_error("no bitmap");
  Bitmap page = std::move(*made);
  // The surface borrows the bitmap's memory without copying it, so page must outlive the surface.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(page.mutableData(), CAIRO_FORMAT_RGB24,
                                                                 width, height, page.stride());
  cairo_t* cr = cairo_create(surface);
  // Only the width sets the scale; whatever falls below the height is cut off. At 4000 x 4000, u
  // is about 3.23, so the photograph starts at y 3290 and runs off the bottom edge.
  const double u = width / 1240.0; // layout unit: one pixel of the A4 page at 150 dpi

  cairo_set_source_rgb(cr, 0.99, 0.99, 0.98);
  cairo_paint(cr);

  cairo_select_font_face(cr, "Noto Serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 34 * u);
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.12);
  cairo_move_to(cr, 110 * u, 150 * u);
  cairo_show_text(cr, "Certificate of Residence");

  cairo_select_font_face(cr, "Noto Serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 17 * u);
  const char* words[] = {"The undersigned", "certifies that",    "the holder of",  "this document",
                         "has resided at",  "the address below", "since the date", "of issue and",
                         "is registered",   "with the office"};
  double y = 230 * u;
  for (int line = 0; line < 14; ++line, y += 30 * u) {
    std::string text;
    for (int k = 0; k < 5; ++k) text += std::string(words[(line * 3 + k) % 10]) + " ";
    cairo_move_to(cr, 110 * u, y);
    cairo_show_text(cr, text.c_str());
  }

  // A table with a header row.
  const double tx = 110 * u, ty = 690 * u, tw = 1020 * u, rowH = 44 * u;
  cairo_set_source_rgb(cr, 0.85, 0.88, 0.92);
  cairo_rectangle(cr, tx, ty, tw, rowH);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.25);
  cairo_set_line_width(cr, 1.5 * u);
  // Seven horizontal and five vertical rules gather in one path, drawn by the single stroke below.
  for (int r = 0; r <= 6; ++r) {
    cairo_move_to(cr, tx, ty + r * rowH);
    cairo_line_to(cr, tx + tw, ty + r * rowH);
  }
  for (int c = 0; c <= 4; ++c) {
    cairo_move_to(cr, tx + c * tw / 4, ty);
    cairo_line_to(cr, tx + c * tw / 4, ty + 6 * rowH);
  }
  cairo_stroke(cr);
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 4; ++c) {
      cairo_move_to(cr, tx + c * tw / 4 + 14 * u, ty + r * rowH + 29 * u);
      // The temporary string lives until the call returns, so its c_str() stays valid. Row 3,
      // column 2 reads "Value 32".
      cairo_show_text(cr, r == 0 ? "Field" : ("Value " + std::to_string(r * 10 + c)).c_str());
    }

  // A photograph: sky, hills and a sun, in smooth gradients.
  const double px = 110 * u, py = 1020 * u, pw = 620 * u, ph = 480 * u;
  // The clip confines the paints below to the photograph; without the matching restore, the text
  // to its right would be cut away.
  cairo_save(cr);
  cairo_rectangle(cr, px, py, pw, ph);
  cairo_clip(cr);
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, py, 0, py + ph);
  cairo_pattern_add_color_stop_rgb(sky, 0, 0.25, 0.45, 0.8);
  cairo_pattern_add_color_stop_rgb(sky, 0.6, 0.85, 0.7, 0.55);
  cairo_pattern_add_color_stop_rgb(sky, 1, 0.3, 0.4, 0.2);
  cairo_set_source(cr, sky);
  cairo_paint(cr);
  // The context holds its own reference to the pattern, so this gives up only ours.
  cairo_pattern_destroy(sky);
  cairo_pattern_t* sun =
      cairo_pattern_create_radial(px + 450 * u, py + 150 * u, 5 * u, px + 450 * u, py + 150 * u, 90 * u);
  cairo_pattern_add_color_stop_rgba(sun, 0, 1, 0.95, 0.7, 1);
  // Alpha falls to 0 at the outer circle, so painting the whole clip leaves the sky beyond it
  // unchanged.
  cairo_pattern_add_color_stop_rgba(sun, 1, 1, 0.8, 0.4, 0);
  cairo_set_source(cr, sun);
  cairo_paint(cr);
  cairo_pattern_destroy(sun);
  // Each hill's mean height is lower than the last, at 0.55, 0.67 and 0.79 of the photograph, so
  // nearer hills overlap those behind.
  for (int hill = 0; hill < 3; ++hill) {
    cairo_move_to(cr, px, py + ph);
    for (int k = 0; k <= 40; ++k) {
      const double x = px + pw * k / 40.0;
      cairo_line_to(cr, x, py + ph * (0.55 + 0.12 * hill) + 40 * u * std::sin(k * 0.35 + hill * 2.1));
    }
    cairo_line_to(cr, px + pw, py + ph);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.15 + 0.1 * hill, 0.35 + 0.08 * hill, 0.15);
    cairo_fill(cr);
  }
  cairo_restore(cr);

  cairo_set_font_size(cr, 15 * u);
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.12);
  // The index is not wrapped here, so the count must not exceed the ten phrases.
  for (int line = 0; line < 10; ++line) {
    cairo_move_to(cr, 770 * u, 1050 * u + line * 28 * u);
    cairo_show_text(cr, words[line]);
  }
  cairo_move_to(cr, 110 * u, 1620 * u);
  cairo_show_text(cr, "Signed and sealed at the office of records.");

  // The context also holds the surface, so both are released before the pixels are changed
  // directly.
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  // Cairo leaves the unused byte undefined; opaque bitmaps keep 0xFF there.
  for (int row = 0; row < height; ++row)
    for (int x = 0; x < width; ++x) page.mutableRow(row)[x] |= 0xFF000000u;
  return page;
}

} // namespace quorvenda::bench
