// SPDX-License-Identifier: AGPL-3.0-or-later
// Verifying the 20-page statement written by the PDF road: through the page
// JPEGs (what verify does for our own outputs) and, for the same pages, through
// rendering at 150 dpi and reading the bitmap (what it does for other PDFs).
//
//   build/<dir>/bench/verify_bench
#include "StatementPdf.h"
#include "quorvenda/roads/PDFPipeline.h"
#include "core/PdfDocument.h"
#include "quorvenda/mark/DocumentVerifier.h"
#include "quorvenda/mark/InvisibleMark.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

using namespace quorvenda;

namespace {

double msPerPage(const benchmark::State& state, std::chrono::steady_clock::time_point start, int pages) {
  const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / (static_cast<double>(state.iterations()) * std::max(pages, 1));
}

const std::vector<std::uint8_t>& markedOutput() {
  static const std::vector<std::uint8_t> output = PDFPipeline::watermark(
      bench::statementPdf(), "statement.pdf", testing::sampleOptions(ProtectionMode::reinforced, true));
  return output;
}

void BM_VerifyFastPath(benchmark::State& state) {
  const auto& pdf = markedOutput();
  int pages = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const VerificationResult result = DocumentVerifier::verify(pdf, DocumentKind::pdf, 16383);
    if (!result.isFound()) state.SkipWithError("mark not found");
    pages = result.pageCount();
  }
  state.counters["ms_per_page"] = msPerPage(state, start, pages);
}

void BM_VerifyRenderPath(benchmark::State& state) {
  const auto& pdf = markedOutput();
  int pages = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const Pdf::Document document = Pdf::open(pdf);
    pages = document.pageCount();
    for (int i = 0; i < pages; ++i) {
      const Pdf::Page page = document.page(i);
      const Bitmap bitmap = Pdf::render(page, Pdf::outputScale(Pdf::pageSize(page)));
      if (!InvisibleMark::read(bitmap, 16383)) state.SkipWithError("mark not found by rendering");
    }
  }
  state.counters["ms_per_page"] = msPerPage(state, start, pages);
}

} // namespace

BENCHMARK(BM_VerifyFastPath)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_VerifyRenderPath)->Unit(benchmark::kMillisecond)->MinTime(3);

BENCHMARK_MAIN();
