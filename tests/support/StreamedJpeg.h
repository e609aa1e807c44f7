// Photo-sized JPEGs written a row at a time with libjpeg, so that a test can
// make a 100-megapixel file without holding its pixels.
#pragma once

#include "support/Documents.h"

namespace quorvenda::testing {

/// A smooth grey (or colour, 4:2:0) gradient of the given size; progressive
/// when asked (libjpeg then holds the coefficients, so keep those small).
Bytes makeStreamedJpeg(int width, int height, bool colour, bool progressive);

} // namespace quorvenda::testing
