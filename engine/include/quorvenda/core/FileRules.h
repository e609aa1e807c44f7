// SPDX-License-Identifier: AGPL-3.0-or-later
// FileRules: which input files are accepted, and how sizes are shown.
// Content types are MIME types ("application/pdf", "image/heic", ...).
#pragma once

#include "quorvenda/core/DocumentKind.h"
#include "quorvenda/core/EngineError.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvenda::FileRules {

inline constexpr std::int64_t maxFileSize = 20 * 1024 * 1024;
inline constexpr int maxFiles = 10;

/// PDF, JPEG, PNG, HEIC, HEIF, in this order.
inline constexpr std::array<std::string_view, 5> acceptedTypes = {
    "application/pdf", "image/jpeg", "image/png", "image/heic", "image/heif"};
/// File-name extensions recognised by detectKind, lower case.
inline constexpr std::array<std::string_view, 9> acceptedExtensions = {
    "pdf", "jpg", "jpeg", "jpe", "jfif", "png", "heic", "heif", "hif"};

/// The images only verify reads (see detectVerifyKind): WebP, AVIF, in this order.
inline constexpr std::array<std::string_view, 2> verifyOnlyTypes = {"image/webp", "image/avif"};
/// Their file-name extensions, lower case.
inline constexpr std::array<std::string_view, 2> verifyOnlyExtensions = {"webp", "avif"};

enum class SizeUnit { bytes, kilobytes, megabytes };

struct SizeParts {
  double value = 0;
  SizeUnit unit = SizeUnit::bytes;
  bool operator==(const SizeParts&) const = default;
};

/// The extension decides when it is a known one; otherwise the content type
/// (or, without one, the type the extension stands for) must conform to one
/// of the accepted types.
std::optional<DocumentKind> detectKind(std::string_view fileName,
                                       std::optional<std::string_view> contentType = std::nullopt);

/// What verify takes: detectKind's kinds, and the images that only verify
/// reads, WebP and AVIF (what messengers and screenshot tools write), given
/// as DocumentKind::png: the verifier decodes every image by its content, so
/// for it the kind only tells a PDF from an image. Never pass this result to
/// the roads, which keep refusing those formats.
std::optional<DocumentKind> detectVerifyKind(std::string_view fileName,
                                             std::optional<std::string_view> contentType = std::nullopt);

/// unsupported, then empty, then tooLarge (exactly maxFileSize is accepted); nothing when acceptable.
std::optional<EngineError> validate(std::string_view fileName, std::int64_t size,
                                    std::optional<std::string_view> contentType = std::nullopt);

/// Bytes up to 1023, whole kilobytes up to 1,048,575, else megabytes to one decimal.
std::optional<SizeParts> sizeParts(std::int64_t bytes);

/// Text after the last dot of the last path component, when that dot is
/// neither the first nor the last character of the component.
std::string_view pathExtension(std::string_view fileName);

} // namespace quorvenda::FileRules
