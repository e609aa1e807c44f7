// SPDX-License-Identifier: AGPL-3.0-or-later
#include "support/RawPdf.h"

#include <cstdio>

namespace quorvenda::testing {

namespace {
void append(RawPdf::Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

std::string number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", v);
  return buffer;
}
} // namespace

// Replaces what the object held, so a reserved number can be referred to first and filled in
// later.
void RawPdf::set(int id, std::string body) {
  Bytes& object = objects_[id];
  object.clear();
  append(object, body);
}

void RawPdf::setStream(int id, std::string dictionary, const Bytes& data) {
  // A /Length already in the text is kept even when it disagrees with data, which lets a test lie
  // about it. Otherwise the entry goes before the last ">>", the outer dictionary's end, leaving
  // nested ones alone; with 5 bytes of data "<< >>" becomes "<<  /Length 5 >>". A dictionary
  // without ">>" makes insert throw.
  if (dictionary.find("/Length") == std::string::npos) {
    const auto close = dictionary.rfind(">>");
    dictionary.insert(close, " /Length " + std::to_string(data.size()) + " ");
  }
  Bytes& object = objects_[id];
  object.clear();
  append(object, dictionary + "\nstream\n");
  object.insert(object.end(), data.begin(), data.end());
  append(object, "\nendstream");
}

RawPdf::Bytes RawPdf::build(int catalog) const {
  Bytes out;
  append(out, "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
  const int size = next_;
  // Indexed by object number, so each id passed to set or setStream must have come from reserve.
  // Zero marks a number without a body: no object can start there, as the header comes first.
  std::vector<std::size_t> offsets(static_cast<std::size_t>(size), 0);
  for (const auto& [id, body] : objects_) {
    offsets[static_cast<std::size_t>(id)] = out.size();
    append(out, std::to_string(id) + " 0 obj\n");
    out.insert(out.end(), body.begin(), body.end());
    append(out, "\nendobj\n");
  }
  const std::size_t xref = out.size();
  append(out, "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n");
  for (int id = 1; id < size; ++id) {
    char line[32];
    const auto offset = offsets[static_cast<std::size_t>(id)];
    // A cross-reference entry is exactly 20 bytes, hence the fixed widths and the space before the
    // newline. Numbers reserved but never set are listed as free.
    std::snprintf(line, sizeof line, "%010zu %05d %c \n", offset, 0, offset ? 'n' : 'f');
    append(out, line);
  }
  append(out, "trailer\n<< /Size " + std::to_string(size) + " /Root " + ref(catalog) + " >>\nstartxref\n" +
                  std::to_string(xref) + "\n%%EOF\n");
  return out;
}

RawPdf::Bytes RawPdf::withPages(const std::vector<Page>& pages) {
  RawPdf& pdf = *this;
  // Reserved before the pages because each names its parent, while the tree's own body needs the
  // page numbers gathered in kids.
  const int tree = pdf.reserve();
  std::string kids;
  for (const Page& page : pages) {
    const int content = pdf.addStream("<< >>", Bytes(page.content.begin(), page.content.end()));
    const int id = pdf.add("<< /Type /Page /Parent " + ref(tree) + " /MediaBox [0 0 " + number(page.width) + " " +
                           number(page.height) + "] /Resources " + page.resources + " /Contents " + ref(content) +
                           " >>");
    kids += ref(id) + " ";
  }
  pdf.set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  return pdf.build(pdf.add("<< /Type /Catalog /Pages " + ref(tree) + " >>"));
}

std::string RawPdf::jpegImage(int width, int height) {
  return "<< /Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " + std::to_string(height) +
         " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode >>";
}

} // namespace quorvenda::testing
