// SPDX-License-Identifier: AGPL-3.0-or-later
// Writes PNGs of an A4 page at 150 dpi with the watermark in each visible mode
// and each preset colour, for looking at: render_samples [folder] [text].
#include "SamplePage.h"

#include "watermark/WatermarkRenderer.h"

#include <cairo.h>

#include <cstdio>
#include <string>

using namespace quorvenda;

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  const std::string text = argc > 2 ? argv[2] : bench::sampleText;
  const Bitmap page = bench::samplePage(1240, 1754);
  for (ProtectionMode mode : {ProtectionMode::reinforced, ProtectionMode::legible}) {
    for (const PresetColor& colour : PresetColor::all) {
      const WatermarkOptions options = bench::sampleOptions(mode, colour.hex, text);
      Bitmap out =
          WatermarkRenderer::composite(page, options, options.pageSeed("sample.pdf", 123456, 0), false);
      cairo_surface_t* surface = cairo_image_surface_create_for_data(out.mutableData(), CAIRO_FORMAT_RGB24,
                                                                     out.width(), out.height(), out.stride());
      const std::string name = folder + "/" + std::string(ProtectionModes::rawValue(mode)) + "-" +
                               std::string(PresetColor::rawValue(colour.name)) + ".png";
      if (cairo_surface_write_to_png(surface, name.c_str()) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "cannot write %s\n", name.c_str());
        return 1;
      }
      // A detail at full size, where halo, grain and speckles can be seen.
      cairo_surface_t* detail = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 560, 420);
      cairo_t* cr = cairo_create(detail);
      cairo_set_source_surface(cr, surface, -420, -380);
      cairo_paint(cr);
      cairo_destroy(cr);
      const std::string detailName = name.substr(0, name.size() - 4) + "-detail.png";
      cairo_surface_write_to_png(detail, detailName.c_str());
      cairo_surface_destroy(detail);
      cairo_surface_destroy(surface);
      std::printf("%s\n", name.c_str());
    }
  }
  return 0;
}
