/*
 * Builds bitmap files byte by byte, loads them with LoadBitmapFile and compares the pixels, or the
 * exact error text, with what the bytes were made from. The helpers at the top encode a list of
 * colours, rows from the top, into stored rows, palette indexes or run-length data; BmpBytes puts
 * the headers round them, and the fixture writes the result to a folder of its own. Two tests use
 * ImageMagick as an independent encoder or reader and are skipped where it is missing. The last
 * tests cover saving, and what a load or save leaves behind when it succeeds or fails.
 */
#include "BmpBytes.h"
#include "core/TBitmap.h"
#include "core/TCanvas.h"
#include "formats/bmp/BitmapFile.h"
#include "tests/support/ThreadCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <utility>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Channels are 0 or 255 here, so a swapped channel or a lost high bit changes the colour visibly.
constexpr TColor kRed = MakeColor(255, 0, 0), kGreen = MakeColor(0, 255, 0), kPureBlue = MakeColor(0, 0, 255),
                 kYellow = MakeColor(255, 255, 0);

// Three by two, rows from the top; three pixels a row so that 24-bit rows need padding.
const std::vector<TColor> kColourful = {kRed, kGreen, kPureBlue, kWhite, kBlack, kYellow};
// Top row yellow, black, yellow; bottom row the reverse. The rows differ, so a flipped picture is
// noticed even with one bit a pixel.
const std::vector<TColor> kTwoColours = {kYellow, kBlack, kYellow, kBlack, kYellow, kBlack};
// The same order as kColourful, so pixel i of that picture has index i: the top row is stored as
// 0, 1, 2 and the bottom row as 3, 4, 5.
const std::vector<TColor> kPalette = {kRed, kGreen, kPureBlue, kWhite, kBlack, kYellow};

// The colours as a 16-bit pixel keeps them: the high bits of each channel.
std::vector<TColor> Quantised(const std::vector<TColor>& picture, int greenBits)
{
    // With greenBits 5 the green mask is 0xFF << 3, which leaves 0xF8 of a byte; with 6 it leaves
    // 0xFC. White thus becomes (248, 252, 248) for 5-6-5: the low bits are expected as 0, not
    // stretched up to 255.
    std::vector<TColor> out;
    for (TColor c : picture)
        out.push_back(MakeColor(RedOf(c) & 0xF8, GreenOf(c) & (0xFF << (8 - greenBits)), BlueOf(c) & 0xF8));
    return out;
}

// Overwrites a header field in place, low byte first as bitmaps store it: 1000 becomes E8 03 00
// 00. The four bytes from `at` on must exist already.
void PatchU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The picture in the plain-text portable pixmap format that the encoders read.
std::vector<std::uint8_t> PlainPpm(const std::vector<TColor>& picture, int width)
{
    // The height is derived from the list, so its size must be a multiple of the width: six
    // colours at width 3 give the header "P3 3 2 255".
    std::string text = "P3 " + std::to_string(width) + " " + std::to_string(picture.size() / width) + " 255";
    for (TColor c : picture)
        text += " " + std::to_string(RedOf(c)) + " " + std::to_string(GreenOf(c)) + " " + std::to_string(BlueOf(c));
    text += "\n";
    return {text.begin(), text.end()};
}

// A 2 x 2 picture of two palette colours, red (0) and green (1), in 8-bit run-length data.
BmpBytes TwoByTwoRunLengths(std::vector<std::uint8_t> stream)
{
    // Width and height are left at the defaults of BmpBytes. Compression 1 is run-length data with
    // 8-bit indexes, so a stream byte pair (2, 1) means two green pixels.
    BmpBytes b;
    b.Bits = 8;
    b.Compression = 1;
    b.Palette = {0xFF0000, 0x00FF00};
    b.Pixels = std::move(stream);
    return b;
}

// A 24-bit picture behind the old 12-byte core header, with room for 2 x 2 pixels.
BmpBytes CoreHeader(int width, int height)
{
    // The sizes may be zero or negative, for the tests of refused or top-down files. The pixel
    // room is two rows of 8 bytes: two pixels take 6 bytes, and padding brings them to 8.
    BmpBytes b;
    b.InfoSize = 12;
    b.Width = width;
    b.Height = height;
    b.Pixels = std::vector<std::uint8_t>(8 * 2, 0);
    return b;
}

// A file that cannot be opened gives an empty vector, not an error, so callers check the size or
// compare the whole content.
std::vector<std::uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Palette entries are written as 0xRRGGBB whatever the layout of TColor, so kRed becomes 0xFF0000.
std::uint32_t ToRgbEntry(TColor c)
{
    return static_cast<std::uint32_t>(RedOf(c) << 16 | GreenOf(c) << 8 | BlueOf(c));
}

// The colour must be in the palette: one that is missing gives the palette's size, an index past
// its end.
std::uint8_t IndexOf(const std::vector<TColor>& palette, TColor c)
{
    return static_cast<std::uint8_t>(std::find(palette.begin(), palette.end(), c) - palette.begin());
}

// Stores the rows bottom-up (or top-down), each padded to 4 bytes, with one encoder a pixel.
std::vector<std::uint8_t> StoreRows(const std::vector<TColor>& picture, int width, bool topDown, int bits,
                                    const std::function<void(std::vector<std::uint8_t>&, TColor, int x)>& put)
{
    // The number of colours must be a multiple of the width; a remainder would be dropped by the
    // division.
    const int height = static_cast<int>(picture.size()) / width;
    // Rounds the row's bits up to whole 32-bit words. Three pixels of 24 bits are 72 bits: (72 +
    // 31) / 32 = 3 words, or 12 bytes. Three pixels of one bit still take 4 bytes.
    const std::size_t stride = static_cast<std::size_t>((width * bits + 31) / 32 * 4);
    std::vector<std::uint8_t> data;
    for (int k = 0; k < height; ++k) {
        // Bottom-up, the first stored row (k = 0) is the picture's last one, y = height - 1.
        const int y = topDown ? k : height - 1 - k;
        std::vector<std::uint8_t> row;
        for (int x = 0; x < width; ++x)
            put(row, picture[static_cast<std::size_t>(y * width + x)], x);
        // Pads with zeros after the last pixel: the 9 bytes of three 24-bit pixels grow to 12.
        row.resize(stride, 0);
        data.insert(data.end(), row.begin(), row.end());
    }
    return data;
}

// Stores blue first, as 24-bit bitmaps do: red becomes 00 00 FF. The column is not needed, but the
// parameter lets the function be passed to StoreRows.
void PutBgr(std::vector<std::uint8_t>& row, TColor c, int)
{
    row.insert(row.end(), {static_cast<std::uint8_t>(BlueOf(c)), static_cast<std::uint8_t>(GreenOf(c)),
                           static_cast<std::uint8_t>(RedOf(c))});
}

// Low byte first: 0xF800 is stored as 00 F8. Bits above the 16th are cut off by the conversion to
// a byte.
void Put16(std::vector<std::uint8_t>& row, std::uint32_t v)
{
    row.push_back(v & 0xFF);
    row.push_back(v >> 8);
}

// The low half goes first, so the four bytes come out in little-endian order.
void Put32(std::vector<std::uint8_t>& row, std::uint32_t v)
{
    Put16(row, v & 0xFFFF);
    Put16(row, v >> 16);
}

// Each channel's top bits, as many as keep is given, the rest 0.
std::vector<TColor> TopBits(const std::vector<TColor>& picture, int red, int green, int blue)
{
    // Keeps the high bits of one channel: 255 with 3 bits gives 0xE0, with 1 bit 0x80. With 0 bits
    // the mask moves wholly above the byte, so an absent channel gives 0.
    auto top = [](int value, int bits) { return value & (0xFF << (8 - bits)) & 0xFF; };
    std::vector<TColor> out;
    for (TColor c : picture)
        out.push_back(MakeColor(top(RedOf(c), red), top(GreenOf(c), green), top(BlueOf(c), blue)));
    return out;
}

// Packs indexes of `bits` bits, most significant first, into the row.
std::function<void(std::vector<std::uint8_t>&, TColor, int)> PutIndex(const std::vector<TColor>& palette, int bits)
{
    // The palette is captured by value, so the encoder does not depend on how long the caller's
    // list lives.
    return [palette, bits](std::vector<std::uint8_t>& row, TColor c, int x) {
        // A new byte starts where x is a multiple of perByte; the other pixels are merged into the
        // last one. With 4 bits, x = 0 shifts by 4 and x = 1 by 0; with 1 bit, x = 2 shifts by 5.
        // Columns must therefore come in order from 0, with an empty row at the start.
        const int perByte = 8 / bits;
        if (x % perByte == 0)
            row.push_back(0);
        const int shift = 8 - bits * (x % perByte + 1);
        row.back() |= static_cast<std::uint8_t>(IndexOf(palette, c) << shift);
    };
}

// Keeps the order, so an index found by IndexOf in the colours also holds for the entries.
std::vector<std::uint32_t> Entries(const std::vector<TColor>& palette)
{
    std::vector<std::uint32_t> entries;
    for (TColor c : palette)
        entries.push_back(ToRgbEntry(c));
    return entries;
}

// Run-length data: the bottom row as a literal run, the others as runs of one pixel.
std::vector<std::uint8_t> StoreRle(const std::vector<TColor>& picture, int width, bool fourBit)
{
    // For kColourful in 8 bits the stream is 0 3 3 4 5 0, then 0 0 to end the row, then 1 0 1 1 1
    // 2, again 0 0, and 0 1 to end the picture.
    const int height = static_cast<int>(picture.size()) / width;
    std::vector<std::uint8_t> data;
    for (int y = height - 1; y >= 0; --y) {
        auto index = [&](int x) { return IndexOf(kPalette, picture[static_cast<std::size_t>(y * width + x)]); };
        // A literal run is a 0 followed by its length, which must be at least 3, because 0, 1 and
        // 2 after a 0 are the marks for end of row, end of picture and move. The width given here
        // is 3.
        if (y == height - 1 && !fourBit) {
            data.insert(data.end(), {0, static_cast<std::uint8_t>(width)});
            for (int x = 0; x < width; ++x)
                data.push_back(index(x));
            // Literal runs are padded to an even number of bytes. Without the extra 0 the reader
            // would take the following marks one byte out of step.
            if (width % 2)
                data.push_back(0);
        } else {
            // A run of one pixel uses the first, high half of its byte in 4-bit data, hence the
            // shift by 4: index 2 is stored as 0x20.
            for (int x = 0; x < width; ++x)
                data.insert(data.end(), {1, static_cast<std::uint8_t>(fourBit ? index(x) << 4 : index(x))});
        }
        data.insert(data.end(), {0, 0});
    }
    data.insert(data.end(), {0, 1});
    return data;
}

// Gives a test a folder of its own and removes it with its content afterwards, so no file is
// carried into the next test.
class BitmapFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process number keeps test processes that run at the same time out of each other's
        // files.
        m_Dir = fs::temp_directory_path() / ("sonopix-bmp-" + std::to_string(::getpid()));
        fs::create_directories(m_Dir);
    }
    void TearDown() override { fs::remove_all(m_Dir); }

    // Replaces a file of the same name, so the loops below can use one name for many cases.
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        const std::string path = (m_Dir / name).string();
        WriteFileBytes(path, bytes);
        return path;
    }

    static std::vector<TColor> PixelsOf(const TBitmap& bitmap) { return bitmap.Pixels(); }

    fs::path m_Dir;
};

} // namespace

// Runs one small picture through many header sizes, bit depths and compressions. Since the colours
// stay the same, a difference points at the reading of that one kind.
TEST_F(BitmapFileTest, EveryKindOfBitmapArrivesWithItsColours)
{
    struct Case {
        const char* name;
        BmpBytes bytes;
        std::vector<TColor> expected;
    };
    // Sets what the cases share and leaves the 3 x 2 size positive, which means bottom-up. A case
    // then changes just the fields it is about.
    auto make = [](int bits, std::uint32_t compression, std::vector<std::uint8_t> pixels) {
        BmpBytes b;
        b.Width = 3;
        b.Height = 2;
        b.Bits = bits;
        b.Compression = compression;
        b.Pixels = std::move(pixels);
        return b;
    };
    std::vector<Case> cases;
    cases.push_back({"24-bit", make(24, 0, StoreRows(kColourful, 3, false, 24, PutBgr)), kColourful});
    {
        // The row order and the sign of the height have to change together; one without the other
        // would turn the picture upside down.
        BmpBytes b = make(24, 0, StoreRows(kColourful, 3, true, 24, PutBgr));
        b.Height = -2;
        cases.push_back({"24-bit top-down", b, kColourful});
    }
    {
        BmpBytes b = make(24, 0, StoreRows(kColourful, 3, false, 24, PutBgr));
        b.InfoSize = 12;
        cases.push_back({"24-bit with the old core header", b, kColourful});
    }
    cases.push_back({"32-bit, fourth byte dropped",
                     make(32, 0, StoreRows(kColourful, 3, false, 32, [](auto& row, TColor c, int x) {
                              PutBgr(row, c, x);
                              // A filler byte that is not 0, so it would show up if it were taken
                              // for a channel or if the pixels were read three bytes apart.
                              row.push_back(0xAB);
                          })),
                     kColourful});
    cases.push_back({"16-bit 5-5-5", make(16, 0, StoreRows(kColourful, 3, false, 16, [](auto& row, TColor c, int) {
                                             // With compression 0 there are no masks, and 16 bits
                                             // mean five bits a channel with red on top: white is
                                             // 31 << 10 | 31 << 5 | 31 = 0x7FFF.
                                             Put16(row, (RedOf(c) >> 3) << 10 | (GreenOf(c) >> 3) << 5 | (BlueOf(c) >> 3));
                                         })),
                     Quantised(kColourful, 5)});
    {
        BmpBytes b = make(16, 3, StoreRows(kColourful, 3, false, 16, [](auto& row, TColor c, int) {
            // Green has six bits here, so red starts at bit 11 instead of 10. Compression 3 says
            // that the masks tell where the channels are.
            Put16(row, (RedOf(c) >> 3) << 11 | (GreenOf(c) >> 2) << 5 | (BlueOf(c) >> 3));
        }));
        b.Masks = {0xF800, 0x07E0, 0x001F};
        cases.push_back({"16-bit 5-6-5 bit fields", b, Quantised(kColourful, 6)});
    }
    {
        BmpBytes b = make(32, 3, StoreRows(kColourful, 3, false, 32, [](auto& row, TColor c, int x) {
            PutBgr(row, c, x);
            row.push_back(0x5A);
        }));
        // The masks are fields of the 124-byte header. The fourth mask is 0, so the filler byte
        // 0x5A belongs to no channel.
        b.InfoSize = 124;
        b.Masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
        cases.push_back({"32-bit bit fields with a version 5 header", b, kColourful});
    }
    {
        BmpBytes b = make(8, 0, StoreRows(kColourful, 3, false, 8, PutIndex(kPalette, 8)));
        b.Palette = Entries(kPalette);
        cases.push_back({"8-bit palette", b, kColourful});
    }
    {
        BmpBytes b = make(4, 0, StoreRows(kColourful, 3, false, 4, PutIndex(kPalette, 4)));
        b.Palette = Entries(kPalette);
        cases.push_back({"4-bit palette", b, kColourful});
    }
    {
        // Black is index 0 here; a later case stores the brighter colour first, so a reader that
        // took 0 for black without looking at the palette would fail there.
        const std::vector<TColor> two = {kBlack, kYellow};
        BmpBytes b = make(1, 0, StoreRows(kTwoColours, 3, false, 1, PutIndex(two, 1)));
        b.Palette = Entries(two);
        cases.push_back({"1-bit palette", b, kTwoColours});
    }
    {
        // Compression 1 goes with 8-bit indexes and compression 2, in the next case, with 4-bit
        // ones; other pairings are refused.
        BmpBytes b = make(8, 1, StoreRle(kColourful, 3, false));
        b.Palette = Entries(kPalette);
        cases.push_back({"8-bit run-length", b, kColourful});
    }
    {
        BmpBytes b = make(4, 2, StoreRle(kColourful, 3, true));
        b.Palette = Entries(kPalette);
        cases.push_back({"4-bit run-length", b, kColourful});
    }
    {
        BmpBytes b = make(8, 0, StoreRows(kColourful, 3, true, 8, PutIndex(kPalette, 8)));
        b.Height = -2;
        b.Palette = Entries(kPalette);
        cases.push_back({"8-bit palette top-down", b, kColourful});
    }
    {
        BmpBytes b = make(8, 0, StoreRows(kColourful, 3, false, 8, PutIndex(kPalette, 8)));
        // The palette starts after the longer header, so a reader that looked for it right behind
        // 40 bytes would find header fields instead.
        b.InfoSize = 124;
        b.Palette = Entries(kPalette);
        cases.push_back({"8-bit palette after a version 5 header", b, kColourful});
    }
    {
        BmpBytes b = make(4, 0, StoreRows(kColourful, 3, false, 4, PutIndex(kPalette, 4)));
        b.InfoSize = 12;
        b.Palette = Entries(kPalette);
        b.Palette.resize(16, 0); // the old header has no count: the palette is always full
        cases.push_back({"4-bit palette with the old core header", b, kColourful});
    }
    {
        const std::vector<TColor> two = {kYellow, kBlack};
        BmpBytes b = make(1, 0, StoreRows(kTwoColours, 3, false, 1, PutIndex(two, 1)));
        b.Palette = Entries(two);
        cases.push_back({"1-bit palette, brighter colour first", b, kTwoColours});
    }
    {
        BmpBytes b = make(32, 3, StoreRows(kColourful, 3, false, 32, [](auto& row, TColor c, int x) {
            PutBgr(row, c, x);
            row.push_back(0); // fully transparent
        }));
        b.InfoSize = 124;
        b.Masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
        cases.push_back({"32-bit with an alpha mask, alpha dropped", b, kColourful});
    }
    // Fields wider than 8 bits keep their top 8 bits: the low bits stored here must not show.
    {
        BmpBytes b = make(32, 3, StoreRows(kColourful, 3, false, 32, [](auto& row, TColor c, int) {
            // A full channel gives 255 << 2 | 3 = 1023 and an empty one a small value such as 3;
            // dropping the two low bits returns 255 and 0. The top two bits of the pixel are set
            // although no mask covers them, so they have to be ignored.
            Put32(row, (RedOf(c) << 2 | 3) << 20 | (GreenOf(c) << 2 | 1) << 10 | (BlueOf(c) << 2 | 2) | 0xC0000000);
        }));
        b.Masks = {0x3FF00000, 0x000FFC00, 0x000003FF};
        cases.push_back({"32-bit 10-10-10 bit fields", b, kColourful});
    }
    {
        BmpBytes b = make(16, 3, StoreRows(kColourful, 3, false, 16, [](auto& row, TColor c, int) {
            // The green field spans both bytes: 1023 << 3 fills the mask 0x1FF8. Red and blue have
            // three bits, so 255 comes back as 0xE0.
            Put16(row, (RedOf(c) >> 5) << 13 | (GreenOf(c) << 2 | 3) << 3 | (BlueOf(c) >> 5));
        }));
        b.Masks = {0xE000, 0x1FF8, 0x0007};
        cases.push_back({"16-bit 3-10-3 bit fields", b, TopBits(kColourful, 3, 8, 3)});
    }
    {
        BmpBytes b = make(32, 3, StoreRows(kColourful, 3, false, 32, [](auto& row, TColor c, int) {
            // The cast comes before the shift because 255 << 24 does not fit a signed int. The
            // lower 24 bits are noise inside the red field; just its top 8 bits may count.
            Put32(row, static_cast<std::uint32_t>(RedOf(c)) << 24 | 0x00ABCDEF);
        }));
        b.InfoSize = 124;
        // A mask of 0 means that the channel is absent and reads as 0, so yellow comes back as
        // pure red.
        b.Masks = {0xFFFFFFFF, 0, 0, 0};
        cases.push_back({"32-bit, one field of all 32 bits and two absent", b, TopBits(kColourful, 8, 0, 0)});
    }
    {
        BmpBytes b = make(16, 3, StoreRows(kColourful, 3, false, 16, [](auto& row, TColor c, int) {
            // Each channel is reduced to its highest bit, so 255 is stored as 1 and read as 0x80.
            // The 13 bits above the masks are set and must not leak in.
            Put16(row, (RedOf(c) >> 7) << 2 | (GreenOf(c) >> 7) << 1 | (BlueOf(c) >> 7) | 0xFFF8);
        }));
        b.Masks = {0x4, 0x2, 0x1};
        cases.push_back({"16-bit fields of one bit each", b, TopBits(kColourful, 1, 1, 1)});
    }
    {
        BmpBytes b = make(16, 3, StoreRows(kColourful, 3, false, 16, [](auto& row, TColor c, int) {
            Put16(row, (RedOf(c) >> 3) << 11 | (GreenOf(c) >> 2) << 5 | (BlueOf(c) >> 3));
        }));
        // In a header of 52 bytes the masks are part of it; behind a 40-byte header they follow
        // it. Reading them as extra would move the pixel data.
        b.InfoSize = 52;
        b.Masks = {0xF800, 0x07E0, 0x001F};
        cases.push_back({"16-bit 5-6-5 bit fields in a 52-byte version 2 header", b, Quantised(kColourful, 6)});
    }
    {
        BmpBytes b = make(32, 3, StoreRows(kColourful, 3, false, 32, [](auto& row, TColor c, int x) {
            PutBgr(row, c, x);
            row.push_back(0x80);
        }));
        // Four bytes longer than the 52-byte form, which is the room for the alpha mask; the alpha
        // value 0x80 must not dim the colours.
        b.InfoSize = 56;
        b.Masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
        cases.push_back({"32-bit bit fields in a 56-byte version 3 header with an alpha mask", b, kColourful});
    }
    {
        BmpBytes b = make(8, 0, StoreRows(kColourful, 3, false, 8, PutIndex(kPalette, 8)));
        b.InfoSize = 56;
        b.Palette = Entries(kPalette);
        cases.push_back({"8-bit palette after a 56-byte version 3 header", b, kColourful});
    }
    {
        BmpBytes b = make(4, 0, StoreRows(kColourful, 3, false, 4, PutIndex(kPalette, 4)));
        // This header ends after the bit count, so there is no compression field to read and the
        // data is taken as plain.
        b.InfoSize = 16;
        b.Palette = Entries(kPalette);
        b.Palette.resize(16, 0); // no colours-used field: the palette is full
        cases.push_back({"4-bit palette with the 16-byte OS/2 header", b, kColourful});
    }
    {
        BmpBytes b = make(24, 0, StoreRows(kColourful, 3, false, 24, PutBgr));
        b.InfoSize = 16;
        cases.push_back({"24-bit with the 16-byte OS/2 header", b, kColourful});
    }
    {
        BmpBytes b = make(8, 0, StoreRows(kColourful, 3, false, 8, PutIndex(kPalette, 8)));
        b.InfoSize = 12;
        b.Palette = Entries(kPalette); // 6 entries: the data offset tells where they end
        cases.push_back({"8-bit palette of 6 entries with the old core header", b, kColourful});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap bitmap;
        // A failure ends the test here, because the size and pixels of a bitmap that was not
        // loaded say nothing.
        ASSERT_EQ(LoadBitmapFile(bitmap, Write("kind.bmp", c.bytes.Build())), std::nullopt);
        ASSERT_EQ(bitmap.Width(), 3);
        ASSERT_EQ(bitmap.Height(), 2);
        EXPECT_EQ(PixelsOf(bitmap), c.expected);
    }
}

TEST_F(BitmapFileTest, ImageMagickBitmapsReadLikeTheirSource)
{
    if (std::string(SONOPIX_CONVERT).empty())
        GTEST_SKIP() << "ImageMagick's convert was not found when the tests were configured";
    const std::vector<TColor> blackAndWhite = {kWhite, kBlack, kBlack, kBlack, kWhite, kWhite};
    // The header values a row expects are compared with the file that was made, so an encoder that
    // picks another form fails the test instead of quietly testing something else.
    struct Case {
        const char* name;
        std::vector<TColor> picture; // 3 x 2
        const char* options;         // the output format's prefix last
        int infoSize, bits, compression;
        std::vector<TColor> expected;
    } cases[] = {
        {"24-bit", kColourful, "-type TrueColor BMP3:", 40, 24, 0, kColourful},
        {"palette", kColourful, "-type Palette BMP3:", 40, 4, 0, kColourful},
        {"run-length palette", kColourful, "-type Palette -compress RLE BMP3:", 40, 8, 1, kColourful},
        {"1-bit", blackAndWhite, "-type Bilevel BMP3:", 40, 1, 0, blackAndWhite},
        {"24-bit, version 5 header", kColourful, "-type TrueColor BMP:", 124, 24, 0, kColourful},
        {"palette, version 5 header", kColourful, "-type Palette BMP:", 124, 4, 0, kColourful},
        {"32-bit bit fields with alpha", kColourful, "-alpha set -channel A -evaluate set 50% +channel BMP:", 124, 32, 3,
         kColourful},
        {"16-bit 5-6-5 bit fields", kColourful, "-define bmp:subtype=RGB565 BMP:", 124, 16, 3, Quantised(kColourful, 6)},
        {"16-bit 5-5-5 bit fields", kColourful, "-define bmp:subtype=RGB555 BMP:", 124, 16, 3, Quantised(kColourful, 5)},
        {"24-bit, old core header", kColourful, "-type TrueColor BMP2:", 12, 24, 0, kColourful},
        {"bitmap 3 asked for by format", kColourful, "-define bmp:format=bmp3 BMP:", 40, 24, 0, kColourful},
        {"bitmap 4 asked for by format", kColourful, "-define bmp:format=bmp4 BMP:", 124, 24, 0, kColourful},
        {"16-bit 4-4-4-4 bit fields", kColourful, "-alpha set -define bmp:subtype=ARGB4444 BMP:", 124, 16, 3,
         TopBits(kColourful, 4, 4, 4)},
        {"16-bit 1-5-5-5 bit fields", kColourful, "-alpha set -define bmp:subtype=ARGB1555 BMP:", 124, 16, 3,
         Quantised(kColourful, 5)},
        {"palette, old core header", kColourful, "-type Palette BMP2:", 12, 4, 0, kColourful},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The source is plain text, so the picture handed to the encoder does not pass through the
        // bitmap code under test.
        const std::string ppm = Write("source.ppm", PlainPpm(c.picture, 3));
        const std::string bmp = (m_Dir / "magick.bmp").string();
        // The options end with the format prefix and the path follows with no space, as in "BMP3:"
        // and then the file name; a space would split them into two arguments.
        const std::string command = std::string(SONOPIX_CONVERT) + " " + ppm + " " + c.options + bmp;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        // The encoder made the kind this row is about.
        const std::vector<std::uint8_t> bytes = ReadFileBytes(bmp);
        // The highest field read below is the four-byte compression at offset 30, so 34 bytes must
        // be there before the bytes are indexed.
        ASSERT_GE(bytes.size(), 34u);
        // The info header starts at 14. The old 12-byte one keeps its bit count at 14 + 10 = 24,
        // the longer ones at 14 + 14 = 28, and it has no compression field. The expected values
        // fit one byte, so the low byte of a field is enough.
        const bool core = c.infoSize == 12;
        EXPECT_EQ(bytes[14], c.infoSize);
        EXPECT_EQ(bytes[core ? 24 : 28], c.bits);
        if (!core) {
            EXPECT_EQ(bytes[30], c.compression);
        }

        TBitmap bitmap;
        ASSERT_EQ(LoadBitmapFile(bitmap, bmp), std::nullopt);
        EXPECT_EQ(PixelsOf(bitmap), c.expected);
    }
}

// Runs a command of ImageMagick's converter, or fails the test.
void RunConvert(const std::string& arguments)
{
    // The command must end with status 0. A failed ASSERT returns from this helper alone: the test
    // is marked as failed, but its caller goes on.
    const std::string command = std::string(SONOPIX_CONVERT) + " " + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// A set drops the repeats, which gives the same count as ImageMagick's %k.
int DistinctColours(const std::vector<TColor>& pixels)
{
    return static_cast<int>(std::set<TColor>(pixels.begin(), pixels.end()).size());
}

TEST_F(BitmapFileTest, ExoticBitmapsReadAsImageMagickReadsThem)
{
    if (std::string(SONOPIX_CONVERT).empty() || std::system("python3 -c pass") != 0)
        GTEST_SKIP() << "ImageMagick's convert or python3 is missing";
    const std::string dir = m_Dir.string();
    // The JPEG and the PNG have to be in the folder before the script starts, since the folder is
    // its one argument.
    RunConvert("-size 8x8 gradient:red-blue " + dir + "/picture.jpg");
    RunConvert("-size 8x8 gradient:red-blue " + dir + "/picture.png");
    const std::string make = std::string("python3 ") + SONOPIX_EXOTIC_BITMAPS + " " + dir;
    ASSERT_EQ(std::system(make.c_str()), 0) << make;

    // A tolerance of 0 demands equal channels. The 7 for the 5-bit file is the gap between 255 and
    // 248, the two readings of a full channel.
    struct Case {
        const char* file;
        const char* reference; // what ImageMagick reads for it: the file itself or its twin
        int tolerance;         // per channel
    } cases[] = {
        // ImageMagick brings a wide field to 16 bits and rounds from there.
        {"wide-10-10-10.bmp", "wide-10-10-10.bmp", 1},
        {"wide-11-11-10.bmp", "wide-11-11-10.bmp", 1},
        {"wide-3-10-3.bmp", "wide-3-10-3.bmp", 1},
        {"wide-7-18-7.bmp", "wide-7-18-7.bmp", 1},
        {"wide-16-16-0.bmp", "wide-16-16-0.bmp", 1},
        {"wide-32-0-0.bmp", "wide-32-0-0.bmp", 1},
        // ImageMagick stretches 5-bit white to 0xFF, we keep 0xF8.
        {"v2-header.bmp", "v2-header.bmp", 7},
        {"v3-header.bmp", "v3-header.bmp", 0},
        {"v3-header-palette.bmp", "v3-header-palette.bmp", 0},
        {"core-short-palette.bmp", "core-short-palette-twin.bmp", 0},
        {"os2-short-header.bmp", "os2-short-header-twin.bmp", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TBitmap bitmap;
        ASSERT_EQ(LoadBitmapFile(bitmap, dir + "/" + c.file), std::nullopt);
        const std::string reference = dir + "/" + c.reference;
        // Raw output has no header, just red, green and blue bytes for the pixels from the top
        // left, so pixel i starts at byte 3 * i.
        RunConvert(reference + " -depth 8 rgb:" + dir + "/reading.rgb");
        const std::vector<std::uint8_t> rgb = ReadFileBytes(dir + "/reading.rgb");
        const std::vector<TColor> ours = PixelsOf(bitmap);
        // Checked first, so that the loop below cannot index past the end of a short reading.
        ASSERT_EQ(rgb.size(), ours.size() * 3);
        for (std::size_t i = 0; i < ours.size(); ++i) {
            SCOPED_TRACE("pixel " + std::to_string(i));
            EXPECT_NEAR(RedOf(ours[i]), rgb[3 * i], c.tolerance);
            EXPECT_NEAR(GreenOf(ours[i]), rgb[3 * i + 1], c.tolerance);
            EXPECT_NEAR(BlueOf(ours[i]), rgb[3 * i + 2], c.tolerance);
        }
        RunConvert(reference + " -format %k info:" + dir + "/count.txt");
        const std::vector<std::uint8_t> count = ReadFileBytes(dir + "/count.txt");
        // The tolerance would let two neighbouring colours fall together unnoticed; the number of
        // different colours shows it.
        EXPECT_EQ(DistinctColours(ours), std::stoi(std::string(count.begin(), count.end())));
    }

    for (const auto& [file, message] : {std::pair{"jpeg-inside.bmp", "a bitmap holding a JPEG picture is not supported"},
                                        std::pair{"png-inside.bmp", "a bitmap holding a PNG picture is not supported"}}) {
        SCOPED_TRACE(file);
        TBitmap bitmap;
        const std::optional<std::string> error = LoadBitmapFile(bitmap, dir + "/" + file);
        ASSERT_TRUE(error) << "loaded";
        EXPECT_EQ(*error, std::string("Bitmap image is not valid: ") + message);
    }
}

// Three things are required of a file that is refused: an error, its exact text, and a bitmap with
// its earlier size and pixels.
TEST_F(BitmapFileTest, BrokenFilesAreRefusedAndLeaveTheBitmapAsItWas)
{
    BmpBytes good;
    good.Width = 3;
    good.Height = 2;
    good.Pixels = StoreRows(kColourful, 3, false, 24, PutBgr);
    // 78 bytes: 14 of file header, 40 of info header and two rows of 12. The cuts at 54 and 40
    // bytes below are chosen from this layout.
    const std::vector<std::uint8_t> goodBytes = good.Build();

    // The 64 zero bytes are more than two 24-bit rows of three pixels need, so for small sizes the
    // header is the reason for the refusal. For the huge sizes they are far too few, so the size
    // limit must be checked before the length of the file.
    auto withHeader = [](int width, int height, int bits = 24, std::uint32_t compression = 0) {
        BmpBytes b;
        b.Width = width;
        b.Height = height;
        b.Bits = bits;
        b.Compression = compression;
        b.Pixels.assign(64, 0);
        return b.Build();
    };
    BmpBytes rleUnterminated;
    rleUnterminated.Width = 3;
    rleUnterminated.Height = 2;
    rleUnterminated.Bits = 8;
    rleUnterminated.Compression = 1;
    rleUnterminated.Palette = Entries(kPalette);
    rleUnterminated.Pixels = {3, 1, 0, 0, 3, 2}; // the second row never ends

    BmpBytes rlePadded;
    rlePadded.Width = 2;
    rlePadded.Height = 2;
    rlePadded.Bits = 8;
    rlePadded.Compression = 1;
    rlePadded.Palette = Entries(kPalette);
    // The first run already fills the bottom row of two pixels, and none of the others moves to
    // the next row. A reader could otherwise be kept busy by a tiny picture for as long as the
    // file goes on.
    for (int i = 0; i < 1000; ++i) // runs that only run past the end of the row
        rlePadded.Pixels.insert(rlePadded.Pixels.end(), {255, 1});
    rlePadded.Pixels.insert(rlePadded.Pixels.end(), {0, 1});
    // The stream is made complete again, so the negative height is the one thing left to refuse.
    BmpBytes rleTopDown = rleUnterminated;
    rleTopDown.Height = -2;
    rleTopDown.Pixels = {3, 1, 0, 0, 3, 2, 0, 1};
    BmpBytes paletteCut;
    paletteCut.Width = 3;
    paletteCut.Height = 2;
    paletteCut.Bits = 8;
    paletteCut.Palette = Entries(kPalette);
    // The palette of six entries takes 24 bytes after the first 54, so a cut at 60 leaves one and
    // a half of them. The pixel data would start behind the end of the file, which is what the
    // message reports.
    const std::vector<std::uint8_t> paletteCutBytes = paletteCut.Build();
    BmpBytes masksCut;
    masksCut.Bits = 16;
    masksCut.Compression = 3;
    masksCut.Masks = {0xF800, 0x07E0, 0x001F};
    // The masks fill bytes 54 to 65, so a cut at 58 leaves the red one alone. They count as
    // header, hence another message than for the cut palette.
    const std::vector<std::uint8_t> masksCutBytes = masksCut.Build();
    std::vector<std::uint8_t> offsetBeyond = goodBytes;
    // Offset 10 holds the position of the pixel data; 1000 lies far behind the 78 bytes of the
    // file.
    PatchU32(offsetBeyond, 10, 1000);
    std::vector<std::uint8_t> twoPlanes = goodBytes;
    twoPlanes[26] = 2;
    BmpBytes os2Compression4;
    // Compression 4 means a JPEG picture in Windows headers but not in this OS/2 one, so the
    // message must not speak of a JPEG.
    os2Compression4.InfoSize = 64;
    os2Compression4.Compression = 4;
    os2Compression4.Pixels.assign(64, 0);
    BmpBytes splitMask;
    splitMask.Bits = 16;
    splitMask.Compression = 3;
    // 0x07C1 has bits 6 to 10 and, apart from them, bit 0, so it cannot be read with one shift and
    // one width.
    splitMask.Masks = {0xF800, 0x07C1, 0x001F};
    splitMask.Pixels.assign(8, 0);
    std::vector<std::uint8_t> unknownInfoSize = withHeader(3, 2);
    // Offset 14 holds the size of the info header, which decides how the fields after it are read.
    PatchU32(unknownInfoSize, 14, 48);

    const std::string invalid = "Bitmap image is not valid: ";
    const std::string tooLarge = "Bitmap image is too large: ";
    // The limit of 268435456 pixels is 16384 x 16384; 20000 x 20000 is 400000000 and so above it.
    // The height INT32_MIN has no positive counterpart in 32 bits, so the 2147483648 in its
    // message needs a wider type.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string message;
    } cases[] = {
        {"an empty file", {}, invalid + "the file is empty"},
        {"four bytes", {'B', 'M', 0, 0}, invalid + "the file is too short for a bitmap header"},
        {"not a bitmap", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         invalid + "the file does not start with \"BM\""},
        {"pixel data cut short", std::vector<std::uint8_t>(goodBytes.begin(), goodBytes.end() - 5),
         invalid + "the file ends before its pixel data does"},
        {"pixel data one byte short", std::vector<std::uint8_t>(goodBytes.begin(), goodBytes.end() - 1),
         invalid + "the file ends before its pixel data does"},
        {"header alone", std::vector<std::uint8_t>(goodBytes.begin(), goodBytes.begin() + 54),
         invalid + "the file ends before its pixel data does"},
        {"header cut short", std::vector<std::uint8_t>(goodBytes.begin(), goodBytes.begin() + 40),
         invalid + "the file ends inside its header"},
        {"palette cut short", std::vector<std::uint8_t>(paletteCutBytes.begin(), paletteCutBytes.begin() + 60),
         invalid + "the file ends before its pixel data does"},
        {"colour masks cut short", std::vector<std::uint8_t>(masksCutBytes.begin(), masksCutBytes.begin() + 58),
         invalid + "the file ends inside its header"},
        {"data offset beyond the end of the file", offsetBeyond, invalid + "the file ends before its pixel data does"},
        {"width 0", withHeader(0, 2), invalid + "the picture is 0 x 2 pixels; the width must be positive and the height not 0"},
        {"height 0", withHeader(3, 0), invalid + "the picture is 3 x 0 pixels; the width must be positive and the height not 0"},
        {"negative width", withHeader(-3, 2), invalid + "the picture is -3 x 2 pixels; the width must be positive and the height not 0"},
        {"100000 x 100000 pixels", withHeader(100000, 100000),
         tooLarge + "100000 x 100000 pixels (at most 268435456 pixels are supported)"},
        {"20000 x 20000 pixels, above the limit", withHeader(20000, 20000),
         tooLarge + "20000 x 20000 pixels (at most 268435456 pixels are supported)"},
        {"the tallest top-down height", withHeader(1, INT32_MIN), tooLarge + "1 x 2147483648 pixels (at most 268435456 pixels are supported)"},
        {"7 bits a pixel", withHeader(3, 2, 7), invalid + "7 bits per pixel are not supported"},
        {"two planes", twoPlanes, invalid + "the plane count is 2, not 1"},
        {"an info header of unknown size", unknownInfoSize, invalid + "an info header of 48 bytes is not supported"},
        {"embedded compressed data", withHeader(3, 2, 24, 4), invalid + "a bitmap holding a JPEG picture is not supported"},
        {"a JPEG picture inside, 0 bits a pixel", withHeader(3, 2, 0, 4), invalid + "a bitmap holding a JPEG picture is not supported"},
        {"a PNG picture inside, 0 bits a pixel", withHeader(3, 2, 0, 5), invalid + "a bitmap holding a PNG picture is not supported"},
        {"compression 4 after the 64-byte OS/2 header is no JPEG", os2Compression4.Build(),
         invalid + "compression 4 is not supported with 24 bits per pixel"},
        {"a colour mask that is not one run of bits", splitMask.Build(), invalid + "the green mask 0x000007C1 is not one run of bits"},
        {"8-bit run-length data claimed for 24 bits", withHeader(3, 2, 24, 1),
         invalid + "compression 1 is not supported with 24 bits per pixel"},
        {"run-length data without its end", rleUnterminated.Build(), invalid + "the run-length data ends before the picture does"},
        {"run-length data padded far beyond what the picture can need", rlePadded.Build(),
         invalid + "the run-length data does not end the picture within the 26 bytes a 2 x 2 picture can need"},
        {"run-length data stored top-down", rleTopDown.Build(), invalid + "a run-length encoded bitmap cannot be stored top-down"},
        {"an old core header with a negative width", CoreHeader(-2, 2).Build(),
         invalid + "the picture is -2 x 2 pixels; the width must be positive and the height not 0"},
        {"an old core header with height 0", CoreHeader(2, 0).Build(),
         invalid + "the picture is 2 x 0 pixels; the width must be positive and the height not 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two yellow pixels stand for the earlier picture, with a size and colour that a partly
        // read file would change.
        TBitmap bitmap(2, 1, kYellow);
        const std::optional<std::string> error = LoadBitmapFile(bitmap, Write("broken.bmp", c.bytes));
        ASSERT_TRUE(error) << "loaded";
        EXPECT_EQ(*error, c.message);
        EXPECT_EQ(bitmap.Width(), 2);
        EXPECT_EQ(PixelsOf(bitmap), (std::vector<TColor>{kYellow, kYellow}));
    }
}

TEST_F(BitmapFileTest, MissingFilesAndFoldersCannotBeOpened)
{
    // The second path is an existing folder. It has to fail with the same opening words as a
    // missing file, not as an empty or damaged bitmap.
    for (const std::string& path : {(m_Dir / "missing.bmp").string(), m_Dir.string()}) {
        SCOPED_TRACE(path);
        TBitmap bitmap;
        const std::optional<std::string> error = LoadBitmapFile(bitmap, path);
        ASSERT_TRUE(error) << "loaded";
        // Looks for the part with the path alone, as the reason after it differs between the two
        // cases.
        EXPECT_NE(error->find("Cannot open file \"" + path + "\""), std::string::npos) << *error;
    }
}

TEST_F(BitmapFileTest, OddButReadableDataGivesDefinedColours)
{
    // Indexes beyond a short palette read as black; runs past the row are cut off; pixels a
    // run-length stream skips take the first palette colour.
    BmpBytes shortPalette;
    shortPalette.Width = 4;
    shortPalette.Height = 1;
    shortPalette.Bits = 8;
    shortPalette.Palette = {0xFF0000, 0x00FF00};
    // Index 200 lies beyond the two entries and reads as black; index 1 after it still gives
    // green, so one bad index does not spoil the rest.
    shortPalette.Pixels = {0, 1, 200, 1};

    BmpBytes overrun;
    overrun.Width = 2;
    overrun.Height = 2;
    overrun.Bits = 8;
    overrun.Compression = 1;
    overrun.Palette = {0xFF0000, 0x00FF00};
    // 255 green pixels, end of row, 9 red pixels, end of picture. The bottom row keeps two green
    // ones and the top row two red ones; the surplus must not wrap into the next row.
    overrun.Pixels = {255, 1, 0, 0, 9, 0, 0, 1};

    BmpBytes skipped;
    skipped.Width = 3;
    skipped.Height = 2;
    skipped.Bits = 8;
    skipped.Compression = 1;
    skipped.Palette = {0x0000FF, 0x00FF00};
    // The mark 0 2 is followed by columns to the right and rows up: 2 and 1 lead from the bottom
    // left to the third pixel of the top row.
    skipped.Pixels = {0, 2, 2, 1, 1, 1, 0, 1}; // move to the last pixel of the top row, set it

    BmpBytes movedOut = overrun;
    // The first move leads to column 5 of a row of two, so its green pixel is dropped. The second
    // goes nine rows up, which ends the picture although the stream has no end mark. What is left
    // is red, the first palette colour.
    movedOut.Pixels = {0, 2, 5, 0, 1, 1, 0, 2, 0, 9, 1, 1}; // past the row's end, then past the top

    BmpBytes literalOverrun = overrun;
    // Two of the four green pixels fit. The run of one red pixel after them is still beyond the
    // row's end and is dropped, and the two end-of-row marks leave the top row in the first
    // palette colour.
    literalOverrun.Pixels = {0, 4, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1}; // four literal pixels in a row of two

    BmpBytes fourBitOverrun = overrun;
    fourBitOverrun.Bits = 4;
    fourBitOverrun.Compression = 2;
    // Three literal pixels in half bytes are 1, 0, 1, of which green and red fit. The run (5,
    // 0x01) alternates between its two halves, 0, 1, 0, 1, 0, so the top row gets red and green.
    fourBitOverrun.Pixels = {0, 3, 0x10, 0x10, 0, 0, 5, 0x01, 0, 1};

    BmpBytes coreTopDown = CoreHeader(2, -2);
    // The first 8 bytes are two red pixels and two bytes of padding, the next 8 two green ones. As
    // the height is negative, red belongs at the top.
    coreTopDown.Pixels = {0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0};

    // In the streams written out here, stored rows run from the bottom while the expected colours
    // run from the top. {2, 1, 0, 0, 2, 0, 0, 0} thus gives green below and red above, and the
    // list starts with red.
    struct Case {
        const char* name;
        BmpBytes bytes;
        int width;
        std::vector<TColor> expected;
    } cases[] = {
        {"index beyond the palette", shortPalette, 4, {kRed, kGreen, kBlack, kGreen}},
        {"moves past the row and the picture", movedOut, 2, {kRed, kRed, kRed, kRed}},
        {"a literal run longer than the row", literalOverrun, 2, {kRed, kRed, kGreen, kGreen}},
        {"4-bit runs longer than the row", fourBitOverrun, 2, {kRed, kGreen, kGreen, kRed}},
        {"runs longer than the row", overrun, 2, {kRed, kRed, kGreen, kGreen}},
        {"pixels the stream skips", skipped, 3, {kPureBlue, kPureBlue, kGreen, kPureBlue, kPureBlue, kPureBlue}},
        {"run-length rows beyond the picture's height are ignored",
         TwoByTwoRunLengths({2, 0, 0, 0, 2, 1, 0, 0, 2, 1, 0, 0, 2, 0, 0, 1}), 2, {kGreen, kGreen, kRed, kRed}},
        {"run-length data that ends its last row without an end-of-picture mark",
         TwoByTwoRunLengths({2, 1, 0, 0, 2, 0, 0, 0}), 2, {kRed, kRed, kGreen, kGreen}},
        {"a run-length move far beyond the picture ends it", TwoByTwoRunLengths({1, 1, 0, 2, 255, 255, 2, 0, 0, 1}), 2,
         {kRed, kRed, kGreen, kRed}},
        {"an old core header with a negative height stores its rows from the top", coreTopDown, 2,
         {kRed, kRed, kGreen, kGreen}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap bitmap;
        ASSERT_EQ(LoadBitmapFile(bitmap, Write("odd.bmp", c.bytes.Build())), std::nullopt);
        // The width is compared as well, because a list of four pixels looks the same for 4 x 1
        // and 2 x 2.
        EXPECT_EQ(bitmap.Width(), c.width);
        EXPECT_EQ(PixelsOf(bitmap), c.expected);
    }
}

// Pictures of a million pixels and more are decoded by several threads, rows of their own each:
// every row lands where its order puts it, bottom-up or top-down, direct or indexed.
// The rows of a large file are read a few MiB at a time: these files take several pieces, the
// last one short, and an odd row size.
TEST_F(BitmapFileTest, LargePicturesReadTheSameOnOneTwoAndAllThreads)
{
    // 1030 x 4500 is about 4.6 million pixels. In 24 bits a row takes 3090 bytes, padded to 3092,
    // and the file about 13 MiB; in 8 bits a row takes 1032 bytes and the file about 4.4 MiB.
    constexpr int kWidth = 1030;
    constexpr int kHeight = 4500;
    std::vector<TColor> picture;
    // Stripes 7 pixels wide, shifted from row to row. As y * 3 repeats after two rows with six
    // colours, the slowly growing y * y / 7919 is added to make rows further apart differ, so a
    // row put in the wrong place can be noticed.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            picture.push_back(kPalette[static_cast<std::size_t>((x / 7 + y * 3 + y * y / 7919) % kPalette.size())]);
    const struct {
        const char* name;
        int bits;
        bool topDown;
    } cases[] = {{"24-bit bottom-up", 24, false}, {"24-bit top-down", 24, true}, {"8-bit bottom-up", 8, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BmpBytes b;
        b.Width = kWidth;
        // The sign must agree with the order in which StoreRows lays out the rows below.
        b.Height = c.topDown ? -kHeight : kHeight;
        b.Bits = c.bits;
        if (c.bits == 8) {
            b.Palette = Entries(kPalette);
            b.Pixels = StoreRows(picture, kWidth, c.topDown, 8, PutIndex(kPalette, 8));
        } else {
            b.Pixels = StoreRows(picture, kWidth, c.topDown, 24, PutBgr);
        }
        // Written once a case; the loads with different thread counts then read the very same
        // file.
        const std::string path = Write("large.bmp", b.Build());
        for (const int threads : ThreadCount::kCounts) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            const ThreadCount count(threads);
            TBitmap bitmap;
            ASSERT_EQ(LoadBitmapFile(bitmap, path), std::nullopt);
            ASSERT_EQ(bitmap.Width(), kWidth);
            ASSERT_EQ(bitmap.Height(), kHeight);
            EXPECT_TRUE(PixelsOf(bitmap) == picture);
        }
    }
}

TEST_F(BitmapFileTest, SavedBitmapsReadBackExactly)
{
    TBitmap original(5, 3);
    // The 15 colours differ, and blue runs from 255 down to 247, so lost low bits or exchanged
    // pixels show. A row has 15 bytes and needs one byte of padding.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            original.SetPixel(x, y, MakeColor(x * 50, y * 100, 255 - x * y));
    const std::string path = (m_Dir / "saved.bmp").string();
    ASSERT_EQ(SaveBitmapFile(original, path), std::nullopt);
    TBitmap copy;
    ASSERT_EQ(LoadBitmapFile(copy, path), std::nullopt);
    EXPECT_EQ(copy.Width(), 5);
    EXPECT_EQ(copy.Height(), 3);
    EXPECT_EQ(copy.Pixels(), original.Pixels());

    // The result is an optional error, so true means that the save into a missing folder was
    // refused.
    EXPECT_TRUE(SaveBitmapFile(original, (m_Dir / "no-such-folder" / "x.bmp").string()));
}

TEST_F(BitmapFileTest, APaletteDeclaredLongerThanItsRoomGivesTheColoursStoredThere)
{
    // The entries that fit between the header and the pixel data are the palette; what the
    // colours-used field claims beyond them would overlap the pixels.
    BmpBytes b;
    b.Width = 3;
    b.Height = 2;
    b.Bits = 8;
    b.Palette = Entries(kPalette);
    b.Pixels = StoreRows(kColourful, 3, false, 8, PutIndex(kPalette, 8));
    // Six entries fit into the room of 24 bytes. 0 stands for a full palette of 256, 7 is one too
    // many, and the largest value times 4 bytes would overflow 32 bits.
    for (std::uint32_t declared : {0u, 7u, 256u, 1000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(declared);
        std::vector<std::uint8_t> bytes = b.Build();
        // Offset 46 is the colours-used field, 32 bytes into the info header. The bytes are built
        // anew for each value, so just this field differs.
        PatchU32(bytes, 46, declared);
        TBitmap bitmap;
        ASSERT_EQ(LoadBitmapFile(bitmap, Write("palette.bmp", bytes)), std::nullopt);
        EXPECT_EQ(PixelsOf(bitmap), kColourful);
    }
}

TEST_F(BitmapFileTest, ANamedPipeIsRefusedWithoutWaitingForAWriter)
{
    const std::string path = (m_Dir / "pipe.bmp").string();
    // Opening a pipe for reading normally waits until somebody opens it for writing. No one does
    // here, so a loader that simply opened it would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    TBitmap bitmap;
    const std::optional<std::string> error = LoadBitmapFile(bitmap, path);
    ASSERT_TRUE(error) << "loaded";
    EXPECT_EQ(*error, "Cannot open file \"" + path + "\": it is not a regular file");
}

TEST_F(BitmapFileTest, LoadingReplacesThePictureAndResetsTheClipRectangle)
{
    BmpBytes b;
    b.Width = 3;
    b.Height = 2;
    b.Pixels = StoreRows(kColourful, 3, false, 24, PutBgr);
    // Larger than the file's picture and with a small clip rectangle, so a leftover size, pixel or
    // clip would be seen.
    TBitmap bitmap(10, 10, kYellow);
    bitmap.Canvas().SetClipRect({1, 1, 2, 2});
    ASSERT_EQ(LoadBitmapFile(bitmap, Write("replace.bmp", b.Build())), std::nullopt);
    EXPECT_EQ(PixelsOf(bitmap), kColourful);
    // The clip must cover the new 3 x 2 picture; the old one would cut off later drawing.
    EXPECT_EQ(bitmap.Canvas().ClipRect(), (TRect{0, 0, 3, 2}));
}

TEST_F(BitmapFileTest, AFailedSaveKeepsTheEarlierFileAndSaysWhy)
{
    const std::string path = (m_Dir / "kept.bmp").string();
    TBitmap original(2, 2, kYellow);
    ASSERT_EQ(SaveBitmapFile(original, path), std::nullopt);
    // The bytes of the good file, compared again after the failed save: the bitmap must be found
    // empty before the file is opened for writing, or at least before it is replaced.
    const std::vector<std::uint8_t> before = ReadFileBytes(path);

    TBitmap empty;
    const std::optional<std::string> error = SaveBitmapFile(empty, path);
    ASSERT_TRUE(error) << "saved";
    EXPECT_EQ(*error, "Cannot write file \"" + path + "\": the bitmap is empty");
    EXPECT_EQ(ReadFileBytes(path), before);

    const std::string folderPath = (m_Dir / "no-such-folder" / "x.bmp").string();
    const std::optional<std::string> folderError = SaveBitmapFile(original, folderPath);
    ASSERT_TRUE(folderError) << "saved";
    // Searching backwards from position 0 can match just at the start, so this checks the
    // beginning and leaves the reason after it open.
    EXPECT_EQ(folderError->rfind("Cannot write file \"" + folderPath + "\": ", 0), 0u) << *folderError;
}

TEST_F(BitmapFileTest, SavedFilesAre24BitBitmaps)
{
    const std::string path = (m_Dir / "kind.bmp").string();
    ASSERT_EQ(SaveBitmapFile(TBitmap(3, 1, kYellow), path), std::nullopt);
    const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    // The 54 bytes are the 14-byte file header and the 40-byte info header.
    ASSERT_EQ(bytes.size(), 54u + 12u); // one row of 9 bytes padded to 12
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    // Offset 28 is the bit count and offset 30 the low byte of the compression, 0 for plain
    // pixels.
    EXPECT_EQ(bytes[28], 24);
    EXPECT_EQ(bytes[30], 0);
    // Yellow is stored as blue 0, green 255, red 255.
    EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin() + 54, bytes.begin() + 57)), (std::vector<std::uint8_t>{0, 255, 255}));
}
