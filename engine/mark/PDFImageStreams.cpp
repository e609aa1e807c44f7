// SPDX-License-Identifier: AGPL-3.0-or-later
#include "mark/PDFImageStreams.h"

#include "core/MuPDF.h"

#include <algorithm>

namespace quorvenda::PDFImageStreams {

namespace {

// Picks the largest JPEG-encoded image a PDF page can draw and returns its bytes still encoded.
// The page's resources are found first, then a depth-first walk over their XObjects, descending
// into forms, gathers images with their pixel areas into one shared collector. Only after the walk
// are the candidates sorted and tested for the JPEG filter, so the filter is read just until one
// of them yields data. MuPDF calls that may fail run inside attempt, and one bad object is skipped
// without ending the search.
struct Candidate {
  pdf_obj* stream; // borrowed from the document, valid while it is open
  std::int64_t area;
};

struct Collector {
  fz_context* ctx;
  std::vector<Candidate> candidates;
  int examined = 0;
  bool stopped = false;
};

bool isName(fz_context* ctx, pdf_obj* obj, pdf_obj* name) { return pdf_is_name(ctx, obj) && pdf_name_eq(ctx, obj, name); }

// The depth limit ends forms that contain themselves. An image reached by two paths is listed
// twice, which costs only a repeated test.
void collect(Collector& c, pdf_obj* resources, int depth) {
  fz_context* ctx = c.ctx;
  pdf_obj* xobjects = nullptr;
  int count = 0;
  if (!MuPDF::attempt(ctx, [&] {
        xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
        count = pdf_is_dict(ctx, xobjects) ? pdf_dict_len(ctx, xobjects) : 0;
      }))
    return;

  for (int k = 0; k < count && !c.stopped; ++k) {
    pdf_obj* value = nullptr;
    bool isStream = false;
    if (!MuPDF::attempt(ctx, [&] {
          value = pdf_dict_get_val(ctx, xobjects, k);
          isStream = pdf_is_stream(ctx, value);
        }) ||
        !isStream)
      continue;

    // The count is shared by all levels of the recursion and includes streams of any subtype.
    // Setting stopped also ends the loops of the callers, while candidates already gathered stay
    // usable.
    if (++c.examined > maxXObjects) {
      c.stopped = true;
      break;
    }
    enum { skip, image, form } what = skip;
    std::int64_t width = 0, height = 0;
    pdf_obj* formResources = nullptr;
    const bool read = MuPDF::attempt(ctx, [&] {
      pdf_obj* subtype = pdf_dict_get(ctx, value, PDF_NAME(Subtype));
      if (isName(ctx, subtype, PDF_NAME(Image))) {
        pdf_obj* w = pdf_dict_get(ctx, value, PDF_NAME(Width));
        pdf_obj* h = pdf_dict_get(ctx, value, PDF_NAME(Height));
        if (pdf_is_int(ctx, w) && pdf_is_int(ctx, h)) {
          width = pdf_to_int64(ctx, w);
          height = pdf_to_int64(ctx, h);
          what = image;
        }
      } else if (isName(ctx, subtype, PDF_NAME(Form))) {
        formResources = pdf_dict_get(ctx, value, PDF_NAME(Resources));
        if (pdf_is_dict(ctx, formResources)) what = form;
      }
    });
    if (!read) continue;

    if (what == image) {
      // Dividing instead of multiplying keeps the check itself from overflowing. With a limit of
      // 100 and height 30, the quotient is 3: width 3 passes (area 90), width 4 does not (120).
      if (width > 0 && height > 0 && width <= maxPixels / height)
        c.candidates.push_back({value, width * height});
    } else if (what == form && depth < maxFormDepth) {
      collect(c, formResources, depth + 1);
    }
  }
}

bool isDCT(fz_context* ctx, pdf_obj* stream) {
  bool dct = false;
  const bool read = MuPDF::attempt(ctx, [&] {
    pdf_obj* filter = pdf_dict_get(ctx, stream, PDF_NAME(Filter));
    // A one-element array means the same as a bare name. A longer chain stays an array and fails
    // the name test, since its raw bytes would not be a plain JPEG.
    if (pdf_is_array(ctx, filter) && pdf_array_len(ctx, filter) == 1) filter = pdf_array_get(ctx, filter, 0);
    dct = isName(ctx, filter, PDF_NAME(DCTDecode)) || isName(ctx, filter, PDF_NAME(DCT));
  });
  return read && dct;
}

} // namespace

std::optional<std::vector<std::uint8_t>> candidateJPEG(fz_context* ctx, pdf_document* doc, int pageIndex,
                                                       int* objectNumber) {
  if (!ctx || !doc) return std::nullopt;

  pdf_obj* resources = nullptr;
  const bool found = MuPDF::attempt(ctx, [&] {
    pdf_obj* node = pdf_lookup_page_obj(ctx, doc, pageIndex);
    // Resources may be inherited from the page tree; a cyclic Parent chain
    // ends at the level limit.
    for (int level = 0; level < maxResourceLevels && node; ++level) {
      pdf_obj* r = pdf_dict_get(ctx, node, PDF_NAME(Resources));
      if (pdf_is_dict(ctx, r)) {
        resources = r;
        break;
      }
      node = pdf_dict_get(ctx, node, PDF_NAME(Parent));
      if (!pdf_is_dict(ctx, node)) node = nullptr;
    }
  });
  if (!found || !resources) return std::nullopt;

  Collector collector{ctx, {}, 0, false};
  collect(collector, resources, 0);
  // Stable, so images of equal area keep the order of the walk.
  std::stable_sort(collector.candidates.begin(), collector.candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.area > b.area; });

  for (const Candidate& candidate : collector.candidates) {
    if (!isDCT(ctx, candidate.stream)) continue;
    fz_buffer* buffer = nullptr;
    // Raw means the DCT filter is not applied, so the JPEG data comes out without being decoded to
    // pixels.
    if (!MuPDF::attempt(ctx, [&] { buffer = pdf_load_raw_stream(ctx, candidate.stream); }) || !buffer) continue;
    unsigned char* bytes = nullptr;
    const std::size_t size = fz_buffer_storage(ctx, buffer, &bytes);
    std::optional<std::vector<std::uint8_t>> result;
    // The bytes belong to the buffer, so they are copied before it is dropped. An empty stream
    // leaves result unset and the next smaller candidate is tried.
    if (size > 0) result.emplace(bytes, bytes + size);
    fz_drop_buffer(ctx, buffer);
    // A failure here does not discard the image; the caller's number just stays unchanged, as it
    // does when nothing is found.
    if (result && objectNumber) MuPDF::attempt(ctx, [&] { *objectNumber = pdf_to_num(ctx, candidate.stream); });
    if (result) return result;
  }
  return std::nullopt;
}

} // namespace quorvenda::PDFImageStreams
