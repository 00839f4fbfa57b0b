#pragma once

#include <cstdint>
#include <span>

namespace fotodec {

enum class PictureFormat { Unknown, Jpeg, Png, Gif, Webp, Tiff, Heif };

// The format by the file's first bytes, whatever its name says.
PictureFormat DetectPictureFormat(std::span<const std::uint8_t> bytes);

} // namespace fotodec
