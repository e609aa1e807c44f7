// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/core/FileRules.h"
#include "quorvenda/core/OutputNaming.h"

#include "core/Unicode.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <system_error>

namespace quorvenda {

namespace {

// Folds A to Z only, whatever the locale, so the bytes of UTF-8 characters pass through untouched.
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
// Compared for exact equality with a type already lowercased and stripped of parameters, so
// entries must be written in lower case. HEIF types map to the heic kind, as the "heif" extension
// does.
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
// Each MIME type here must also stand in conformances; detectKind looks it up there, and an entry
// without a match would yield no kind.
constexpr ExtensionType extensionTypes[] = {
    {"jfi", "image/jpeg"}, {"jif", "image/jpeg"}, {"pjpeg", "image/pjpeg"}, {"pjp", "image/jpeg"},
    {"apng", "image/apng"}, {"heics", "image/heic-sequence"}, {"heifs", "image/heif-sequence"},
    {"avci", "image/heif"},
};

// Expects the extension in lower case and without its dot.
std::optional<DocumentKind> kindOfExtension(std::string_view ext) {
  if (ext == "pdf") return DocumentKind::pdf;
  if (ext == "jpg" || ext == "jpeg" || ext == "jpe" || ext == "jfif") return DocumentKind::jpeg;
  if (ext == "png") return DocumentKind::png;
  if (ext == "heic" || ext == "heif" || ext == "hif") return DocumentKind::heic;
  return std::nullopt;
}

} // namespace

namespace FileRules {

// The result is a view into fileName and lives no longer than it. "a.tar.gz" gives "gz"; ".pdf",
// "a." and "dir.d/file" give nothing, because a leading or final dot starts no extension and dots
// in folders do not count.
std::string_view pathExtension(std::string_view fileName) {
  const std::string_view name = lastComponent(fileName);
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
  return name.substr(dot + 1);
}

// A recognised extension wins over the content type: "scan.png" sent as application/pdf is a PNG.
// Otherwise a given content type decides alone, and the extensionTypes table is consulted only
// when none was given. So "x.jfi" is a JPEG by itself, but nothing when it comes with
// application/octet-stream.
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

// Accepts everything detectKind does, and beyond that files whose extension or type is on the
// verify-only lists. Those are reported as png, so the kind alone does not tell a caller that the
// bytes are PNG. validate does not use this function and still calls such files unsupported.
std::optional<DocumentKind> detectVerifyKind(std::string_view fileName, std::optional<std::string_view> contentType) {
  if (auto kind = detectKind(fileName, contentType)) return kind;
  const std::string ext = lower(pathExtension(fileName));
  std::string type = contentType ? lower(Unicode::trimSpacesAndTabs(*contentType)) : std::string();
  if (const auto semicolon = type.find(';'); semicolon != std::string::npos)
    type = Unicode::trimSpacesAndTabs(type.substr(0, semicolon));
  const auto listed = [](const auto& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
  };
  if (listed(verifyOnlyExtensions, ext) || listed(verifyOnlyTypes, type)) return DocumentKind::png;
  return std::nullopt;
}

std::optional<EngineError> validate(std::string_view fileName, std::int64_t size,
                                    std::optional<std::string_view> contentType) {
  // The kind is checked before the size, so an empty file of an unknown type is reported as
  // unsupported, not as empty.
  if (!detectKind(fileName, contentType)) return EngineError::unsupported;
  if (size == 0) return EngineError::empty;
  if (size > maxFileSize) return EngineError::tooLarge;
  return std::nullopt;
}

// Kilobytes are rounded to whole numbers and megabytes to one decimal: 1536 gives 2 kilobytes,
// 1,310,720 gives 1.3 megabytes. The unit is chosen before rounding, so 1,048,575 bytes come out
// as 1024 kilobytes rather than 1 megabyte.
std::optional<SizeParts> sizeParts(std::int64_t bytes) {
  if (bytes < 0) return std::nullopt;
  if (bytes <= 1023) return SizeParts{static_cast<double>(bytes), SizeUnit::bytes};
  if (bytes <= 1'048'575) return SizeParts{std::round(static_cast<double>(bytes) / 1024), SizeUnit::kilobytes};
  return SizeParts{std::round(static_cast<double>(bytes) / 1'048'576 * 10) / 10, SizeUnit::megabytes};
}

} // namespace FileRules

namespace OutputNaming {

// Drops the extension with its dot, then trims: "report.pdf" gives "report". A stem of nothing but
// blanks becomes "document", so the result is never empty. ".pdf" has no extension by
// pathExtension's rule and stays whole.
std::string baseName(std::string_view fileName) {
  std::string_view stem = fileName;
  const std::string_view ext = FileRules::pathExtension(fileName);
  if (!ext.empty()) stem.remove_suffix(ext.size() + 1);
  std::string trimmed = Unicode::trimSpacesAndTabs(stem);
  return trimmed.empty() ? std::string("document") : trimmed;
}

// The extension comes from the output kind, not from the original name. outputNameParts builds the
// same name in pieces, so the two must change together.
std::string outputFileName(std::string_view originalName, DocumentKind kind, std::string_view suffix) {
  std::string name = baseName(originalName);
  name += '-';
  name += suffix;
  name += '.';
  name += DocumentKinds::outputExtension(kind);
  return name;
}

// Keeps only the last path component, and unlike baseName neither trims it nor puts a default in
// place of an empty stem. With no tail, the whole stem is head, which candidate may shorten.
NameParts NameParts::of(std::string_view fileName) {
  fileName = lastComponent(fileName);
  const std::string_view ext = FileRules::pathExtension(fileName);
  std::string_view stem = fileName;
  if (!ext.empty()) stem.remove_suffix(ext.size() + 1);
  return {std::string(stem), {}, std::string(ext)};
}

std::string NameParts::fileName() const {
  std::string name = head + tail;
  if (!extension.empty()) name += '.' + extension;
  return name;
}

// Keeps the suffix apart as the tail so that candidate can shorten the document's name and still
// leave the suffix whole.
NameParts outputNameParts(std::string_view originalName, DocumentKind kind, std::string_view suffix) {
  return {baseName(originalName), "-" + std::string(suffix), std::string(DocumentKinds::outputExtension(kind))};
}

// pathconf returns -1 both on failure and when there is no fixed limit; either way 255 is used.
std::size_t nameMax(const std::filesystem::path& folder) {
  errno = 0;
  const long max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return max > 0 ? static_cast<std::size_t>(max) : 255;
}

namespace {
// The longest prefix of text of at most maxBytes bytes that ends on a character boundary.
std::string_view cutToBytes(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  std::size_t keep = 0;
  // Characters are at least one byte each, so maxBytes + 1 of them reach past the limit.
  for (std::size_t end : Unicode::characterEnds(text, maxBytes + 1)) {
    if (end > maxBytes) break;
    keep = end;
  }
  return text.substr(0, keep);
}
} // namespace

// Fits stem, number and extension into maxBytes by shortening the head first. With head "report",
// tail "-x", extension "pdf", n = 2 and 14 bytes, " (2).pdf" takes 8 and leaves room for 6; the
// tail needs 2, so the head is cut to "repo", giving "repo-x (2).pdf".
std::optional<std::string> candidate(const NameParts& name, unsigned n, std::size_t maxBytes) {
  std::string fixed;
  if (n >= 2) fixed = " (" + std::to_string(n) + ")";
  if (!name.extension.empty()) fixed += '.' + name.extension;
  // Equality fails too, because at least one byte must remain for the stem.
  if (fixed.size() >= maxBytes) return std::nullopt;
  const std::size_t room = maxBytes - fixed.size();
  std::string stem;
  if (name.head.size() + name.tail.size() <= room) {
    stem = name.head + name.tail;
  } else if (name.tail.size() < room) {
    stem = std::string(cutToBytes(name.head, room - name.tail.size())) + name.tail;
  } else {
    // A tail too long to leave room for the head: the name still begins with the document's.
    stem = std::string(cutToBytes(name.head + name.tail, room));
  }
  // A name made only of the number or the extension would not say what it is.
  if (stem.empty()) return std::nullopt;
  return stem + fixed;
}

// lstat does not follow links, so a dangling symbolic link counts as occupied. Only ENOENT means
// free; any other error, such as a folder that may not be searched, is thrown rather than taken
// for an answer.
bool occupied(const std::filesystem::path& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) == 0) return true;
  if (errno == ENOENT) return false;
  throw std::system_error(errno, std::generic_category(), path.string());
}

// Tries the plain name first, then " (2)", " (3)" and so on up to maxCandidates, and throws EEXIST
// when all are taken. It creates nothing, so the returned path is free only as of the call to
// exists.
std::filesystem::path uniqueURL(const std::filesystem::path& folder, const NameParts& name,
                                const ExistsFunction& exists) {
  if (name.head.empty() && name.tail.empty())
    throw std::system_error(EINVAL, std::generic_category(), folder.string());
  const std::size_t maxBytes = nameMax(folder);
  for (unsigned n = 1; n <= maxCandidates; ++n) {
    // A higher number never needs less room, so the first name that cannot be made to fit ends the
    // search.
    const auto fileName = candidate(name, n, maxBytes);
    if (!fileName)
      throw std::system_error(ENAMETOOLONG, std::generic_category(), (folder / name.fileName()).string());
    std::filesystem::path path = folder / std::filesystem::path(*fileName);
    if (!exists(path)) return path;
  }
  throw std::system_error(EEXIST, std::generic_category(), (folder / name.fileName()).string());
}

std::filesystem::path uniqueURL(const std::filesystem::path& folder, std::string_view fileName,
                                const ExistsFunction& exists) {
  // Only a plain name may land in the folder: "../x" or "/etc/x" must not escape it.
  return uniqueURL(folder, NameParts::of(fileName), exists);
}

} // namespace OutputNaming

} // namespace quorvenda
