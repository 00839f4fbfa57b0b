/*
 * Builds PNG files byte by byte, so that a test can choose the colour type, bit depth, interlacing
 * and extra chunks itself. EncodePng lays the samples out in rows, in one pass or in the seven of
 * Adam7, compresses them with zlib into a single IDAT chunk and joins the parts in file order.
 * Samples run row by row from the top with the channels of a pixel side by side, one 16-bit entry
 * each at any depth. EncodeRgbPng is the short way for a Picture at 8 bits.
 */
#include "PngBytes.h"

#include <array>
#include <stdexcept>

#include <zlib.h>

namespace {

void AppendBigEndian32(Bytes& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The grid of pixels that one pass takes: the first column and row, and the steps to the next
// ones.
struct Adam7Pass {
    std::uint32_t X0, Y0, StepX, StepY;
};

// In each 8 x 8 block the passes take 1, 1, 2, 4, 8, 16 and 32 pixels, together 64, so each pixel
// is stored once. A decoder expects them in this order.
constexpr std::array<Adam7Pass, 7> kAdam7 = {{
    {0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2},
}};

constexpr Adam7Pass kWholePicture = {0, 0, 1, 1};

// Packs the samples of one row, most significant bits first, padded to a whole byte.
void AppendRow(Bytes& raw, const std::vector<std::uint16_t>& row, int bitDepth)
{
    raw.push_back(0); // filter type None
    if (bitDepth == 16) {
        for (std::uint16_t s : row) {
            raw.push_back(static_cast<std::uint8_t>(s >> 8));
            raw.push_back(static_cast<std::uint8_t>(s));
        }
        return;
    }
    unsigned accumulator = 0;
    int bits = 0;
    for (std::uint16_t s : row) {
        // Depths 1, 2, 4 and 8 divide a byte evenly, so bits meets 8 exactly. Each sample must fit
        // its depth, or its upper bits would spoil its neighbours. At depth 2, the samples 1, 2,
        // 3, 0 give 0x6C.
        accumulator = (accumulator << bitDepth) | s;
        bits += bitDepth;
        if (bits == 8) {
            raw.push_back(static_cast<std::uint8_t>(accumulator));
            accumulator = 0;
            bits = 0;
        }
    }
    // Moves the leftover bits to the top of the last byte: 1, 0, 1 at depth 1 becomes 0xA0.
    if (bits > 0)
        raw.push_back(static_cast<std::uint8_t>(accumulator << (8 - bits)));
}

void AppendPass(Bytes& raw, const PngLayout& layout, const std::vector<std::uint16_t>& samples, const Adam7Pass& pass)
{
    const int channels = PngChannels(layout.ColorType);
    for (std::uint32_t y = pass.Y0; y < layout.Height; y += pass.StepY) {
        std::vector<std::uint16_t> row;
        for (std::uint32_t x = pass.X0; x < layout.Width; x += pass.StepX)
            for (int c = 0; c < channels; ++c)
                row.push_back(samples[(static_cast<std::size_t>(y) * layout.Width + x) * channels + c]);
        // A pass without columns must not even leave a filter byte. At width 4 the second pass,
        // which starts at x = 4, adds nothing.
        if (!row.empty())
            AppendRow(raw, row, layout.BitDepth);
    }
}

Bytes Compress(const Bytes& raw)
{
    // The worst-case size; compress then sets it to the real one, to which the buffer is cut.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(size);
    if (compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size())) != Z_OK)
        throw std::runtime_error("zlib failed");
    packed.resize(size);
    return packed;
}

} // namespace

int PngChannels(int colorType)
{
    switch (colorType) {
    case kPngRgb:
        return 3;
    case kPngGreyAlpha:
        return 2;
    case kPngRgba:
        return 4;
    // Greyscale and palette pictures have one sample for each pixel.
    default:
        return 1;
    }
}

Bytes Concat(Bytes first, const Bytes& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

Bytes PngChunk(const std::string& type, const Bytes& data)
{
    Bytes chunk;
    AppendBigEndian32(chunk, static_cast<std::uint32_t>(data.size()));
    chunk.insert(chunk.end(), type.begin(), type.end());
    chunk.insert(chunk.end(), data.begin(), data.end());
    // The checksum covers the type and the data but not the length, hence the 4 bytes skipped.
    const uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
    AppendBigEndian32(chunk, static_cast<std::uint32_t>(crc));
    return chunk;
}

Bytes PngHeaderChunk(const PngLayout& layout)
{
    Bytes data;
    AppendBigEndian32(data, layout.Width);
    AppendBigEndian32(data, layout.Height);
    data.push_back(static_cast<std::uint8_t>(layout.BitDepth));
    data.push_back(static_cast<std::uint8_t>(layout.ColorType));
    data.push_back(0); // deflate
    data.push_back(0); // adaptive filtering
    data.push_back(layout.Interlaced ? 1 : 0);
    return PngChunk("IHDR", data);
}

// samples needs Width * Height * channels entries, interlaced or not, as the passes pick from the
// full picture.
Bytes EncodePng(const PngLayout& layout, const std::vector<std::uint16_t>& samples, const Bytes& extraChunks)
{
    Bytes raw;
    if (layout.Interlaced)
        for (const Adam7Pass& pass : kAdam7)
            AppendPass(raw, layout, samples, pass);
    else
        AppendPass(raw, layout, samples, kWholePicture);
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // extraChunks goes in unchanged, so it must hold whole chunks as PngChunk makes them. This
    // place, before IDAT, is where a palette has to stand.
    for (const Bytes& part : {PngHeaderChunk(layout), extraChunks, PngChunk("IDAT", Compress(raw)), PngChunk("IEND", {})})
        file.insert(file.end(), part.begin(), part.end());
    return file;
}

Bytes EncodeRgbPng(const Picture& picture)
{
    std::vector<std::uint16_t> samples;
    for (TColor c : picture.Pixels) {
        samples.push_back(static_cast<std::uint16_t>(RedOf(c)));
        samples.push_back(static_cast<std::uint16_t>(GreenOf(c)));
        samples.push_back(static_cast<std::uint16_t>(BlueOf(c)));
    }
    PngLayout layout{static_cast<std::uint32_t>(picture.Width), static_cast<std::uint32_t>(picture.Height), 8, kPngRgb};
    return EncodePng(layout, samples);
}
