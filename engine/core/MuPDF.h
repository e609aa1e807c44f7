// SPDX-License-Identifier: AGPL-3.0-or-later
// Internal: the guarded call wrapper and owning handles that every use of
// MuPDF in the engine shares.
#pragma once

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace quorvenda::MuPDF {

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

} // namespace quorvenda::MuPDF
