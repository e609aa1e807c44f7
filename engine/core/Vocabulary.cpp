// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/core/DocumentKind.h"
#include "quorvenda/core/EngineError.h"

namespace quorvenda {

// Turns error codes, document kinds and output types into fixed text, and finds errors and kinds
// again from that text. The reverse look-ups run the forward function over a list of cases and
// compare, so each spelling stands in one place. The views returned cover whole string literals,
// so they stay valid for the life of the program. The return after a switch serves only values
// outside the enumerators.
std::string_view code(EngineError error) {
  switch (error) {
  case EngineError::unreadable: return "unreadable";
  case EngineError::passwordProtected: return "passwordProtected";
  case EngineError::unsupported: return "unsupported";
  case EngineError::outputFailed: return "outputFailed";
  case EngineError::empty: return "empty";
  case EngineError::tooLarge: return "tooLarge";
  }
  return "unreadable";
}

std::optional<EngineError> engineErrorFromRaw(std::string_view raw) {
  for (EngineError error : EngineErrors::allCases)
    if (code(error) == raw) return error;
  return std::nullopt;
}

// The view's data can serve as a C string because code() returns whole literals, which end in a
// null character.
const char* EngineFailure::what() const noexcept { return code(error_).data(); }

namespace DocumentKinds {

std::string_view rawValue(DocumentKind kind) {
  switch (kind) {
  case DocumentKind::pdf: return "pdf";
  case DocumentKind::jpeg: return "jpeg";
  case DocumentKind::png: return "png";
  case DocumentKind::heic: return "heic";
  }
  return "pdf";
}

std::optional<DocumentKind> fromRaw(std::string_view raw) {
  // A kind missing from this list would not be found, even if rawValue() knew it.
  for (DocumentKind kind : {DocumentKind::pdf, DocumentKind::jpeg, DocumentKind::png, DocumentKind::heic})
    if (rawValue(kind) == raw) return kind;
  return std::nullopt;
}

std::string_view label(DocumentKind kind) {
  switch (kind) {
  case DocumentKind::pdf: return "PDF";
  case DocumentKind::jpeg: return "JPG";
  case DocumentKind::png: return "PNG";
  case DocumentKind::heic: return "HEIC";
  }
  return "PDF";
}

bool isImage(DocumentKind kind) { return kind != DocumentKind::pdf; }

OutputType outputType(DocumentKind kind) {
  switch (kind) {
  case DocumentKind::pdf: return OutputType::pdf;
  case DocumentKind::png: return OutputType::png;
  case DocumentKind::jpeg:
  case DocumentKind::heic: return OutputType::jpeg;
  }
  return OutputType::jpeg;
}

std::string_view outputExtension(DocumentKind kind) {
  // Goes by the written format, not the kind: heic maps to jpeg and so gets "jpg".
  switch (outputType(kind)) {
  case OutputType::pdf: return "pdf";
  case OutputType::jpeg: return "jpg";
  case OutputType::png: return "png";
  }
  return "jpg";
}

} // namespace DocumentKinds

namespace OutputTypes {
std::string_view mimeType(OutputType type) {
  switch (type) {
  case OutputType::pdf: return "application/pdf";
  case OutputType::jpeg: return "image/jpeg";
  case OutputType::png: return "image/png";
  }
  return "application/octet-stream";
}
} // namespace OutputTypes

} // namespace quorvenda
