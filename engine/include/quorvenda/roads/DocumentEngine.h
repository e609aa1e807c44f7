// SPDX-License-Identifier: AGPL-3.0-or-later
// DocumentEngine: any document, PDF or image, alike for previews.
#pragma once

#include "quorvenda/core/Bitmap.h"
#include "quorvenda/core/DocumentKind.h"
#include "quorvenda/core/Progress.h"
#include "quorvenda/watermark/WatermarkOptions.h"

#include <cstdint>
#include <span>
#include <stop_token>
#include <string_view>
#include <vector>

namespace quorvenda::DocumentEngine {

inline constexpr int previewMaxSide = 1600;

/// Pages of a PDF, 1 for a readable image. Throws EngineFailure.
int pageCount(std::span<const std::uint8_t> data, DocumentKind kind);

/// The unwatermarked page for previews; the index is clamped into the pages,
/// PDF scale capped at 4. Throws EngineFailure.
Bitmap renderPreviewBase(std::span<const std::uint8_t> data, DocumentKind kind, int pageIndex, int maxSide);

/// The watermarked preview (the base itself in mode invisible). Throws EngineFailure.
Bitmap composePreview(const Bitmap& base, const WatermarkOptions& options, std::string_view fileName,
                      std::int64_t fileSize, int pageIndex);

/// The whole document through its road. Throws EngineFailure or Cancelled.
std::vector<std::uint8_t> process(std::span<const std::uint8_t> data, DocumentKind kind,
                                  std::string_view fileName, const WatermarkOptions& options,
                                  const Progress& progress = {}, std::stop_token stopToken = {});

} // namespace quorvenda::DocumentEngine
