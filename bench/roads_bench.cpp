// SPDX-License-Identifier: AGPL-3.0-or-later
// The PDF road against its floor. Processing a page costs at least drawing it
// at 150 dpi and encoding the JPEG at quality 85; everything else (overlay,
// mark, writing the PDF) should add little on top of that.
//
//   build/<dir>/bench/roads_bench
//
// Counters: ms_per_page for each benchmark; ratio = processing / floor, both
// timed back to back in the same iterations; peak_MiB = the growth of the
// resident set while one 20-page document is processed in a fresh child.
#include "quorvenda/roads/ImagePipeline.h"
#include "quorvenda/roads/PDFPipeline.h"
#include "core/PdfDocument.h"
#include "PeakMemory.h"
#include "StatementPdf.h"
#include "support/Documents.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quorvenda;

namespace {

constexpr int pageCount = 20;

const testing::Bytes& document() { return bench::statementPdf(); }

std::vector<std::uint8_t> process(const testing::Bytes& pdf) {
  static const WatermarkOptions options = testing::sampleOptions(ProtectionMode::reinforced, true);
  return PDFPipeline::watermark(pdf, "statement.pdf", options);
}

// Open, draw every page at the output scale and encode it: nothing more.
std::size_t floorRun(const testing::Bytes& pdf) {
  const Pdf::Document doc = Pdf::open(pdf);
  std::size_t bytes = 0;
  for (int i = 0; i < doc.pageCount(); ++i) {
    const Pdf::Page page = doc.page(i);
    const Bitmap bitmap = Pdf::render(page, Pdf::outputScale(Pdf::pageSize(page)));
    bytes += ImagePipeline::encode(bitmap, OutputType::jpeg, PDFPipeline::jpegQuality).size();
  }
  return bytes;
}

// Runs the body once per iteration and reports its mean time per page.
template <class Body> void perPage(benchmark::State& state, Body&& body) {
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    body();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["ms_per_page"] = seconds * 1e3 / (double(state.iterations()) * pageCount);
}

void BM_Process(benchmark::State& state) {
  const testing::Bytes& pdf = document();
  std::size_t outputSize = 0;
  perPage(state, [&] { outputSize = process(pdf).size(); });
  state.counters["output_KiB"] = double(outputSize) / 1024;
}

void BM_Floor(benchmark::State& state) {
  const testing::Bytes& pdf = document();
  perPage(state, [&] { benchmark::DoNotOptimize(floorRun(pdf)); });
}

void BM_ProcessToFloorRatio(benchmark::State& state) {
  const testing::Bytes& pdf = document();
  double processing = 0, floor = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(process(pdf));
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(floorRun(pdf));
    const auto t2 = std::chrono::steady_clock::now();
    processing += std::chrono::duration<double>(t1 - t0).count();
    floor += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
  }
  state.counters["process_ms_per_page"] = processing * 1e3 / (double(state.iterations()) * pageCount);
  state.counters["floor_ms_per_page"] = floor * 1e3 / (double(state.iterations()) * pageCount);
  state.counters["ratio"] = processing / floor;
}

// One document in a forked child, so that earlier runs leave no high-water
// mark behind; the child reports how far its resident set grew.
void BM_PeakMemoryOfOneDocument(benchmark::State& state) {
  const testing::Bytes& pdf = document();
  std::optional<bench::PeakMemory> peak;
  for (auto _ : state) peak = bench::peakMemoryInChild([&] { return process(pdf).size(); });
  if (!peak) {
    state.SkipWithError("processing failed");
    return;
  }
  const long growth = peak->growthKiB, outputSize = peak->outputBytes;
  state.counters["peak_MiB"] = double(growth) / 1024;
  state.counters["output_MiB"] = double(outputSize) / (1024 * 1024);
  // One page's bitmaps: the rendered page and the composited copy, 4 bytes a pixel.
  state.counters["page_bitmap_MiB"] = 1240.0 * 1754 * 4 / (1024 * 1024);
}

} // namespace

BENCHMARK(BM_Process)->Unit(benchmark::kMillisecond)->MinTime(5);
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->MinTime(5);
BENCHMARK(BM_ProcessToFloorRatio)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_PeakMemoryOfOneDocument)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
