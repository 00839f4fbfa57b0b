#include "HeifDecoder.h"

#include "HeifLibrary.h"
#include "OverBlack.h"

#include <libheif/heif.h>

#include <algorithm>
#include <memory>
#include <string>

namespace fotodec {

namespace {

// Four interleaved channels of 8 bits each, matching the four bytes a pixel that CopyOverBlack
// steps by.
constexpr int kRgbaBits = 32;

// The library DecodeHeif found; everything below runs after it.
const HeifLibrary& Heif()
{
    return *OpenHeifLibrary();
}

struct ContextFreer {
    void operator()(heif_context* context) const { Heif().heif_context_free(context); }
};
struct HandleReleaser {
    void operator()(heif_image_handle* handle) const { Heif().heif_image_handle_release(handle); }
};
struct ImageReleaser {
    void operator()(heif_image* image) const { Heif().heif_image_release(image); }
};

std::string WhyRefused(const heif_error& error)
{
    switch (error.code) {
    case heif_error_Unsupported_feature:
    case heif_error_Unsupported_filetype:
        return std::string("this kind of HEIF picture is not supported (") + error.message + ")";
    case heif_error_Memory_allocation_error:
        return "there is not enough memory to decode the HEIF picture";
    default:
        return std::string("the HEIF file is damaged or cut short (") + error.message + ")";
    }
}

bool Failed(const heif_error& error)
{
    return error.code != heif_error_Ok;
}

// The decoded picture's rows, R, G, B, A bytes a pixel, over black into the record.
void CopyOverBlack(const std::uint8_t* plane, int stride, FotodecBitmap& record)
{
    constexpr int kRgbaBytes = 4;
    for (int y = 0; y < record.Height; ++y) {
        // Each row is found from the stride, since rows may be padded beyond width * 4 bytes; the
        // widening keeps the offset of a large picture from overflowing int.
        const std::uint8_t* p = plane + static_cast<std::ptrdiff_t>(y) * stride;
        std::uint32_t* row = record.Pixels + static_cast<std::size_t>(y) * record.Width;
        for (int x = 0; x < record.Width; ++x, p += kRgbaBytes)
            row[x] = OverBlack(p[0], p[1], p[2], p[3]);
    }
}

// A sample of 9 to 16 bits rounded to 8, as 16-bit PNG and TIFF samples are: 0 to max
// becomes 0 to 255 to the nearest step (dropping the low bits would make 1023 of 10 bits
// and 1020 alike, and 2 of 10 bits 0).
std::uint8_t RoundedTo8Bits(std::uint32_t value, std::uint32_t max)
{
    return static_cast<std::uint8_t>((value * 255 + max / 2) / max);
}

// The same from R, G, B, A samples of 16 bits each, little-endian, holding bits-bit values.
void CopyDeepOverBlack(const std::uint8_t* plane, int stride, int bits, FotodecBitmap& record)
{
    constexpr int kRgbaBytes = 8;
    const std::uint32_t max = (1u << bits) - 1;
    const auto sample = [max](const std::uint8_t* p) {
        return RoundedTo8Bits(std::min<std::uint32_t>(p[0] | (p[1] << 8), max), max);
    };
    for (int y = 0; y < record.Height; ++y) {
        const std::uint8_t* p = plane + static_cast<std::ptrdiff_t>(y) * stride;
        std::uint32_t* row = record.Pixels + static_cast<std::size_t>(y) * record.Width;
        for (int x = 0; x < record.Width; ++x, p += kRgbaBytes)
            row[x] = OverBlack(sample(p), sample(p + 2), sample(p + 4), sample(p + 6));
    }
}

struct Layout {
    heif_chroma Chroma = heif_chroma_interleaved_RGBA;
    int BitsPerPixel = kRgbaBits;
};

// Pictures of more than 8 bits are decoded at their depth and rounded here; libheif's own
// conversion to 8 bits drops the low bits.
Layout LayoutFor(const heif_image_handle* handle)
{
    if (Heif().heif_image_handle_get_luma_bits_per_pixel(handle) > 8)
        return {heif_chroma_interleaved_RRGGBBAA_LE, 2 * kRgbaBits};
    return {};
}

} // namespace

DecodeResult DecodeHeif(std::span<const std::uint8_t> bytes, long long maxPixels)
{
    if (!OpenHeifLibrary())
        return DecodeResult::Refused("the HEIF library (libheif) cannot be loaded");
    const std::unique_ptr<heif_context, ContextFreer> context(Heif().heif_context_alloc());
    if (!context)
        return DecodeResult::Refused("there is not enough memory to read the HEIF file");
    heif_error error = Heif().heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr);
    if (Failed(error))
        return DecodeResult::Refused(WhyRefused(error));
    heif_image_handle* primary = nullptr;
    error = Heif().heif_context_get_primary_image_handle(context.get(), &primary);
    const std::unique_ptr<heif_image_handle, HandleReleaser> handle(primary);
    if (Failed(error))
        return DecodeResult::Refused(WhyRefused(error));
    // The size as shown, after the file's rotation and crop.
    DecodeResult result =
        AllocatePicture(Heif().heif_image_handle_get_width(primary), Heif().heif_image_handle_get_height(primary), maxPixels);
    if (!result.Record)
        return result;
    heif_image* decoded = nullptr;
    const Layout layout = LayoutFor(primary);
    error = Heif().heif_decode_image(primary, &decoded, heif_colorspace_RGB, layout.Chroma, nullptr);
    const std::unique_ptr<heif_image, ImageReleaser> image(decoded);
    if (Failed(error))
        return DecodeResult::Refused(WhyRefused(error));
    int stride = 0;
    const std::uint8_t* plane = Heif().heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    FotodecBitmap& record = *result.Record;
    if (!plane || Heif().heif_image_get_width(decoded, heif_channel_interleaved) != record.Width ||
        Heif().heif_image_get_height(decoded, heif_channel_interleaved) != record.Height ||
        Heif().heif_image_get_bits_per_pixel(decoded, heif_channel_interleaved) != layout.BitsPerPixel)
        return DecodeResult::Refused("the HEIF picture decoded to another size or layout than its file states");
    const int bits = Heif().heif_image_get_bits_per_pixel_range(decoded, heif_channel_interleaved);
    if (layout.BitsPerPixel == kRgbaBits)
        CopyOverBlack(plane, stride, record);
    else if (bits > 8 && bits <= 16)
        CopyDeepOverBlack(plane, stride, bits, record);
    else
        return DecodeResult::Refused("the HEIF picture decoded to a sample depth of " + std::to_string(bits) + " bits");
    return result;
}

} // namespace fotodec
