// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/core/FileRules.h"
#include "quorvenda/core/OutputNaming.h"

#include "core/Unicode.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace quorvenda {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return out;
}

std::string_view lastComponent(std::string_view fileName) {
  const std::size_t slash = fileName.find_last_of('/');
  return slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
}

// MIME types that conform to each accepted type, as the desktop type databases
// alias them, checked in the order PDF, PNG, JPEG, HEIC, HEIF.
struct Conformance {
  std::string_view mime;
  DocumentKind kind;
};
constexpr Conformance conformances[] = {
    {"application/pdf", DocumentKind::pdf},   {"application/x-pdf", DocumentKind::pdf},
    {"image/png", DocumentKind::png},         {"image/apng", DocumentKind::png},
    {"image/jpeg", DocumentKind::jpeg},       {"image/jpg", DocumentKind::jpeg},
    {"image/pjpeg", DocumentKind::jpeg},      {"image/heic", DocumentKind::heic},
    {"image/heic-sequence", DocumentKind::heic}, {"image/heif", DocumentKind::heic},
    {"image/heif-sequence", DocumentKind::heic},
};

// Extensions outside the recognised table whose system type still conforms.
struct ExtensionType {
  std::string_view extension;
  std::string_view mime;
};
constexpr ExtensionType extensionTypes[] = {
    {"jfi", "image/jpeg"}, {"jif", "image/jpeg"}, {"pjpeg", "image/pjpeg"}, {"pjp", "image/jpeg"},
    {"apng", "image/apng"}, {"heics", "image/heic-sequence"}, {"heifs", "image/heif-sequence"},
    {"avci", "image/heif"},
};

std::optional<DocumentKind> kindOfExtension(std::string_view ext) {
  if (ext == "pdf") return DocumentKind::pdf;
  if (ext == "jpg" || ext == "jpeg" || ext == "jpe" || ext == "jfif") return DocumentKind::jpeg;
  if (ext == "png") return DocumentKind::png;
  if (ext == "heic" || ext == "heif" || ext == "hif") return DocumentKind::heic;
  return std::nullopt;
}

} // namespace

namespace FileRules {

std::string_view pathExtension(std::string_view fileName) {
  const std::string_view name = lastComponent(fileName);
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
  return name.substr(dot + 1);
}

std::optional<DocumentKind> detectKind(std::string_view fileName, std::optional<std::string_view> contentType) {
  const std::string ext = lower(pathExtension(fileName));
  if (auto kind = kindOfExtension(ext)) return kind;

  std::string type;
  if (contentType) {
    type = lower(Unicode::trimSpacesAndTabs(*contentType));
    // Parameters ("; charset=...") do not change the type.
    if (const auto semicolon = type.find(';'); semicolon != std::string::npos)
      type = Unicode::trimSpacesAndTabs(type.substr(0, semicolon));
  } else {
    if (ext.empty()) return std::nullopt;
    const auto it = std::find_if(std::begin(extensionTypes), std::end(extensionTypes),
                                 [&](const ExtensionType& e) { return e.extension == ext; });
    if (it == std::end(extensionTypes)) return std::nullopt;
    type = it->mime;
  }
  for (const Conformance& c : conformances)
    if (c.mime == type) return c.kind;
  return std::nullopt;
}

std::optional<DocumentKind> detectVerifyKind(std::string_view fileName, std::optional<std::string_view> contentType) {
  if (auto kind = detectKind(fileName, contentType)) return kind;
  const std::string ext = lower(pathExtension(fileName));
  std::string type = contentType ? lower(Unicode::trimSpacesAndTabs(*contentType)) : std::string();
  if (const auto semicolon = type.find(';'); semicolon != std::string::npos)
    type = Unicode::trimSpacesAndTabs(type.substr(0, semicolon));
  if (ext == "webp" || ext == "avif" || type == "image/webp" || type == "image/avif") return DocumentKind::png;
  return std::nullopt;
}

std::optional<EngineError> validate(std::string_view fileName, std::int64_t size,
                                    std::optional<std::string_view> contentType) {
  if (!detectKind(fileName, contentType)) return EngineError::unsupported;
  if (size == 0) return EngineError::empty;
  if (size > maxFileSize) return EngineError::tooLarge;
  return std::nullopt;
}

std::optional<SizeParts> sizeParts(std::int64_t bytes) {
  if (bytes < 0) return std::nullopt;
  if (bytes <= 1023) return SizeParts{static_cast<double>(bytes), SizeUnit::bytes};
  if (bytes <= 1'048'575) return SizeParts{std::round(static_cast<double>(bytes) / 1024), SizeUnit::kilobytes};
  return SizeParts{std::round(static_cast<double>(bytes) / 1'048'576 * 10) / 10, SizeUnit::megabytes};
}

} // namespace FileRules

namespace OutputNaming {

std::string baseName(std::string_view fileName) {
  std::string_view stem = fileName;
  const std::string_view ext = FileRules::pathExtension(fileName);
  if (!ext.empty()) stem.remove_suffix(ext.size() + 1);
  std::string trimmed = Unicode::trimSpacesAndTabs(stem);
  return trimmed.empty() ? std::string("document") : trimmed;
}

std::string outputFileName(std::string_view originalName, DocumentKind kind, std::string_view suffix) {
  std::string name = baseName(originalName);
  name += '-';
  name += suffix;
  name += '.';
  name += DocumentKinds::outputExtension(kind);
  return name;
}

bool occupied(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(path, ec);
  // An unreadable status counts as taken: never risk handing out a used name.
  if (ec) return ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory;
  return status.type() != std::filesystem::file_type::not_found;
}

std::filesystem::path uniqueURL(const std::filesystem::path& folder, std::string_view fileName,
                                const ExistsFunction& exists) {
  // Only a plain name may land in the folder: "../x" or "/etc/x" must not escape it.
  fileName = lastComponent(fileName);
  std::filesystem::path candidate = folder / std::filesystem::path(std::string(fileName));
  if (!exists(candidate)) return candidate;
  const std::string_view ext = FileRules::pathExtension(fileName);
  std::string_view stem = fileName;
  if (!ext.empty()) stem.remove_suffix(ext.size() + 1);
  for (unsigned long long n = 2;; ++n) {
    std::string name(stem);
    name += " (" + std::to_string(n) + ")";
    if (!ext.empty()) {
      name += '.';
      name += ext;
    }
    candidate = folder / std::filesystem::path(name);
    if (!exists(candidate)) return candidate;
  }
}

} // namespace OutputNaming

} // namespace quorvenda
