// SPDX-License-Identifier: AGPL-3.0-or-later
// Image decoding of every kind: the decoders sniff the format, so one target
// reaches JPEG, PNG and HEIC alike.
#include "FuzzSupport.h"

#include "quorvenda/roads/ImagePipeline.h"

using namespace quorvenda;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = fuzz::bytes(data, size);
  fuzz::refusedCleanly([&] {
    const ImagePipeline::Size size = ImagePipeline::orientedSize(input);
    if (size.width <= 0 || size.height <= 0) __builtin_trap();
  });
  // A small longest side keeps each run quick; the decoders still read every byte.
  fuzz::refusedCleanly([&] {
    const Bitmap image = ImagePipeline::decode(input, 256);
    if (image.width() <= 0 || image.height() <= 0 || image.width() > 256 || image.height() > 256)
      __builtin_trap();
  });
  return 0;
}
