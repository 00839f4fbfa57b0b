#include "PngDecoder.h"

#include "BitmapRecord.h"
#include "PngRowReader.h"

#include <png.h>

#include <array>
#include <cstddef>

namespace fotodec {

namespace {

constexpr int kRgbaBytes = 4;
constexpr std::size_t kMaxPaletteEntries = 256;

// Owns libpng's reading state for one picture.
class PngImage {
public:
    PngImage() { m_Image.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&m_Image); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;

    png_image& Get() { return m_Image; }

private:
    png_image m_Image{};
};

bool ReadHeader(png_image& image, const std::vector<std::uint8_t>& bytes)
{
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return false;
    // Without a gAMA or sRGB chunk, 16-bit samples are taken as sRGB like 8-bit ones (libpng
    // would otherwise take them as linear light), so that 257 * v reads back as v.
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    return true;
}

bool IsPalettePicture(const png_image& image)
{
    return (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
}

std::size_t PixelCount(const FotodecBitmap& record)
{
    return static_cast<std::size_t>(record.Width) * static_cast<std::size_t>(record.Height);
}

// Straight R, G, B, A bytes to 0x00BBGGRR over black: each channel times its opacity.
std::uint32_t OverBlack(const unsigned char* rgba)
{
    const unsigned alpha = rgba[3];
    auto over = [alpha](unsigned channel) { return (channel * alpha + 127) / 255; };
    return over(rgba[0]) | (over(rgba[1]) << 8) | (over(rgba[2]) << 16);
}

// The record's R, G, B, A bytes to 0x00BBGGRR over black, in place.
void CompositeOverBlack(FotodecBitmap& record)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(record.Pixels);
    const std::size_t count = PixelCount(record);
    for (std::size_t i = 0; i < count; ++i)
        record.Pixels[i] = OverBlack(bytes + kRgbaBytes * i);
}

// The IHDR chunk comes first in every file that libpng accepted: its bit depth is byte 24 of
// the file, its interlace method byte 28.
bool Is16BitInterlaced(const std::vector<std::uint8_t>& bytes)
{
    constexpr std::size_t kBitDepthAt = 24;
    constexpr std::size_t kInterlaceAt = 28;
    return bytes.size() > kInterlaceAt && bytes[kBitDepthAt] == 16 && bytes[kInterlaceAt] != 0;
}

// Reads the rows as R, G, B, A bytes into the record's own pixel memory and composites them
// there.
bool ReadDirectPixels(png_image& image, const std::vector<std::uint8_t>& bytes, FotodecBitmap& record)
{
    if (Is16BitInterlaced(bytes)) {
        if (!ReadPngRowsAsRgba(bytes, record))
            return false;
    } else {
        image.format = PNG_FORMAT_RGBA;
        const png_int_32 rowStride = record.Width * kRgbaBytes;
        if (!png_image_finish_read(&image, nullptr, record.Pixels, rowStride, nullptr))
            return false;
    }
    CompositeOverBlack(record);
    return true;
}

// Reads the palette indices as they are stored, so that an index beyond the palette, which
// libpng would quietly show as black, makes the file fail as the format demands.
bool ReadPalettePixels(png_image& image, FotodecBitmap& record)
{
    image.format = PNG_FORMAT_RGBA_COLORMAP;
    std::vector<unsigned char> indices(PixelCount(record));
    std::array<unsigned char, kMaxPaletteEntries * kRgbaBytes> colormap{};
    if (!png_image_finish_read(&image, nullptr, indices.data(), record.Width, colormap.data()))
        return false;
    const unsigned entries = image.colormap_entries;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] >= entries)
            return false;
        record.Pixels[i] = OverBlack(colormap.data() + kRgbaBytes * indices[i]);
    }
    return true;
}

} // namespace

HBITMAP DecodePng(const std::vector<std::uint8_t>& bytes)
{
    PngImage image;
    if (!ReadHeader(image.Get(), bytes))
        return nullptr;
    // libpng accepts headers of up to a million pixels a side and its own size arithmetic
    // overflows there, so the limit is checked here, before anything is allocated.
    const png_image& header = image.Get();
    if (!IsAcceptablePictureSize(header.width, header.height))
        return nullptr;
    BitmapRecordPtr record(AllocateBitmapRecord(static_cast<int>(header.width), static_cast<int>(header.height)));
    if (!record)
        return nullptr;
    const bool read = IsPalettePicture(header) ? ReadPalettePixels(image.Get(), *record)
                                               : ReadDirectPixels(image.Get(), bytes, *record);
    return read ? record.release() : nullptr;
}

} // namespace fotodec
