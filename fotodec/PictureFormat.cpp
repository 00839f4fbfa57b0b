#include "PictureFormat.h"

#include <algorithm>
#include <array>

namespace fotodec {

namespace {

// Start of image followed by the first marker's lead byte.
constexpr std::array<std::uint8_t, 3> kJpegSignature = {0xFF, 0xD8, 0xFF};
constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

template <std::size_t N>
bool StartsWith(const std::vector<std::uint8_t>& bytes, const std::array<std::uint8_t, N>& signature)
{
    return bytes.size() >= N && std::equal(signature.begin(), signature.end(), bytes.begin());
}

} // namespace

PictureFormat DetectPictureFormat(const std::vector<std::uint8_t>& bytes)
{
    if (StartsWith(bytes, kJpegSignature))
        return PictureFormat::Jpeg;
    if (StartsWith(bytes, kPngSignature))
        return PictureFormat::Png;
    return PictureFormat::Unknown;
}

} // namespace fotodec
