/*
 * Compresses a computed pattern to an in-memory JPEG with libjpeg. One row buffer is refilled for
 * each scanline, so uncompressed pixels never take more than a row here.
 */
#include "support/StreamedJpeg.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace quorvenda::testing {

namespace {
// A fixture that cannot be written is a broken test machine; no unwinding through libjpeg.
[[noreturn]] void abortOnError(j_common_ptr) {
  std::fputs("libjpeg failed to write a fixture\n", stderr);
  std::abort();
}
} // namespace

Bytes makeStreamedJpeg(int width, int height, bool colour, bool progressive) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  errors.error_exit = abortOnError;
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer libjpeg allocates the output itself and updates buffer and size by the end
  // of compression, so they are read after jpeg_finish_compress and released with free.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = colour ? 3 : 1;
  cinfo.in_color_space = colour ? JCS_RGB : JCS_GRAYSCALE;
  // Derives its defaults from in_color_space, which must be set first; quality and progression
  // come after, or they would be overwritten.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 75, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  const std::size_t components = colour ? 3 : 1;
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * components);
  while (cinfo.next_scanline < cinfo.image_height) {
    const std::size_t y = cinfo.next_scanline;
    for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
      // Steps by one every 64 pixels: x = 640, y = 128 gives 12, and in colour the channels are
      // 12, 52 and 92.
      const std::size_t value = (x / 64 + y / 64) & 0xFF;
      for (std::size_t c = 0; c < components; ++c) row[x * components + c] = static_cast<JSAMPLE>(value + 40 * c);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

} // namespace quorvenda::testing
