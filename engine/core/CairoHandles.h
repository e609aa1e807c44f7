// SPDX-License-Identifier: AGPL-3.0-or-later
// Owning handles for Cairo objects, for the engine and its tests.
#pragma once

#include <cairo.h>

#include <memory>

namespace quorvenda::Cairo {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

/// Cairo reports failures through the object's status, never by returning null.
inline bool usable(cairo_surface_t* s) { return s && cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
inline bool usable(cairo_t* c) { return c && cairo_status(c) == CAIRO_STATUS_SUCCESS; }

} // namespace quorvenda::Cairo
