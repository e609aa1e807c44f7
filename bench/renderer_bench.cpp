// SPDX-License-Identifier: AGPL-3.0-or-later
// Cost of painting the watermark on a page, beside the cost of encoding the
// same page as JPEG at quality 85, so that the ratio composite / encode shows.
// Pages: A4 at 150 dpi (1240 x 1754), a preview of 1600 pixels on the longer
// side, and the largest output page (4000 x 4000). BM_Composite paints a copy,
// as the preview does (its cached page stays as it is); BM_CompositeInPlace
// paints the page handed over, as the roads do, also after the page has left
// the caches, as the roads meet it; BM_PreviewRecompose is the app's preview
// after an option changes, on the threads it takes.
#include "SamplePage.h"

#include "quorvenda/roads/DocumentEngine.h"
#include "watermark/WatermarkRenderer.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <string>
#include <vector>

using namespace quorvenda;

namespace {

struct PageSize {
  int width, height;
};
constexpr PageSize sizes[] = {{1240, 1754}, {1131, 1600}, {4000, 4000}};

WatermarkOptions optionsFor(ProtectionMode mode) { return bench::sampleOptions(mode); }

void setLabel(benchmark::State& state, const PageSize& size, std::string_view what) {
  state.SetLabel(std::string(what) + " " + std::to_string(size.width) + "x" + std::to_string(size.height));
}

void BM_Composite(benchmark::State& state) {
  const PageSize size = sizes[state.range(0)];
  const auto mode = static_cast<ProtectionMode>(state.range(1));
  const Bitmap page = bench::samplePage(size.width, size.height);
  const WatermarkOptions options = optionsFor(mode);
  const std::uint32_t seed = options.pageSeed("bench.pdf", 123456, 0);
  // The first call loads the fonts; it is not what a page costs.
  WatermarkRenderer::composite(page, options, seed, false);
  for (auto _ : state) benchmark::DoNotOptimize(WatermarkRenderer::composite(page, options, seed, false));
  setLabel(state, size, ProtectionModes::rawValue(mode));
}

// As the roads paint: the page handed over and painted in place, in bands
// shared among a number of threads (the third argument). With the fourth
// argument 1, the page has left the caches first, as the roads meet it (drawn
// a while before, on another thread): other data is walked before each page,
// outside the timing, to push it out.
void BM_CompositeInPlace(benchmark::State& state) {
  const PageSize size = sizes[state.range(0)];
  const auto mode = static_cast<ProtectionMode>(state.range(1));
  const int threads = static_cast<int>(state.range(2));
  const bool cold = state.range(3) != 0;
  const Bitmap page = bench::samplePage(size.width, size.height);
  const WatermarkOptions options = optionsFor(mode);
  const std::uint32_t seed = options.pageSeed("bench.pdf", 123456, 0);
  WatermarkRenderer::composite(page, options, seed, false);
  std::vector<std::uint8_t> other(cold ? std::size_t{96} << 20 : 0, 1); // larger than the last-level cache
  for (auto _ : state) {
    state.PauseTiming();
    Bitmap own = page;
    own.mutableData(); // a buffer of its own, as a freshly drawn page has
    for (std::size_t k = 0; k < other.size(); k += 64) other[k] = static_cast<std::uint8_t>(other[k] + 1);
    benchmark::DoNotOptimize(other.data());
    state.ResumeTiming();
    benchmark::DoNotOptimize(WatermarkRenderer::composite(std::move(own), options, seed, false, {threads, 64}));
  }
  setLabel(state, size, std::string(ProtectionModes::rawValue(mode)) + " in place, " + std::to_string(threads) +
                            (threads == 1 ? " thread" : " threads") + (cold ? ", left the cache" : ""));
}

// What the app's preview does when an option changes: the cached page,
// composed afresh on a copy, its bands on the threads the preview takes.
void BM_PreviewRecompose(benchmark::State& state) {
  const PageSize size = sizes[1];
  const auto mode = static_cast<ProtectionMode>(state.range(0));
  const Bitmap page = bench::samplePage(size.width, size.height);
  const WatermarkOptions options = optionsFor(mode);
  DocumentEngine::composePreview(page, options, "bench.pdf", 123456, 0);
  for (auto _ : state) benchmark::DoNotOptimize(DocumentEngine::composePreview(page, options, "bench.pdf", 123456, 0));
  setLabel(state, size, std::string(ProtectionModes::rawValue(mode)) + " preview");
}

void BM_JpegEncode(benchmark::State& state) {
  const PageSize size = sizes[state.range(0)];
  const Bitmap page = WatermarkRenderer::composite(bench::samplePage(size.width, size.height),
                                                   optionsFor(ProtectionMode::reinforced), 1, false);
  tjhandle encoder = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long jpegSize = 0;
  for (auto _ : state) {
    if (tjCompress2(encoder, page.data(), page.width(), page.stride(), page.height(), TJPF_BGRX, &jpeg,
                    &jpegSize, TJSAMP_420, 85, 0) != 0) {
      state.SkipWithError(tjGetErrorStr2(encoder));
      break;
    }
    benchmark::DoNotOptimize(jpegSize);
  }
  tjFree(jpeg);
  tjDestroy(encoder);
  setLabel(state, size, "jpeg q85");
}

} // namespace

BENCHMARK(BM_Composite)->ArgsProduct({{0, 1}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompositeInPlace)
    ->ArgsProduct({{0, 1}, {0, 1}, {1}, {0}})
    ->Args({0, 0, 4, 0})
    ->Args({1, 0, 4, 0})
    ->Args({2, 0, 1, 0})
    ->Args({2, 0, 4, 0})
    ->ArgsProduct({{0}, {0, 1}, {1}, {1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewRecompose)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
