// SPDX-License-Identifier: AGPL-3.0-or-later
// Memory of the largest accepted inputs: a PDF of many pages just under the
// 20 MB file limit, a 4000 x 4000 PNG and a 100-megapixel JPEG, each
// watermarked (and marked) in a fresh forked child. Then the worst inputs the
// limits still accept, each of which must stay under 1 GiB and 60 s: a PDF at
// the page limit, a page that runs into the drawing budget, a JPEG at the
// pixel limit and a HEIC with alpha at its pixel limit (when libheif can
// encode one here).
//
//   build/<dir>/bench/memory_bench
//
// Counters: seconds = wall time of the whole document in the child;
// refused = 1 when the engine refused it (the budget abort is meant to);
// peak_MiB = growth of the child's resident set while it processes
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
#include "support/RawPdf.h"
#include "support/StreamedJpeg.h"

#include "PeakMemory.h"

#include <benchmark/benchmark.h>

#include <chrono>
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
    testing::Bytes pdf = testing::makePdf(std::vector<testing::PdfPageLayout>(static_cast<std::size_t>(pages), page));
    while (std::int64_t(pdf.size()) > FileRules::maxFileSize)
      pdf = testing::makePdf(std::vector<testing::PdfPageLayout>(static_cast<std::size_t>(--pages), page));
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

// As many text pages as the page limit accepts.
const Input& mostPagesPdf() {
  static const Input input = [] {
    const testing::PdfPageLayout page = testing::textPage();
    testing::Bytes pdf = testing::makePdf(std::vector<testing::PdfPageLayout>(PDFPipeline::maxPages, page));
    const Pdf::Size size{page.width, page.height};
    const double scale = Pdf::outputScale(size);
    return Input{std::move(pdf), DocumentKind::pdf,
                 4.0 * std::round(scale * size.width) * std::round(scale * size.height), PDFPipeline::maxPages};
  }();
  return input;
}

// One Letter page of transparency groups nested 20 deep, each drawing the next
// twice: it runs until the drawing budget stops it.
const Input& budgetAbortPdf() {
  static const Input input = [] {
    testing::RawPdf pdf;
    const std::string leaf = "0 0 1 rg 0 0 612 792 re f", twice = "/X Do /X Do";
    int inner = pdf.addStream("<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency >> >>",
                              testing::Bytes(leaf.begin(), leaf.end()));
    for (int depth = 0; depth < 20; ++depth)
      inner = pdf.addStream("<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency >> "
                            "/Resources << /XObject << /X " + testing::RawPdf::ref(inner) + " >> >> >>",
                            testing::Bytes(twice.begin(), twice.end()));
    testing::RawPdf::Page page;
    page.width = 612;
    page.height = 792;
    page.resources = "<< /XObject << /X " + testing::RawPdf::ref(inner) + " >> >>";
    page.content = "/X Do";
    return Input{pdf.withPages({page}), DocumentKind::pdf, 4.0 * 1275 * 1650, 1};
  }();
  return input;
}

// 20000 x 12500 pixels in colour, the JPEG pixel limit, written a row at a time.
const Input& limitJpeg() {
  static const Input input{testing::makeStreamedJpeg(20000, 12500, true, false), DocumentKind::jpeg,
                           4.0 * 4000 * 2500, 1};
  return input;
}

// 8000 x 8000 pixels with alpha, the HEIF pixel limit.
const Input& limitHeic() {
  static const Input input = [] {
    // A printed page rather than a photograph, so that it fits under the file limit.
    Bitmap picture = testing::documentPage(8000, 8000, 13);
    std::optional<Bitmap> transparent = Bitmap::create(8000, 8000, AlphaKind::premultiplied);
    for (int y = 0; y < 8000; ++y) {
      const std::uint32_t* in = picture.row(y);
      std::uint32_t* out = transparent->mutableRow(y);
      for (int x = 0; x < 8000; ++x) out[x] = x < 4000 ? in[x] : 0x80000000u | ((in[x] >> 1) & 0x7F7F7Fu);
    }
    picture = Bitmap();
    std::optional<testing::Bytes> heic = testing::makeHeic(*transparent);
    return Input{heic.value_or(testing::Bytes{}), DocumentKind::heic, 4.0 * 4000 * 4000, 1};
  }();
  return input;
}

void peakMemory(benchmark::State& state, const Input& input) {
  if (std::int64_t(input.bytes.size()) > FileRules::maxFileSize) {
    state.SkipWithError("the input is larger than the file limit");
    return;
  }
  const WatermarkOptions options = testing::sampleOptions(ProtectionMode::reinforced, true);
  if (input.bytes.empty()) {
    state.SkipWithError("no encoder for this format here");
    return;
  }
  std::optional<bench::PeakMemory> peak;
  // The child reports a refusal as an output of -1 bytes, so that a refused
  // document still has its figures.
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state)
    peak = bench::peakMemoryInChild([&]() -> long {
      try {
        return long(DocumentEngine::process(input.bytes, input.kind, "large", options).size());
      } catch (const EngineFailure&) {
        return -1;
      }
    });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (!peak) {
    state.SkipWithError("processing failed");
    return;
  }
  const long growth = peak->growthKiB, outputSize = std::max(0L, peak->outputBytes);
  state.counters["seconds"] = seconds;
  state.counters["refused"] = peak->outputBytes < 0 ? 1 : 0;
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
void BM_WorstPdfAtThePageLimit(benchmark::State& state) { peakMemory(state, mostPagesPdf()); }
void BM_WorstPdfPageBudgetAbort(benchmark::State& state) { peakMemory(state, budgetAbortPdf()); }
void BM_WorstJpegAtThePixelLimit(benchmark::State& state) { peakMemory(state, limitJpeg()); }
void BM_WorstHeicWithAlphaAtThePixelLimit(benchmark::State& state) { peakMemory(state, limitHeic()); }

} // namespace

BENCHMARK(BM_PeakMemoryLargestPdf)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PeakMemoryLargestPng)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PeakMemoryLargestJpeg)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WorstPdfAtThePageLimit)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WorstPdfPageBudgetAbort)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WorstJpegAtThePixelLimit)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WorstHeicWithAlphaAtThePixelLimit)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
