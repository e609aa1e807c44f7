// SPDX-License-Identifier: AGPL-3.0-or-later
// Writes the starting corpora of the fuzz targets into OUT/<target>/ from the
// test suite's fixture builders: small, valid documents of every kind, the
// engine's own outputs (marked, so the verifier finds something), owner- and
// user-locked PDFs, history files and parser texts, and the kept damaged
// files of tests/data/malformed for the targets that read their kind.
#include "quorvenda/roads/DocumentEngine.h"
#include "quorvenda/registry/Registry.h"
#include "support/Documents.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace quorvenda;
using namespace quorvenda::testing;
namespace fs = std::filesystem;

namespace {

// Generates seed files in one pass: main sets this path from its single argument, and each later
// write call puts one file in the folder named after its target. The path must therefore be set
// before the first write. Documents come from builder calls as Bytes, some go through
// DocumentEngine::process to gain a mark, and the same source bytes often serve several targets.
// An exception from a builder or the engine is not caught here, so it ends the run and leaves the
// files written before it.
fs::path out;

// Opening the stream truncates an existing file, so a second run into the same folder replaces
// seeds of the same name. The temporary stream closes at the end of the statement.
void write(const std::string& target, const std::string& name, const Bytes& bytes) {
  const fs::path folder = out / target;
  fs::create_directories(folder);
  std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                       std::streamsize(bytes.size()));
}

void write(const std::string& target, const std::string& name, const std::string& text) {
  write(target, name, Bytes(text.begin(), text.end()));
}

// Builds input for fuzz_verify_image, which takes its first byte modulo 3 as the claimed kind (0
// JPEG, 1 PNG, 2 HEIC) and verifies the rest.
Bytes prefixed(std::uint8_t first, const Bytes& bytes) {
  Bytes b{first};
  b.insert(b.end(), bytes.begin(), bytes.end());
  return b;
}

// Gives a 200 x 150 page whose other fields keep their defaults; callers set the picture, rotation
// or crop box on the returned copy.
PdfPageLayout smallPage(std::vector<std::string> lines) {
  PdfPageLayout page;
  page.width = 200;
  page.height = 150;
  page.lines = std::move(lines);
  return page;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds OUT\n");
    return 2;
  }
  out = argv[1];
  const WatermarkOptions marked = sampleOptions(ProtectionMode::reinforced, true);

  // Images: one of each kind, with and without an orientation.
  const Bytes jpeg = makeJpeg(gradient(48, 32));
  const Bytes png = makePng(gradient(48, 32));
  write("fuzz_image", "plain.jpg", jpeg);
  write("fuzz_image", "rotated.jpg", makeJpeg(quadrants(40, 24), 6));
  write("fuzz_image", "grey-quality-50.jpg", makeJpeg(gradient(32, 32), std::nullopt, 50));
  write("fuzz_image", "plain.png", png);
  write("fuzz_image", "mirrored.png", makePng(quadrants(24, 40), 2));
  write("fuzz_image", "alpha.png", makePngRgba(4, 2, {0x00000000, 0x80FF0000, 0xFF00FF00, 0x400000FF,
                                                      0xFFFFFFFF, 0x7F7F7F7F, 0x01020304, 0xFF000000}));
  write("fuzz_image", "header-only.png", makePngHeaderOnly(3000, 2000));
  // The frame claims 4000 x 3000 pixels while the coded data still belongs to the 48 x 32
  // gradient.
  write("fuzz_image", "frame-size-changed.jpg", withJpegFrameSize(jpeg, 4000, 3000));
  // makeHeic may give no value; the seed is then left out and the run goes on.
  if (const auto heic = makeHeic(gradient(64, 64))) write("fuzz_image", "plain.heic", *heic);

  // PDFs: small pages, a picture, rotation and crop box, both locks.
  PdfPageLayout pictured = smallPage({"Pictured"});
  pictured.image = true;
  PdfPageLayout turned = smallPage({"Turned"});
  turned.rotate = 90;
  turned.cropBox = std::array<double, 4>{10, 10, 150, 120};
  turned.marker = true;
  turned.markerSize = 20;
  // Two pages let fuzz_pdf draw both index 0 and index 1; with a single page its loop stops after
  // the first preview.
  const Bytes twoPages = makePdf({smallPage({"First"}), smallPage({"Second"})});
  write("fuzz_pdf", "two-pages.pdf", twoPages);
  write("fuzz_pdf", "turned.pdf", makePdf({turned}));
  write("fuzz_pdf", "owner-locked.pdf", makePdf({smallPage({"Owner"})}, PdfEncryption::ownerPasswordOnly));
  write("fuzz_pdf", "user-locked.pdf", makePdf({smallPage({"User"})}, PdfEncryption::userPassword));

  // Verifier: the engine's marked outputs, and unmarked inputs.
  write("fuzz_verify_pdf", "marked.pdf", DocumentEngine::process(twoPages, DocumentKind::pdf, "two.pdf", marked));
  // These are the bytes that marked.pdf was made from, so the two seeds differ by what process
  // did.
  write("fuzz_verify_pdf", "unmarked.pdf", twoPages);
  write("fuzz_verify_pdf", "pictured.pdf", makePdf({pictured}));

  // The kept damaged files, to each target that reads their kind.
  for (const auto& entry : fs::directory_iterator(fs::path(QV_TEST_DATA_DIR) / "malformed")) {
    const std::string name = entry.path().filename().string();
    const std::string extension = entry.path().extension().string();
    const Bytes bytes = readFile(entry.path());
    if (extension == ".pdf") {
      write("fuzz_pdf", name, bytes);
      write("fuzz_verify_pdf", name, bytes);
    } else if (extension == ".jpg" || extension == ".png" || extension == ".heic") {
      write("fuzz_image", name, bytes);
      // The prefix follows the extension, so the claimed kind agrees with the file name: .jpg
      // gives 0, .png gives 1 and .heic gives 2.
      write("fuzz_verify_image", name, prefixed(extension == ".jpg" ? 0 : extension == ".png" ? 1 : 2, bytes));
    } else if (extension == ".json") {
      write("fuzz_registry", name, bytes);
    }
  }  const Bytes small = makeJpeg(gradient(96, 64));
  write("fuzz_verify_image", "marked.jpg",
        prefixed(0, DocumentEngine::process(small, DocumentKind::jpeg, "small.jpg", marked)));
  write("fuzz_verify_image", "marked.png",
        prefixed(1, DocumentEngine::process(makePng(gradient(96, 64)), DocumentKind::png, "small.png", marked)));
  write("fuzz_verify_image", "unmarked.jpg", prefixed(0, small));
  if (const auto heic = makeHeic(gradient(96, 64))) write("fuzz_verify_image", "plain.heic", prefixed(2, *heic));

  // History files.
  const RegistryEntry first(sampleOptions(), {"a.pdf", "b.jpg"});
  // Covers what the first entry may not: a line break and a non-ASCII letter in the text, and an
  // empty file list.
  const RegistryEntry second(0x0ABCDEF, "Zweite Zeile\nÄrger", "2026-12-31", ProtectionMode::invisible, {});
  write("fuzz_registry", "two.json", Registry::encodeHistory(std::vector<RegistryEntry>{first, second}));
  write("fuzz_registry", "one.json", Registry::encodeEntry(first));
  write("fuzz_registry", "mixed.json",
        R"([{"textHash28":7.0,"text":"x","issuedOn":"2025-01-01","mode":"legible","files":[],"extra":[1,{"a":null}]},)"
        R"( 5, "text", {"textHash28":-1}, {"textHash28":1e0,"text":"\ud800","issuedOn":"","mode":"reinforced","files":["\u00e9"]}])");
  // Balanced brackets, 64 deep, are valid JSON that exercises nesting without holding a record.
  write("fuzz_registry", "nested.json", std::string(64, '[') + std::string(64, ']'));

  // Parser texts.
  const char* texts[] = {"2025-03-14", "+2024-13-32", "2024--02-x-29", "#ff8800", " #AbC\t", "12ab3f",
                         "  first line \r\nsecond\u2028third\u0085\n\n", "Cafe\u0301  \u00a0 bar\u3000",
                         "\xff\xfe broken \xc3"};
  int i = 0;
  // The names come from the position in the list, text-0.txt to text-8.txt, so inserting a text in
  // the middle renames those after it.
  for (const char* text : texts) write("fuzz_text", "text-" + std::to_string(i++) + ".txt", std::string(text));
  return 0;
}
