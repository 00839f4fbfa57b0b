#include "PictureFormat.h"

#include "HeifLibrary.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace fotodec {

namespace {

// Start of image followed by the first marker's lead byte.
constexpr std::array<std::uint8_t, 3> kJpegSignature = {0xFF, 0xD8, 0xFF};
constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::array<std::uint8_t, 6> kGif87Signature = {'G', 'I', 'F', '8', '7', 'a'};
constexpr std::array<std::uint8_t, 6> kGif89Signature = {'G', 'I', 'F', '8', '9', 'a'};
constexpr std::array<std::uint8_t, 4> kRiffSignature = {'R', 'I', 'F', 'F'};
constexpr std::array<std::uint8_t, 4> kWebpForm = {'W', 'E', 'B', 'P'};
// Bytes 4 to 7 of a RIFF file hold a length, so the form name starts at 8.
constexpr std::size_t kWebpFormAt = 8;
// Little- and big-endian TIFF, each classic (42) and BigTIFF (43).
constexpr std::array<std::array<std::uint8_t, 4>, 4> kTiffSignatures = {{
    {'I', 'I', 42, 0},
    {'M', 'M', 0, 42},
    {'I', 'I', 43, 0},
    {'M', 'M', 0, 43},
}};
constexpr std::array<std::uint8_t, 4> kFileTypeBox = {'f', 't', 'y', 'p'};
constexpr std::size_t kFileTypeBoxAt = 4;

template <std::size_t N>
bool HasAt(std::span<const std::uint8_t> bytes, std::size_t at, const std::array<std::uint8_t, N>& signature)
{
    // The size test comes first to keep std::equal inside the span: WEBP at 8 needs at least 12
    // bytes.
    return bytes.size() >= at + N && std::equal(signature.begin(), signature.end(), bytes.begin() + at);
}

bool IsTiff(std::span<const std::uint8_t> bytes)
{
    return std::any_of(kTiffSignatures.begin(), kTiffSignatures.end(),
                       [&](const auto& signature) { return HasAt(bytes, 0, signature); });
}

// HEIF files (HEIC, AVIF) are ISO media files whose brands libheif knows; a video in the
// same container is not one. Without libheif any such file goes to the HEIF decoder, which
// says that the library is missing.
bool IsHeif(std::span<const std::uint8_t> bytes)
{
    if (!HasAt(bytes, kFileTypeBoxAt, kFileTypeBox))
        return false;
    const HeifLibrary* heif = OpenHeifLibrary();
    return !heif || heif->heif_check_filetype(bytes.data(),
                                              static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20))) !=
                        heif_filetype_no;
}

} // namespace

PictureFormat DetectPictureFormat(std::span<const std::uint8_t> bytes)
{
    if (HasAt(bytes, 0, kJpegSignature))
        return PictureFormat::Jpeg;
    if (HasAt(bytes, 0, kPngSignature))
        return PictureFormat::Png;
    if (HasAt(bytes, 0, kGif87Signature) || HasAt(bytes, 0, kGif89Signature))
        return PictureFormat::Gif;
    // RIFF also wraps sound and video, so the form name must match too.
    if (HasAt(bytes, 0, kRiffSignature) && HasAt(bytes, kWebpFormAt, kWebpForm))
        return PictureFormat::Webp;
    if (IsTiff(bytes))
        return PictureFormat::Tiff;
    if (IsHeif(bytes))
        return PictureFormat::Heif;
    return PictureFormat::Unknown;
}

} // namespace fotodec
