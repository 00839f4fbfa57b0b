/*
 * Decodes a GIF's first frame from memory through giflib. The reader callback feeds giflib from a
 * MemorySource and notes when the data runs out, which later decides the wording of a refusal.
 * Control runs from the extensions to the frame's description, then to the allocation of a black
 * canvas, and last to the rows; giflib reads forward only, so this order is fixed.
 */
#include "GifDecoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace fotodec {

namespace {

struct MemorySource {
    std::span<const std::uint8_t> Bytes;
    std::size_t Offset = 0;
    bool EndedEarly = false;
};

int ReadFromMemory(GifFileType* gif, GifByteType* data, int length)
{
    auto* source = static_cast<MemorySource*>(gif->UserData);
    const std::size_t wanted = length > 0 ? static_cast<std::size_t>(length) : 0;
    // Offset never passes the size, so the subtraction cannot wrap; at the end of the data this
    // gives 0.
    const std::size_t given = std::min(wanted, source->Bytes.size() - source->Offset);
    std::memcpy(data, source->Bytes.data() + source->Offset, given);
    source->Offset += given;
    // The short count makes giflib fail, and the flag stays set to tell a cut file from a damaged
    // one.
    if (given < wanted)
        source->EndedEarly = true;
    return static_cast<int>(given);
}

struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int ignored = 0;
        DGifCloseFile(gif, &ignored);
    }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

// The first frame as the file describes it.
struct Frame {
    GifImageDesc Place{};
    int TransparentIndex = NO_TRANSPARENT_COLOR;
};

// Stored rows of an interlaced frame come in four passes: every 8th row from 0, every 8th
// from 4, every 4th from 2, every 2nd from 1.
std::vector<int> RowOrder(int height, bool interlaced)
{
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(std::max(height, 0)));
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            order.push_back(y);
        return order;
    }
    // A height of 10 gives the rows 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    constexpr std::array<std::array<int, 2>, 4> kPasses = {{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};
    for (const auto& [first, step] : kPasses)
        for (int y = first; y < height; y += step)
            order.push_back(y);
    return order;
}

std::string WhyRefused(const MemorySource& source, int error)
{
    // Tested before giflib's code, which would report a cut file merely as a failed read.
    if (source.EndedEarly)
        return "the file ends before its picture data does";
    const char* text = GifErrorString(error);
    return std::string("the GIF data is damaged (") + (text ? text : "unknown error") + ")";
}

// Reads the extensions before the first frame, keeping its transparent colour; false at an
// error or when the file holds no frame.
bool FindFirstFrame(GifFileType* gif, Frame& frame)
{
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            return false;
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR)
                return false;
            // A shallow copy: its ColorMap still belongs to gif, so the frame must not be used
            // after gif is closed.
            frame.Place = gif->Image;
            return true;
        }
        if (type != EXTENSION_RECORD_TYPE) {
            // The file's terminator came before any frame; setting the error gives WhyRefused a
            // text to report.
            gif->Error = D_GIF_ERR_NO_IMAG_DSCR;
            return false;
        }
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
            return false;
        GraphicsControlBlock control{};
        // block[0] is the length of the sub-block and its data starts at block + 1. With several
        // graphics control blocks before the frame, the last one read counts.
        if (code == GRAPHICS_EXT_FUNC_CODE && block && DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
            frame.TransparentIndex = control.TransparentColor;
        // The remaining sub-blocks have to be read up to the null one before giflib can find the
        // next record.
        while (block) {
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                return false;
        }
    }
}

std::uint32_t ColorOf(const GifColorType& c)
{
    // Red is in the lowest byte and the top byte stays 0: red 255, green 128, blue 0 gives
    // 0x000080FF.
    return static_cast<std::uint32_t>(c.Red) | (static_cast<std::uint32_t>(c.Green) << 8) |
           (static_cast<std::uint32_t>(c.Blue) << 16);
}

// Indices beyond the colour table show black, as they do in browsers.
bool ReadFrame(GifFileType* gif, const Frame& frame, const ColorMapObject& colors, FotodecBitmap& record)
{
    const GifImageDesc& place = frame.Place;
    std::vector<GifPixelType> line(static_cast<std::size_t>(std::max(place.Width, 1)));
    for (int y : RowOrder(place.Height, place.Interlace)) {
        if (DGifGetLine(gif, line.data(), place.Width) == GIF_ERROR)
            return false;
        // DecodeGif made the canvas large enough for Left + Width and Top + Height, which keeps
        // this row inside the record.
        std::uint32_t* row = record.Pixels + static_cast<std::size_t>(place.Top + y) * record.Width + place.Left;
        for (int x = 0; x < place.Width; ++x) {
            const int index = line[x];
            // Skipped pixels keep the black that DecodeGif filled in beforehand.
            if (index != frame.TransparentIndex && index < colors.ColorCount)
                row[x] = ColorOf(colors.Colors[index]);
        }
    }
    return true;
}

} // namespace

DecodeResult DecodeGif(std::span<const std::uint8_t> bytes, long long maxPixels)
{
    // Declared before gif, so that it outlives the giflib handle that points to it.
    MemorySource source{bytes};
    int error = 0;
    GifFile gif(DGifOpen(&source, ReadFromMemory, &error));
    if (!gif)
        return DecodeResult::Refused(WhyRefused(source, error));
    Frame frame;
    if (!FindFirstFrame(gif.get(), frame))
        return DecodeResult::Refused(WhyRefused(source, gif->Error));
    const GifImageDesc& place = frame.Place;
    // The frame's own colour table takes precedence over the file's global one.
    const ColorMapObject* colors = place.ColorMap ? place.ColorMap : gif->SColorMap;
    if (!colors)
        return DecodeResult::Refused("the GIF's first frame has no colour table");
    // A screen 100 wide with a frame 40 wide at Left 80 gives a canvas 120 wide.
    const long long width = std::max<long long>(gif->SWidth, static_cast<long long>(place.Left) + place.Width);
    const long long height = std::max<long long>(gif->SHeight, static_cast<long long>(place.Top) + place.Height);
    DecodeResult result = AllocatePicture(width, height, maxPixels);
    if (!result.Record)
        return result;
    // A new record's contents are undefined, and ReadFrame writes neither transparent pixels nor
    // the area around the frame.
    std::fill_n(result.Record->Pixels, PixelCount(*result.Record), 0u);
    if (!ReadFrame(gif.get(), frame, *colors, *result.Record))
        return DecodeResult::Refused(WhyRefused(source, gif->Error));
    return result;
}

} // namespace fotodec
