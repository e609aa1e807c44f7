// SPDX-License-Identifier: AGPL-3.0-or-later
// Internal: libheif, loaded when the process first meets a HEIF file.
//
// Linked like the other codecs, it would be loaded at every start together
// with the encoder and decoder libraries behind it, whose plugins set up
// their tables as they load: about half of the CLI's start-up, paid by every
// run for a format most runs never see.
#pragma once
#include <libheif/heif.h>

namespace quorvenda::LibHeif {

/// The functions of libheif the engine calls, under their own names.
struct Functions {
  decltype(&heif_check_filetype) check_filetype = nullptr;
  decltype(&heif_context_alloc) context_alloc = nullptr;
  decltype(&heif_context_free) context_free = nullptr;
  decltype(&heif_context_read_from_memory_without_copy) context_read_from_memory_without_copy = nullptr;
  decltype(&heif_context_get_primary_image_handle) context_get_primary_image_handle = nullptr;
  decltype(&heif_image_handle_release) image_handle_release = nullptr;
  decltype(&heif_image_handle_get_width) image_handle_get_width = nullptr;
  decltype(&heif_image_handle_get_height) image_handle_get_height = nullptr;
  decltype(&heif_image_handle_has_alpha_channel) image_handle_has_alpha_channel = nullptr;
  decltype(&heif_image_handle_is_premultiplied_alpha) image_handle_is_premultiplied_alpha = nullptr;
  decltype(&heif_image_handle_get_color_profile_type) image_handle_get_color_profile_type = nullptr;
  decltype(&heif_image_handle_get_raw_color_profile_size) image_handle_get_raw_color_profile_size = nullptr;
  decltype(&heif_image_handle_get_raw_color_profile) image_handle_get_raw_color_profile = nullptr;
  decltype(&heif_decoding_options_alloc) decoding_options_alloc = nullptr;
  decltype(&heif_decoding_options_free) decoding_options_free = nullptr;
  decltype(&heif_decode_image) decode_image = nullptr;
  decltype(&heif_image_release) image_release = nullptr;
  decltype(&heif_image_get_width) image_get_width = nullptr;
  decltype(&heif_image_get_height) image_get_height = nullptr;
  decltype(&heif_image_get_plane_readonly) image_get_plane_readonly = nullptr;
};

/// libheif, loaded and initialised once for the process (and never unloaded:
/// its plugins stay registered); nullptr when it cannot be, and HEIF files
/// are then unreadable.
const Functions* functions();

/// Whether this process has loaded libheif.
bool loaded();

} // namespace quorvenda::LibHeif
