#pragma once

#include "DecodeResult.h"

#include <cstdint>
#include <span>

namespace fotodec {

// Decodes the first frame of a GIF over its logical screen (grown to hold the frame if the frame
// reaches beyond it). Transparent pixels, and the screen around the frame, are black. A file cut
// within the first frame, a frame without a colour table or a size beyond maxPixels is refused.
DecodeResult DecodeGif(std::span<const std::uint8_t> bytes, long long maxPixels = kMaxPicturePixels);

} // namespace fotodec
