// SPDX-License-Identifier: AGPL-3.0-or-later
// The floor of the PDF road, in one process: every page drawn by MuPDF at the
// road's scale (the road's own drawing call, into a page buffer reused from
// page to page as the road reuses its own), encoded by libjpeg-turbo at
// quality 85 and written into an image-only PDF; no watermark, no mark. What
// any program that re-renders a PDF as page images pays at least.
//
//   floor_pdf IN.pdf OUT.pdf [THREADS]
//
// THREADS 1 (default) draws the pages one at a time; more draw that many
// pages at once, each thread with its own MuPDF document, and write them in
// order.
#include "core/BitmapPool.h"
#include "core/PdfDocument.h"

#include <turbojpeg.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace quorvenda;

namespace {

struct PageImage {
  Pdf::Size size;
  int width = 0, height = 0;
  std::vector<unsigned char> jpeg;
};

PageImage drawAndEncode(const Pdf::Document& document, int index, tjhandle encoder, BitmapPool& pool) {
  PageImage out;
  const Pdf::Page page = document.page(index);
  out.size = Pdf::pageSize(page);
  const Bitmap bitmap = Pdf::render(page, Pdf::outputScale(out.size), &pool);
  out.width = bitmap.width();
  out.height = bitmap.height();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  if (tjCompress2(encoder, bitmap.data(), bitmap.width(), bitmap.stride(), bitmap.height(), TJPF_BGRX, &jpeg, &size,
                  TJSAMP_420, 85, 0) != 0)
    throw std::runtime_error(tjGetErrorStr2(encoder));
  out.jpeg.assign(jpeg, jpeg + size);
  tjFree(jpeg);
  return out;
}

/// A PDF whose every page is one JPEG filling its media box.
std::string imagePdf(const std::vector<PageImage>& pages) {
  std::string pdf = "%PDF-1.7\n";
  std::vector<std::size_t> offsets;
  const auto object = [&](const std::string& body) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  const auto number = [](double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return std::string(text);
  };
  object("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (std::size_t k = 0; k < pages.size(); ++k) kids += std::to_string(3 + 3 * k) + " 0 R ";
  object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  for (std::size_t k = 0; k < pages.size(); ++k) {
    const PageImage& p = pages[k];
    const std::string w = number(p.size.width), h = number(p.size.height);
    const std::string content = "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q";
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h + "] /Resources << /XObject << /Im0 " +
           std::to_string(5 + 3 * k) + " 0 R >> >> /Contents " + std::to_string(4 + 3 * k) + " 0 R >>");
    object("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    object("<< /Type /XObject /Subtype /Image /Width " + std::to_string(p.width) + " /Height " +
           std::to_string(p.height) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length " +
           std::to_string(p.jpeg.size()) + " >>\nstream\n" + std::string(p.jpeg.begin(), p.jpeg.end()) +
           "\nendstream");
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: floor_pdf IN.pdf OUT.pdf [THREADS]\n");
    return 2;
  }
  const int threads = argc == 4 ? std::max(1, std::stoi(argv[3])) : 1;
  // Read in one go: a stream iterator reads a byte at a time, which the road does not pay.
  std::ifstream in(argv[1], std::ios::binary | std::ios::ate);
  if (!in) {
    std::fprintf(stderr, "floor_pdf: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  try {
    const int pageCount = Pdf::open(bytes).pageCount();
    std::vector<PageImage> pages(static_cast<std::size_t>(pageCount));
    std::atomic<int> next{0};
    const auto work = [&] {
      const Pdf::Document document = Pdf::open(bytes); // MuPDF contexts are not shared between threads
      tjhandle encoder = tjInitCompress();
      // A fresh buffer for every page would be cleared twice (zeroed, then
      // drawn on white) and faulted in again; the road keeps its buffers.
      BitmapPool pool(std::size_t{96} << 20);
      for (int k = next++; k < pageCount; k = next++)
        pages[static_cast<std::size_t>(k)] = drawAndEncode(document, k, encoder, pool);
      tjDestroy(encoder);
    };
    std::vector<std::thread> others;
    for (int t = 1; t < threads; ++t) others.emplace_back(work);
    work();
    for (std::thread& t : others) t.join();
    std::ofstream out(argv[2], std::ios::binary);
    const std::string pdf = imagePdf(pages);
    out.write(pdf.data(), static_cast<std::streamsize>(pdf.size()));
    return out ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "floor_pdf: %s\n", e.what());
    return 1;
  }
}
