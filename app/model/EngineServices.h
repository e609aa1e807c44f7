// SPDX-License-Identifier: AGPL-3.0-or-later
// The engine operations the application models call, gathered as replaceable
// functions. The application uses real(); tests put controllable fakes in their
// place, which keeps timing-dependent cases (late results, cancellation) exact.
// Every function may run on any thread and must not touch the models.
#pragma once

#include "quorvenda/core/Bitmap.h"
#include "quorvenda/core/DocumentKind.h"
#include "quorvenda/core/Progress.h"
#include "quorvenda/mark/DocumentVerifier.h"
#include "quorvenda/roads/WatermarkOutcome.h"
#include "quorvenda/watermark/WatermarkOptions.h"

#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <string_view>
#include <vector>

namespace quorvenda {

using Bytes = std::span<const std::uint8_t>;

struct EngineServices {
  std::function<int(Bytes data, DocumentKind kind)> pageCount;
  std::function<Bitmap(Bytes data, DocumentKind kind, int pageIndex, int maxSide)> renderPreviewBase;
  std::function<Bitmap(const Bitmap& base, const WatermarkOptions& options, std::string_view fileName,
                       std::int64_t fileSize, int pageIndex)>
      composePreview;
  /// The roads' outputs with the pages whose mark does not read back.
  std::function<WatermarkOutcome(Bytes data, DocumentKind kind, std::string_view fileName,
                                 const WatermarkOptions& options, std::stop_token stop)>
      watermarkImage;
  std::function<WatermarkOutcome(Bytes data, std::string_view fileName, const WatermarkOptions& options,
                                 const Progress& progress, std::stop_token stop)>
      watermarkPDF;
  std::function<VerificationResult(Bytes data, DocumentKind kind, std::int64_t today, const Progress& progress,
                                   std::stop_token stop, const DocumentVerifier::StageReport& stage)>
      verify;

  /// The engine library itself.
  static EngineServices real();
};

} // namespace quorvenda
