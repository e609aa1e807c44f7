// SPDX-License-Identifier: AGPL-3.0-or-later
#include "core/LibHeif.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <string>

namespace quorvenda::LibHeif {

namespace {

// Set as soon as dlopen succeeds, so it stays true even when a missing symbol or a failed
// heif_init makes functions() return nullptr.
std::atomic<bool> opened{false};

const Functions* load() {
  // The library of the headers' major version, found as the linker would find it.
  const std::string soname = "libheif.so." + std::to_string(LIBHEIF_NUMERIC_VERSION >> 24);
  // With headers of major version 1 the name is libheif.so.1. RTLD_LOCAL keeps the library's
  // symbols out of the global scope, so they are reached through dlsym on this handle.
  void* library = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  opened.store(true);
  static Functions f;
  bool complete = true;
  // A missing symbol does not stop the binding: it leaves a null pointer in f and turns complete
  // false for good, which makes load() return nullptr in the end.
  const auto bind = [&](auto& function, const char* name) {
    void* symbol = dlsym(library, name);
    complete = complete && symbol;
    std::memcpy(&function, &symbol, sizeof function); // a data pointer to a function pointer, as dlsym means
  };
  bind(f.check_filetype, "heif_check_filetype");
  bind(f.context_alloc, "heif_context_alloc");
  bind(f.context_free, "heif_context_free");
  bind(f.context_read_from_memory_without_copy, "heif_context_read_from_memory_without_copy");
  bind(f.context_get_primary_image_handle, "heif_context_get_primary_image_handle");
  bind(f.image_handle_release, "heif_image_handle_release");
  bind(f.image_handle_get_width, "heif_image_handle_get_width");
  bind(f.image_handle_get_height, "heif_image_handle_get_height");
  bind(f.image_handle_has_alpha_channel, "heif_image_handle_has_alpha_channel");
  bind(f.image_handle_is_premultiplied_alpha, "heif_image_handle_is_premultiplied_alpha");
  bind(f.image_handle_get_color_profile_type, "heif_image_handle_get_color_profile_type");
  bind(f.image_handle_get_raw_color_profile_size, "heif_image_handle_get_raw_color_profile_size");
  bind(f.image_handle_get_raw_color_profile, "heif_image_handle_get_raw_color_profile");
  bind(f.decoding_options_alloc, "heif_decoding_options_alloc");
  bind(f.decoding_options_free, "heif_decoding_options_free");
  bind(f.decode_image, "heif_decode_image");
  bind(f.image_release, "heif_image_release");
  bind(f.image_get_width, "heif_image_get_width");
  bind(f.image_get_height, "heif_image_get_height");
  bind(f.image_get_plane_readonly, "heif_image_get_plane_readonly");
  // Kept out of Functions because only load() calls it; bound like the rest, so complete also
  // guards the call through it.
  decltype(&heif_init) init = nullptr;
  bind(init, "heif_init");
  // Plugins are registered once for the process; libheif counts the calls.
  if (!complete || init(nullptr).code != heif_error_Ok) return nullptr;
  return &f;
}

} // namespace

const Functions* functions() {
  // The static's initialisation runs load() once, with concurrent first callers waiting for it. A
  // nullptr is kept too: a failed load is not retried.
  static const Functions* const library = load();
  return library;
}

// Reads the flag only and never starts a load.
bool loaded() { return opened.load(); }

} // namespace quorvenda::LibHeif
