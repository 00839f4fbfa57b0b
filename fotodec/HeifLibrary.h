#pragma once

#include <libheif/heif.h>

namespace fotodec {

// libheif's functions that the format's detection and the HEIF decoder call, taken from the library when the first HEIF
// file is decoded: libheif brings its codecs' libraries (x265, de265, aom, dav1d), whose loading
// would cost every picture a few milliseconds, JPEG and PNG too.
#define FOTODEC_HEIF_FUNCTIONS(FUNCTION) \
    FUNCTION(heif_check_filetype) \
    FUNCTION(heif_context_alloc) \
    FUNCTION(heif_context_free) \
    FUNCTION(heif_context_get_primary_image_handle) \
    FUNCTION(heif_context_read_from_memory_without_copy) \
    FUNCTION(heif_decode_image) \
    FUNCTION(heif_image_get_bits_per_pixel) \
    FUNCTION(heif_image_get_bits_per_pixel_range) \
    FUNCTION(heif_image_get_height) \
    FUNCTION(heif_image_get_plane_readonly) \
    FUNCTION(heif_image_get_width) \
    FUNCTION(heif_image_handle_get_height) \
    FUNCTION(heif_image_handle_get_luma_bits_per_pixel) \
    FUNCTION(heif_image_handle_get_width) \
    FUNCTION(heif_image_handle_release) \
    FUNCTION(heif_image_release)

struct HeifLibrary {
#define FOTODEC_HEIF_POINTER(name) decltype(&::name) name = nullptr;
    FOTODEC_HEIF_FUNCTIONS(FOTODEC_HEIF_POINTER)
#undef FOTODEC_HEIF_POINTER
};

// The library with every function, opened once and never unloaded (libde265 under it keeps
// tables it allocated when it was loaded); null when it cannot be opened or lacks a function.
const HeifLibrary* OpenHeifLibrary();

} // namespace fotodec
