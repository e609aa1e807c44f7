// SPDX-License-Identifier: AGPL-3.0-or-later
// Kept apart from the models so that programs which only use fakes do not link the engine's roads.
#include "model/EngineServices.h"

#include "quorvenda/roads/DocumentEngine.h"
#include "quorvenda/roads/ImagePipeline.h"
#include "quorvenda/roads/PDFPipeline.h"

namespace quorvenda {

// Fills each function slot of an EngineServices with a lambda that hands its arguments unchanged
// to the engine. The models keep a copy of the result and call the engine through it, which is
// what lets fakes take its place. The lambdas capture nothing, so copies share no state and can be
// handed to worker threads. Exceptions from the engine pass through to the caller.
EngineServices EngineServices::real() {
  EngineServices e;
  e.pageCount = [](Bytes data, DocumentKind kind) { return DocumentEngine::pageCount(data, kind); };
  e.renderPreviewBase = [](Bytes data, DocumentKind kind, int pageIndex, int maxSide) {
    return DocumentEngine::renderPreviewBase(data, kind, pageIndex, maxSide);
  };
  e.composePreview = [](const Bitmap& base, const WatermarkOptions& options, std::string_view fileName,
                        std::int64_t fileSize, int pageIndex) {
    return DocumentEngine::composePreview(base, options, fileName, fileSize, pageIndex);
  };
  // Takes a document kind but no progress callback, the reverse of the PDF slot below; the caller
  // has to report an image's progress itself.
  e.watermarkImage = [](Bytes data, DocumentKind kind, std::string_view fileName, const WatermarkOptions& options,
                        std::stop_token stop) { return ImagePipeline::watermarkWithOutcome(data, kind, fileName, options, stop); };
  e.watermarkPDF = [](Bytes data, std::string_view fileName, const WatermarkOptions& options,
                      const Progress& progress, std::stop_token stop) {
    return PDFPipeline::watermarkWithOutcome(data, fileName, options, progress, stop);
  };
  e.verify = [](Bytes data, DocumentKind kind, std::int64_t today, const Progress& progress, std::stop_token stop,
                const DocumentVerifier::StageReport& stage) {
    return DocumentVerifier::verify(data, kind, today, progress, stop, stage);
  };
  return e;
}

} // namespace quorvenda
