#include "JpegDecoder.h"

#include "BitmapRecord.h"

#include <turbojpeg.h>

#include <cstddef>
#include <memory>

namespace fotodec {

namespace {

struct TurboJpegCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TurboJpegHandle = std::unique_ptr<void, TurboJpegCloser>;

struct JpegHeader {
    int Width = 0;
    int Height = 0;
    int Colorspace = TJCS_RGB;

    bool IsCmyk() const { return Colorspace == TJCS_CMYK || Colorspace == TJCS_YCCK; }
};

// Stopping at the first warning is what makes a truncated file fail instead of decoding with
// grey rows; the scan limit keeps a crafted progressive file from taking forever.
constexpr int kDecodeFlags = TJFLAG_ACCURATEDCT | TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;

bool ReadHeader(tjhandle decoder, const std::vector<std::uint8_t>& bytes, JpegHeader& header)
{
    int subsampling = 0;
    return tjDecompressHeader3(decoder, bytes.data(), bytes.size(), &header.Width, &header.Height, &subsampling,
                               &header.Colorspace) == 0;
}

// Decodes into the record's own pixel memory, four bytes a pixel, in the given byte order.
bool DecodePixels(tjhandle decoder, const std::vector<std::uint8_t>& bytes, FotodecBitmap& record,
                  int pixelFormat)
{
    auto* buffer = reinterpret_cast<unsigned char*>(record.Pixels);
    const int pitch = record.Width * 4;
    return tjDecompress2(decoder, bytes.data(), bytes.size(), buffer, record.Width, pitch, record.Height,
                         pixelFormat, kDecodeFlags) == 0;
}

std::uint32_t PackColor(unsigned red, unsigned green, unsigned blue)
{
    return red | (green << 8) | (blue << 16);
}

std::size_t PixelCount(const FotodecBitmap& record)
{
    return static_cast<std::size_t>(record.Width) * static_cast<std::size_t>(record.Height);
}

// R, G, B, X bytes to 0x00BBGGRR, in place.
void PackRgbx(FotodecBitmap& record)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(record.Pixels);
    const std::size_t count = PixelCount(record);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* p = bytes + 4 * i;
        record.Pixels[i] = PackColor(p[0], p[1], p[2]);
    }
}

// CMYK JPEGs are written with inverted inks (255 is no ink), as Adobe's programs do and as
// libjpeg hands them back, so the ink that is left over lets the light through:
// red = C * K / 255 and likewise for green and blue.
void PackInvertedCmyk(FotodecBitmap& record)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(record.Pixels);
    const std::size_t count = PixelCount(record);
    auto mix = [](unsigned ink, unsigned black) { return (ink * black + 127) / 255; };
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* p = bytes + 4 * i;
        const unsigned black = p[3];
        record.Pixels[i] = PackColor(mix(p[0], black), mix(p[1], black), mix(p[2], black));
    }
}

} // namespace

HBITMAP DecodeJpeg(const std::vector<std::uint8_t>& bytes)
{
    TurboJpegHandle decoder(tjInitDecompress());
    if (!decoder)
        return nullptr;
    JpegHeader header;
    if (!ReadHeader(decoder.get(), bytes, header))
        return nullptr;
    BitmapRecordPtr record(AllocateBitmapRecord(header.Width, header.Height));
    if (!record)
        return nullptr;
    const int pixelFormat = header.IsCmyk() ? TJPF_CMYK : TJPF_RGBX;
    if (!DecodePixels(decoder.get(), bytes, *record, pixelFormat))
        return nullptr;
    if (header.IsCmyk())
        PackInvertedCmyk(*record);
    else
        PackRgbx(*record);
    return record.release();
}

} // namespace fotodec
