#include "PngDecoder.h"

#include "OverBlack.h"

#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstring>

namespace fotodec {

namespace {

constexpr int kRgbaBytes = 4;
constexpr std::size_t kMaxFailureLength = 200;

// libpng's view of the file and what it reported. Plain data only: libpng reports errors by a
// jump that skips destructors.
struct PngReading {
    const std::uint8_t* Data = nullptr;
    std::size_t Size = 0;
    std::size_t Offset = 0;
    bool EndedEarly = false;
    char Failure[kMaxFailureLength] = {};
};

PngReading& ReadingOf(png_structp png)
{
    return *static_cast<PngReading*>(png_get_error_ptr(png));
}

[[noreturn]] void OnError(png_structp png, png_const_charp message)
{
    std::strncpy(ReadingOf(png).Failure, message ? message : "", kMaxFailureLength - 1);
    png_longjmp(png, 1);
}

// A warning leaves the picture whole (an ancillary chunk with a bad checksum is skipped), and
// none is worth a word on the user's terminal.
void IgnoreWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep data, png_size_t length)
{
    PngReading& reading = ReadingOf(png);
    if (length > reading.Size - reading.Offset) {
        reading.EndedEarly = true;
        png_error(png, "the file ends early");
    }
    std::memcpy(data, reading.Data + reading.Offset, length);
    reading.Offset += length;
}

// Owns libpng's reading state.
class PngFile {
public:
    explicit PngFile(PngReading& reading)
        : m_pPng(png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, OnError, IgnoreWarning))
    {
        if (m_pPng)
            m_pInfo = png_create_info_struct(m_pPng);
        if (m_pInfo)
            png_set_read_fn(m_pPng, &reading, ReadFromMemory);
    }
    ~PngFile() { png_destroy_read_struct(&m_pPng, m_pInfo ? &m_pInfo : nullptr, nullptr); }
    PngFile(const PngFile&) = delete;
    PngFile& operator=(const PngFile&) = delete;

    bool IsReady() const { return m_pInfo != nullptr; }
    png_structp Png() const { return m_pPng; }
    png_infop Info() const { return m_pInfo; }

private:
    png_structp m_pPng = nullptr;
    png_infop m_pInfo = nullptr;
};

bool IsPalettePicture(const PngFile& file)
{
    return png_get_color_type(file.Png(), file.Info()) == PNG_COLOR_TYPE_PALETTE;
}

// Palette pictures are read as one index a byte, everything else as R, G, B, A bytes: low bit
// depths widened (2-bit grey 1 becomes 0x55), tRNS turned into alpha, 16 bits rounded to 8.
// The same for interlaced files, whose passes libpng combines in the rows.
void SetTransforms(const PngFile& file)
{
    png_structp png = file.Png();
    if (IsPalettePicture(file)) {
        png_set_packing(png);
        return;
    }
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
}

std::size_t RowBytes(const PngFile& file, const FotodecBitmap& record)
{
    return static_cast<std::size_t>(record.Width) * (IsPalettePicture(file) ? 1 : kRgbaBytes);
}

// Each step sets libpng's jump target, so nothing in it may need a destructor.
bool ReadHeader(const PngFile& file)
{
    if (setjmp(png_jmpbuf(file.Png())))
        return false;
    png_read_info(file.Png(), file.Info());
    return true;
}

// Row y lies at y times the row's bytes from the start of the record's pixel memory, which
// holds four bytes a pixel: the indices of a palette picture fill its first quarter.
bool ReadRows(const PngFile& file, FotodecBitmap& record)
{
    png_structp png = file.Png();
    if (setjmp(png_jmpbuf(png)))
        return false;
    SetTransforms(file);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, file.Info());
    const std::size_t rowBytes = RowBytes(file, record);
    if (png_get_rowbytes(png, file.Info()) != rowBytes)
        png_error(png, "unexpected row layout");
    auto* pixels = reinterpret_cast<png_bytep>(record.Pixels);
    for (int pass = 0; pass < passes; ++pass)
        for (std::size_t y = 0; y < static_cast<std::size_t>(record.Height); ++y)
            png_read_row(png, pixels + y * rowBytes, nullptr);
    png_read_end(png, nullptr);
    return true;
}

// The indices at the start of the record's pixel memory to colours over black, in place from
// the last pixel back, so that every index is read before its byte is overwritten. False when
// an index lies beyond the palette, which libpng would quietly show as black.
bool ColorPaletteIndices(const PngFile& file, FotodecBitmap& record)
{
    png_colorp palette = nullptr;
    int entries = 0;
    if (!png_get_PLTE(file.Png(), file.Info(), &palette, &entries))
        return false;
    png_bytep opacity = nullptr;
    int opaqueFrom = 0;
    png_get_tRNS(file.Png(), file.Info(), &opacity, &opaqueFrom, nullptr);
    const auto* indices = reinterpret_cast<const unsigned char*>(record.Pixels);
    for (std::size_t i = PixelCount(record); i-- > 0;) {
        const int index = indices[i];
        if (index >= entries)
            return false;
        const png_color& c = palette[index];
        const unsigned alpha = opacity && index < opaqueFrom ? opacity[index] : 255;
        record.Pixels[i] = OverBlack(c.red, c.green, c.blue, alpha);
    }
    return true;
}

std::string WhyRefused(const PngReading& reading)
{
    if (reading.EndedEarly)
        return "the file ends before its picture data does";
    return std::string("the PNG file is damaged (") + reading.Failure + ")";
}

} // namespace

DecodeResult DecodePng(std::span<const std::uint8_t> bytes, long long maxPixels)
{
    PngReading reading{bytes.data(), bytes.size()};
    PngFile file(reading);
    if (!file.IsReady())
        return DecodeResult::Refused("there is not enough memory to read the PNG file");
    if (!ReadHeader(file))
        return DecodeResult::Refused(WhyRefused(reading));
    DecodeResult result = AllocatePicture(png_get_image_width(file.Png(), file.Info()),
                                          png_get_image_height(file.Png(), file.Info()), maxPixels);
    if (!result.Record)
        return result;
    if (!ReadRows(file, *result.Record))
        return DecodeResult::Refused(WhyRefused(reading));
    if (!IsPalettePicture(file))
        CompositeRgbaOverBlack(*result.Record);
    else if (!ColorPaletteIndices(file, *result.Record))
        return DecodeResult::Refused("a pixel's palette index lies beyond the PNG's palette");
    return result;
}

} // namespace fotodec
