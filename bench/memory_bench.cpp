// SPDX-License-Identifier: AGPL-3.0-or-later
// Memory of the largest accepted inputs: a PDF of many pages just under the
// 20 MB file limit, a 4000 x 4000 PNG and a 100-megapixel JPEG, each
// watermarked (and marked) in a fresh forked child.
//
//   build/<dir>/bench/memory_bench
//
// Counters: peak_MiB = growth of the child's resident set while it processes
// the document (the input bytes already in memory); page_bitmap_MiB = one
// output page bitmap (4 bytes a pixel); bitmaps = peak / page bitmap.
// A PDF's output is held twice at the end (the page images inside the output
// document, and the bytes written from it), so for PDFs the figure that must
// stay at a few, whatever the number of pages, is bitmaps_beside_output =
// (peak - 2 x output) / page bitmap.
#include "quorvenda/roads/DocumentEngine.h"
#include "quorvenda/core/FileRules.h"
#include "quorvenda/roads/ImagePipeline.h"
#include "quorvenda/roads/PDFPipeline.h"
#include "core/PdfDocument.h"
#include "support/Documents.h"
#include "support/Images.h"

#include "PeakMemory.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quorvenda;

namespace {

struct Input {
  testing::Bytes bytes;
  DocumentKind kind;
  double pageBitmapBytes; ///< one output page bitmap
  int pages;
};

// Pages of text with a picture each, as many as fit under the file limit.
const Input& largePdf() {
  static const Input input = [] {
    testing::PdfPageLayout page;
    for (int line = 0; line < 18; ++line)
      page.lines.push_back("Line " + std::to_string(line + 1) + ": statement of account, balance carried forward");
    page.image = true;
    const std::size_t perPage = testing::makePdf({page, page}).size() - testing::makePdf({page}).size();
    int pages = int(FileRules::maxFileSize / perPage);
    testing::Bytes pdf = testing::makePdf(std::vector<testing::PdfPageLayout>(pages, page));
    while (std::int64_t(pdf.size()) > FileRules::maxFileSize)
      pdf = testing::makePdf(std::vector<testing::PdfPageLayout>(--pages, page));
    const Pdf::Size size{page.width, page.height};
    const double scale = Pdf::outputScale(size);
    return Input{std::move(pdf), DocumentKind::pdf,
                 4.0 * std::round(scale * size.width) * std::round(scale * size.height), pages};
  }();
  return input;
}

const Input& largePng() {
  // A printed page rather than a photograph: a noisy photograph of this size
  // would not fit under the file limit as a PNG.
  static const Input input{testing::makePng(testing::documentPage(4000, 4000, 7)), DocumentKind::png,
                           4.0 * 4000 * 4000, 1};
  return input;
}

// 10000 x 10000 pixels, brought down to 4000 x 4000 by the engine.
const Input& largeJpeg() {
  static const Input input{testing::makeJpeg(testing::photoBitmap(10000, 10000, 11), std::nullopt, 75),
                           DocumentKind::jpeg, 4.0 * 4000 * 4000, 1};
  return input;
}

void peakMemory(benchmark::State& state, const Input& input) {
  if (std::int64_t(input.bytes.size()) > FileRules::maxFileSize) {
    state.SkipWithError("the input is larger than the file limit");
    return;
  }
  const WatermarkOptions options = testing::sampleOptions(ProtectionMode::reinforced, true);
  std::optional<bench::PeakMemory> peak;
  for (auto _ : state)
    peak = bench::peakMemoryInChild([&] { return DocumentEngine::process(input.bytes, input.kind, "large", options).size(); });
  if (!peak) {
    state.SkipWithError("processing failed");
    return;
  }
  const long growth = peak->growthKiB, outputSize = peak->outputBytes;
  state.counters["input_MiB"] = double(input.bytes.size()) / (1024 * 1024);
  state.counters["pages"] = input.pages;
  state.counters["output_MiB"] = double(outputSize) / (1024 * 1024);
  state.counters["peak_MiB"] = double(growth) / 1024;
  state.counters["page_bitmap_MiB"] = input.pageBitmapBytes / (1024 * 1024);
  state.counters["bitmaps"] = double(growth) * 1024 / input.pageBitmapBytes;
  state.counters["bitmaps_beside_output"] = (double(growth) * 1024 - 2.0 * double(outputSize)) / input.pageBitmapBytes;
}

void BM_PeakMemoryLargestPdf(benchmark::State& state) { peakMemory(state, largePdf()); }
void BM_PeakMemoryLargestPng(benchmark::State& state) { peakMemory(state, largePng()); }
void BM_PeakMemoryLargestJpeg(benchmark::State& state) { peakMemory(state, largeJpeg()); }

} // namespace

BENCHMARK(BM_PeakMemoryLargestPdf)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PeakMemoryLargestPng)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PeakMemoryLargestJpeg)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
