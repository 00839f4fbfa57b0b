#pragma once

#include <cstdint>
#include <vector>

namespace fotodec {

enum class PictureFormat { Unknown, Jpeg, Png };

// The format by the file's signature, whatever its name says.
PictureFormat DetectPictureFormat(const std::vector<std::uint8_t>& bytes);

} // namespace fotodec
