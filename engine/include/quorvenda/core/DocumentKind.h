// SPDX-License-Identifier: AGPL-3.0-or-later
// The four kinds of document the system accepts, and the format each is written in.
#pragma once

#include <optional>
#include <string_view>

namespace quorvenda {

enum class DocumentKind { pdf, jpeg, png, heic };

/// The three formats the engine writes.
enum class OutputType { pdf, jpeg, png };

namespace DocumentKinds {
/// The raw value: "pdf", "jpeg", "png", "heic".
std::string_view rawValue(DocumentKind kind);
/// Exact match of a raw value; "jpg" gives nothing.
std::optional<DocumentKind> fromRaw(std::string_view raw);
/// Badge text: "PDF", "JPG", "PNG", "HEIC".
std::string_view label(DocumentKind kind);
bool isImage(DocumentKind kind);
/// HEIC is written as JPEG; every other kind keeps its format.
OutputType outputType(DocumentKind kind);
/// Extension of output names: "pdf", "jpg", "png", "jpg".
std::string_view outputExtension(DocumentKind kind);
} // namespace DocumentKinds

namespace OutputTypes {
/// Public MIME type of the format ("application/pdf", "image/jpeg", "image/png").
std::string_view mimeType(OutputType type);
} // namespace OutputTypes

} // namespace quorvenda
