// Internal: what the engine shares about MuPDF between the PDF road and the
// verifier: the guarded call wrapper and the opened document's parts.
#pragma once

#include "core/PDFPipeline.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace quorvenda::PDFPipeline {

// MuPDF reports through setjmp/longjmp. Every MuPDF call runs inside
// attempt(), whose body calls C functions only: no C++ exception crosses
// fz_try and no C++ object lives in the jumped-over frames. Objects that must
// be released are held by Owned in the caller's frame, outside the jump.
template <class Body> bool attempt(fz_context* ctx, Body&& body) noexcept {
  volatile bool ok = true;
  fz_try(ctx) { body(); }
  fz_catch(ctx) { ok = false; }
  return ok;
}

template <class T, void (*Drop)(fz_context*, T*)> struct Owned {
  fz_context* ctx;
  T* ptr = nullptr;
  explicit Owned(fz_context* c) : ctx(c) {}
  ~Owned() {
    if (ptr) Drop(ctx, ptr);
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
};
using OwnedBuffer = Owned<fz_buffer, fz_drop_buffer>;
using OwnedObject = Owned<pdf_obj, pdf_drop_obj>;
using OwnedPdf = Owned<pdf_document, pdf_drop_document>;

struct Document::Impl {
  fz_context* ctx = nullptr;
  pdf_document* pdf = nullptr;
  int pages = 0;
  int warnings = 0;

  /// Warnings so far, with MuPDF's buffered repeats flushed so that the next
  /// warning is reported even when it repeats the last one.
  int warningsSoFar() {
    fz_flush_warnings(ctx);
    return warnings;
  }
  ~Impl() {
    if (pdf) pdf_drop_document(ctx, pdf);
    if (ctx) fz_drop_context(ctx);
  }
};

struct Page::Impl {
  std::shared_ptr<Document::Impl> document;
  fz_page* page = nullptr;
  int warningsBefore = 0; ///< the document's warning count before this page was loaded
  ~Impl() {
    if (page) fz_drop_page(document->ctx, page);
  }
};


} // namespace quorvenda::PDFPipeline
