// SPDX-License-Identifier: AGPL-3.0-or-later
#include "core/ColourProfile.h"

#include "core/JpegSegments.h"

#include <lcms2.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <string_view>

namespace quorvenda::ColourProfile {

namespace {

// A profile is a few kilobytes, a few hundred for the largest real ones.
constexpr std::size_t maxProfileBytes = 4u << 20;

// Assembles the value byte by byte, so the result does not depend on the machine's byte order and
// p needs no alignment. Four bytes must be readable at p; ofPng's loop condition sees to that.
std::uint32_t bigEndian32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]};
}

// Lets unique_ptr close an lcms2 handle on every return path. The deleter runs only for a non-null
// handle, so a failed open needs no special care.
struct ProfileCloser {
  void operator()(void* p) const { cmsCloseProfile(p); }
};
struct TransformDeleter {
  void operator()(void* t) const { cmsDeleteTransform(t); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;
using Transform = std::unique_ptr<void, TransformDeleter>;

// Looks for "sRGB", case-sensitively, anywhere in the English description, so "sRGB IEC61966-2.1"
// counts. A profile without a readable description gives false, and toSrgb then converts from it
// like any other.
bool describesSrgb(cmsHPROFILE profile) {
  std::array<char, 256> text{};
  if (cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", text.data(), text.size()) == 0) return false;
  return std::string_view(text.data()).find("sRGB") != std::string_view::npos;
}

} // namespace

std::vector<std::uint8_t> ofJpeg(std::span<const std::uint8_t> data) {
  // Up to 255 parts, each numbered from 1 and telling how many there are.
  std::array<std::span<const std::uint8_t>, 256> parts{};
  int count = 0, seen = 0;
  // The length is given outright because the tag ends in a NUL that belongs to it: 11 characters
  // and the NUL make 12. Built from the literal alone, the view would stop before the NUL.
  constexpr std::string_view tag{"ICC_PROFILE\0", 12};
  bool broken = false;
  JpegSegments::forEach(data, [&](std::uint8_t marker, std::span<const std::uint8_t> body) {
    // After the tag come two bytes, the part's number and the total. Bodies of 14 bytes or fewer
    // carry no profile data and are passed over, so a stored part is never empty and empty() below
    // can mean "not seen yet".
    if (marker != 0xE2 || body.size() <= tag.size() + 2 || std::memcmp(body.data(), tag.data(), tag.size()) != 0)
      return true;
    const int index = body[tag.size()], total = body[tag.size() + 1];
    // A number outside 1 to total, a total that differs from earlier segments, or a repeated
    // number spoils the whole profile. A total of 0 fails here too, since no index fits it.
    if (index < 1 || index > total || (count != 0 && total != count) || !parts[static_cast<std::size_t>(index)].empty()) {
      broken = true;
      return false;
    }
    count = total;
    parts[static_cast<std::size_t>(index)] = body.subspan(tag.size() + 2);
    ++seen;
    return true;
  });
  // Stored numbers are distinct and at most count, so seen == count proves that parts 1 to count
  // are all there. With a total of 3, segments arriving as 3, 1, 2 pass, while 1 and 3 alone give
  // nothing.
  if (broken || count == 0 || seen != count) return {};
  std::vector<std::uint8_t> profile;
  // Joins by part number, not by the order of the segments in the file.
  for (int k = 1; k <= count; ++k) {
    const auto part = parts[static_cast<std::size_t>(k)];
    if (profile.size() + part.size() > maxProfileBytes) return {};
    profile.insert(profile.end(), part.begin(), part.end());
  }
  return profile;
}

std::vector<std::uint8_t> ofPng(std::span<const std::uint8_t> data) {
  std::size_t at = 8; // past the signature
  while (at + 12 <= data.size()) {
    const std::size_t length = bigEndian32(data.data() + at);
    const std::string_view type(reinterpret_cast<const char*>(data.data() + at + 4), 4);
    // The loop condition guarantees at + 12 <= size, so this subtraction cannot wrap. The 12 bytes
    // are the chunk's length, type and CRC fields, which the length itself does not count.
    if (length > data.size() - at - 12) return {};
    // An iCCP chunk must come before the image data, so the search ends at IDAT without walking
    // the rest of the file.
    if (type == "IDAT" || type == "IEND" || type == "sRGB") return {};
    if (type == "iCCP") {
      const std::span<const std::uint8_t> body = data.subspan(at + 8, length);
      // A name of 1 to 79 bytes, its terminator, the compression method (0: zlib), the profile.
      const auto end = std::find(body.begin(), body.begin() + std::min<std::ptrdiff_t>(80, std::ssize(body)), 0);
      if (end == body.end() || end + 2 > body.end() || *(end + 1) != 0) return {};
      const std::span<const std::uint8_t> packed(end + 2, body.end());
      std::vector<std::uint8_t> profile(std::min<std::size_t>(maxProfileBytes, 64u << 10));
      z_stream z{};
      if (inflateInit(&z) != Z_OK) return {};
      z.next_in = const_cast<Bytef*>(packed.data());
      z.avail_in = static_cast<uInt>(packed.size());
      int status = Z_OK;
      std::size_t produced = 0;
      // Output starts at 64 KiB and doubles when full, up to 4 MiB. A stream still unfinished at
      // that size leaves status at Z_OK, and a truncated one ends in Z_BUF_ERROR; both fail the
      // Z_STREAM_END test below.
      while (status == Z_OK) {
        if (produced == profile.size()) {
          if (profile.size() >= maxProfileBytes) break;
          profile.resize(std::min(maxProfileBytes, profile.size() * 2));
        }
        z.next_out = profile.data() + produced;
        z.avail_out = static_cast<uInt>(profile.size() - produced);
        status = inflate(&z, Z_NO_FLUSH);
        produced = profile.size() - z.avail_out;
      }
      inflateEnd(&z);
      if (status != Z_STREAM_END) return {};
      profile.resize(produced);
      return profile;
    }
    at += length + 12;
  }
  return {};
}

// Works on its own copy of the image and hands that back unchanged whenever a step before the
// pixel loop fails, so a bad profile never costs the caller the picture.
Bitmap toSrgb(Bitmap image, std::span<const std::uint8_t> profile) {
  if (profile.empty()) return image;
  const Profile source(cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size())));
  if (!source || cmsGetColorSpace(source.get()) != cmsSigRgbData || describesSrgb(source.get())) return image;
  const Profile srgb(cmsCreate_sRGBProfile());
  if (!srgb) return image;
  // Bitmap's native-endian 0xAARRGGBB words: bytes B, G, R, A on a little-endian machine.
  const bool premultiplied = image.alphaKind() == AlphaKind::premultiplied;
  const cmsUInt32Number format = std::endian::native == std::endian::little
                                     ? (premultiplied ? TYPE_BGRA_8_PREMUL : TYPE_BGRA_8)
                                     : (premultiplied ? TYPE_ARGB_8_PREMUL : TYPE_ARGB_8);
  // Declared after both profiles, so it is destroyed before them. Input and output share one pixel
  // format, which is what allows each row to be converted in place below.
  const Transform transform(
      cmsCreateTransform(source.get(), format, srgb.get(), format, INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA));
  if (!transform) return image;
  for (int y = 0; y < image.height(); ++y) {
    std::uint32_t* row = image.mutableRow(y);
    cmsDoTransform(transform.get(), row, row, static_cast<cmsUInt32Number>(image.width()));
  }
  return image;
}

} // namespace quorvenda::ColourProfile
