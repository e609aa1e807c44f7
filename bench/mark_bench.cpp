// SPDX-License-Identifier: AGPL-3.0-or-later
// Speed of the invisible mark on a 150 dpi A4 page and a 12-megapixel photo,
// in megapixels per second. References: a plain memcpy of the same pixels
// (memory speed) and the creation of a new bitmap of that size (what embed of
// a const bitmap pays before its pass; embed of an owned bitmap does not).
//
//   build/<dir>/bench/mark_bench --benchmark_min_time=1
#include "quorvenda/mark/InvisibleMark.h"
#include "mark/MarkPixels.h"
#include "quorvenda/roads/ImagePipeline.h"
#include "support/Images.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <optional>
#include <vector>

namespace {

using namespace quorvenda;

const MarkPayload payload{ProtectionMode::invisible, 700, 0x1234567};

const Bitmap& a4Page() {
  static const Bitmap page = testing::documentPage(1240, 1754, 1);
  return page;
}

const Bitmap& photo() {
  static const Bitmap image = testing::photoBitmap(4000, 3000, 2);
  return image;
}

void countPixels(benchmark::State& state, const Bitmap& image) {
  const double pixels = static_cast<double>(image.width()) * image.height();
  state.counters["MP/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(image.byteCount()));
}

// embed: allocates the result bitmap, then reads the source and writes the result.
void embed(benchmark::State& state, const Bitmap& (*fixture)()) {
  const Bitmap& image = fixture();
  for (auto _ : state) {
    Bitmap marked = InvisibleMark::embed(image, payload);
    benchmark::DoNotOptimize(marked.data());
  }
  countPixels(state, image);
}

// The pixel loop alone, in place: what embed(Bitmap&&) costs on a bitmap it owns.
// Range 0 picks the kernel: 0 best (AVX2 where it runs), 1 SSE2, 2 portable.
void embedInPlace(benchmark::State& state, const Bitmap& (*fixture)()) {
  const auto kernel = static_cast<InvisibleMark::Kernel>(state.range(0));
  Bitmap work = fixture();
  std::uint8_t* pixels = work.mutableData();
  for (auto _ : state) {
    InvisibleMark::embedPixels(pixels, work.width(), work.height(), static_cast<std::size_t>(work.stride()), 4,
                               InvisibleMark::bitmapFormat(work), payload.bits(), InvisibleMark::key, kernel);
    benchmark::ClobberMemory();
  }
  countPixels(state, work);
}

void read(benchmark::State& state, const Bitmap& (*fixture)()) {
  const Bitmap marked = InvisibleMark::embed(fixture(), payload);
  for (auto _ : state) {
    auto found = InvisibleMark::read(marked, MarkPayload::maxDay);
    if (found != payload) state.SkipWithError("mark not found");
    benchmark::DoNotOptimize(found);
  }
  countPixels(state, marked);
}

// What the roads pay to check that a mark survived its encoding: decode the
// JPEG page image again (at quality 0.85, as the PDF road writes it) and read.
// Compare with the road's time per page (roads_bench) to see what checking
// every page would add to a run.
void readBack(benchmark::State& state, const Bitmap& (*fixture)()) {
  const std::vector<std::uint8_t> jpeg =
      ImagePipeline::encode(InvisibleMark::embed(fixture(), payload), OutputType::jpeg, 0.85);
  for (auto _ : state) {
    const Bitmap decoded = ImagePipeline::decode(jpeg, 1 << 20);
    auto found = InvisibleMark::read(decoded, MarkPayload::maxDay);
    if (found != payload) state.SkipWithError("mark not found");
    benchmark::DoNotOptimize(found);
  }
  const Bitmap& image = fixture();
  state.counters["MP/s"] = benchmark::Counter(double(image.width()) * image.height() / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

// What any new bitmap of that size costs: allocation, zero fill, first touch.
void newBitmapReference(benchmark::State& state, const Bitmap& (*fixture)()) {
  const Bitmap& image = fixture();
  for (auto _ : state) {
    std::optional<Bitmap> fresh = Bitmap::create(image.width(), image.height(), AlphaKind::opaque);
    benchmark::DoNotOptimize(fresh->data());
  }
  countPixels(state, image);
}

void memcpyReference(benchmark::State& state, const Bitmap& (*fixture)()) {
  const Bitmap& image = fixture();
  std::vector<std::uint8_t> target(image.byteCount());
  for (auto _ : state) {
    std::memcpy(target.data(), image.data(), image.byteCount());
    benchmark::ClobberMemory();
  }
  countPixels(state, image);
}

BENCHMARK_CAPTURE(embed, a4_150dpi, a4Page)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(embedInPlace, a4_150dpi, a4Page)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read, a4_150dpi, a4Page)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readBack, a4_150dpi, a4Page)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(memcpyReference, a4_150dpi, a4Page)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(newBitmapReference, a4_150dpi, a4Page)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(embed, photo_4000x3000, photo)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(embedInPlace, photo_4000x3000, photo)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read, photo_4000x3000, photo)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(memcpyReference, photo_4000x3000, photo)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(newBitmapReference, photo_4000x3000, photo)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
