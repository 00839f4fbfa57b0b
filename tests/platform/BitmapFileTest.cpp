/*
 * Checks that TBitmap reads and writes BMP files. Pictures are listed as colours with the top row
 * first, encoded by StoreRows with a per-pixel function or by StoreRle, and put into a BmpBytes
 * whose Build result the fixture writes to a temporary folder. LoadFromFile reads that file back,
 * and its pixels are compared with the expected colours. Encoder, bit count, compression and
 * palette are set separately in a case, so they must be changed together. Further tests use files
 * from an external encoder, broken and missing files, and a file that TBitmap saved.
 */
#include "BmpBytes.h"
#include "platform/LibraryError.h"
#include "platform/TBitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;

constexpr TColor kRed = MakeColor(255, 0, 0), kGreen = MakeColor(0, 255, 0), kPureBlue = MakeColor(0, 0, 255),
                 kYellow = MakeColor(255, 255, 0);

// Three by two, rows from the top; three pixels a row so that 24-bit rows need padding.
const std::vector<TColor> kColourful = {kRed, kGreen, kPureBlue, kWhite, kBlack, kYellow};
// With black as index 0 the rows are 1 0 1 above 0 1 0, so a swapped row order would show.
const std::vector<TColor> kTwoColours = {kYellow, kBlack, kYellow, kBlack, kYellow, kBlack};
// Same order as kColourful, so the pixel at position i has index i. Six entries also fit a 4-bit
// index.
const std::vector<TColor> kPalette = {kRed, kGreen, kPureBlue, kWhite, kBlack, kYellow};

// The colours as a 16-bit pixel keeps them: the high bits of each channel.
std::vector<TColor> Quantised(const std::vector<TColor>& picture, int greenBits)
{
    std::vector<TColor> out;
    // The lost low bits stay zero and are not filled in: 255 becomes 248, or 252 for green with
    // greenBits 6, where the mask is 0xFF << 2.
    for (TColor c : picture)
        out.push_back(MakeColor(RedOf(c) & 0xF8, GreenOf(c) & (0xFF << (8 - greenBits)), BlueOf(c) & 0xF8));
    return out;
}

// Builds 0x00RRGGBB from the separate channels, so kRed gives 0xFF0000 however TColor orders its
// own bits.
std::uint32_t ToRgbEntry(TColor c)
{
    return static_cast<std::uint32_t>(RedOf(c) << 16 | GreenOf(c) << 8 | BlueOf(c));
}

// Gives the first match. A colour that is not in the palette yields palette.size() and no error,
// so pictures may only use colours of the palette they are stored with.
std::uint8_t IndexOf(const std::vector<TColor>& palette, TColor c)
{
    return static_cast<std::uint8_t>(std::find(palette.begin(), palette.end(), c) - palette.begin());
}

// Stores the rows bottom-up (or top-down), each padded to 4 bytes, with one encoder a pixel.
std::vector<std::uint8_t> StoreRows(const std::vector<TColor>& picture, int width, bool topDown, int bits,
                                    const std::function<void(std::vector<std::uint8_t>&, TColor, int x)>& put)
{
    const int height = static_cast<int>(picture.size()) / width;
    // Rounds the bits of a row up to whole 32-bit units: 3 pixels of 24 bits are 72 bits, (72 +
    // 31) / 32 = 3 units, so 12 bytes of which 9 hold pixels.
    const std::size_t stride = static_cast<std::size_t>((width * bits + 31) / 32 * 4);
    std::vector<std::uint8_t> data;
    for (int k = 0; k < height; ++k) {
        // k counts rows as stored, y as seen: with two rows bottom-up, k = 0 takes y = 1.
        const int y = topDown ? k : height - 1 - k;
        // The encoder gets a fresh, empty row and is called with x rising from 0; PutIndex depends
        // on both.
        std::vector<std::uint8_t> row;
        for (int x = 0; x < width; ++x)
            put(row, picture[static_cast<std::size_t>(y * width + x)], x);
        // Padding comes after the last pixel, because the encoders append at the end of the row.
        row.resize(stride, 0);
        data.insert(data.end(), row.begin(), row.end());
    }
    return data;
}

// BMP stores blue first. The position is not needed here, but StoreRows passes it to each encoder.
void PutBgr(std::vector<std::uint8_t>& row, TColor c, int)
{
    row.insert(row.end(), {static_cast<std::uint8_t>(BlueOf(c)), static_cast<std::uint8_t>(GreenOf(c)),
                           static_cast<std::uint8_t>(RedOf(c))});
}

void Put16(std::vector<std::uint8_t>& row, std::uint32_t v)
{
    // Low byte first: 0x7C00 is stored as 00 7C.
    row.push_back(v & 0xFF);
    row.push_back(v >> 8);
}

// Packs indexes of `bits` bits, most significant first, into the row.
std::function<void(std::vector<std::uint8_t>&, TColor, int)> PutIndex(const std::vector<TColor>& palette, int bits)
{
    // The palette is captured by copy, so the returned function stays valid after the caller's
    // vector is gone.
    return [palette, bits](std::vector<std::uint8_t>& row, TColor c, int x) {
        const int perByte = 8 / bits;
        // A new byte starts at every perByte-th pixel; the later pixels of that byte are or-ed
        // into it through row.back(), which needs the byte to exist.
        if (x % perByte == 0)
            row.push_back(0);
        // The leftmost pixel gets the highest bits: with 4 bits the shifts are 4 and 0, with 1 bit
        // they run from 7 down to 0. The 1-bit row 1 0 1 thus becomes 0xA0.
        const int shift = 8 - bits * (x % perByte + 1);
        row.back() |= static_cast<std::uint8_t>(IndexOf(palette, c) << shift);
    };
}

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
    const int height = static_cast<int>(picture.size()) / width;
    std::vector<std::uint8_t> data;
    for (int y = height - 1; y >= 0; --y) {
        // Indexes refer to kPalette, so a file built from this data must carry the entries of
        // kPalette in the same order.
        auto index = [&](int x) { return IndexOf(kPalette, picture[static_cast<std::size_t>(y * width + x)]); };
        // A literal run is a 0, a count and the indexes. Counts 0, 1 and 2 are escape codes in
        // that place, so the width must be at least 3. The bottom row of kColourful becomes 0 3 3
        // 4 5 and a padding 0. Four-bit data skips this form and uses runs for the bottom row too.
        if (y == height - 1 && !fourBit) {
            data.insert(data.end(), {0, static_cast<std::uint8_t>(width)});
            for (int x = 0; x < width; ++x)
                data.push_back(index(x));
            // Literal runs end on a 16-bit boundary, so an odd number of index bytes needs one
            // more.
            if (width % 2)
                data.push_back(0);
        } else {
            // Each pixel is a run of length 1. In 4-bit data a run alternates between the high and
            // the low half of its byte, starting with the high one, hence the shift by 4.
            for (int x = 0; x < width; ++x)
                data.insert(data.end(), {1, static_cast<std::uint8_t>(fourBit ? index(x) << 4 : index(x))});
        }
        // 0 0 ends a row, and the 0 1 after the loop ends the bitmap.
        data.insert(data.end(), {0, 0});
    }
    data.insert(data.end(), {0, 1});
    return data;
}

class BitmapFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run at the same time out of each other's folder.
        m_Dir = fs::temp_directory_path() / ("sonopix-bmp-" + std::to_string(::getpid()));
        fs::create_directories(m_Dir);
    }
    // Removes the folder with everything in it, so no file of one test is seen by the next.
    void TearDown() override { fs::remove_all(m_Dir); }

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

TEST_F(BitmapFileTest, EveryKindOfBitmapArrivesWithItsColours)
{
    struct Case {
        const char* name;
        BmpBytes bytes;
        std::vector<TColor> expected;
    };
    // Fills in what the 3 x 2 cases share; the blocks below then change single fields, such as a
    // negative height or the masks, before the case is added.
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
        BmpBytes b = make(24, 0, StoreRows(kColourful, 3, true, 24, PutBgr));
        // A negative height marks rows stored from the top, which is why StoreRows gets true here.
        // The bitmap must still report a height of 2.
        b.Height = -2;
        cases.push_back({"24-bit top-down", b, kColourful});
    }
    {
        BmpBytes b = make(24, 0, StoreRows(kColourful, 3, false, 24, PutBgr));
        // 12 bytes is the size of the core header. At 24 bits there is no palette, so the case is
        // about the header alone.
        b.InfoSize = 12;
        cases.push_back({"24-bit with the old core header", b, kColourful});
    }
    cases.push_back({"32-bit, fourth byte dropped",
                     make(32, 0, StoreRows(kColourful, 3, false, 32, [](auto& row, TColor c, int x) {
                              PutBgr(row, c, x);
                              // A value other than 0 or 255 in the fourth byte would show up in
                              // the comparison if it leaked into the colour.
                              row.push_back(0xAB);
                          })),
                     kColourful});
    cases.push_back({"16-bit 5-5-5", make(16, 0, StoreRows(kColourful, 3, false, 16, [](auto& row, TColor c, int) {
                                             // Five bits a channel with the top bit unused: red is
                                             // 31 << 10 = 0x7C00, yellow 0x7FE0.
                                             Put16(row, (RedOf(c) >> 3) << 10 | (GreenOf(c) >> 3) << 5 | (BlueOf(c) >> 3));
                                         })),
                     Quantised(kColourful, 5)});
    {
        BmpBytes b = make(16, 3, StoreRows(kColourful, 3, false, 16, [](auto& row, TColor c, int) {
            Put16(row, (RedOf(c) >> 3) << 11 | (GreenOf(c) >> 2) << 5 | (BlueOf(c) >> 3));
        }));
        // Compression 3 means that the masks say where the channels lie. Green has six bits here,
        // so the expected picture keeps six as well.
        b.Masks = {0xF800, 0x07E0, 0x001F};
        cases.push_back({"16-bit 5-6-5 bit fields", b, Quantised(kColourful, 6)});
    }
    {
        BmpBytes b = make(32, 3, StoreRows(kColourful, 3, false, 32, [](auto& row, TColor c, int x) {
            PutBgr(row, c, x);
            row.push_back(0x5A);
        }));
        b.InfoSize = 124;
        // The fourth mask is 0, so the 0x5A stored with each pixel belongs to no channel and must
        // be ignored.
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
        // Black comes first, so yellow pixels are the set bits.
        const std::vector<TColor> two = {kBlack, kYellow};
        BmpBytes b = make(1, 0, StoreRows(kTwoColours, 3, false, 1, PutIndex(two, 1)));
        b.Palette = Entries(two);
        cases.push_back({"1-bit palette", b, kTwoColours});
    }
    {
        BmpBytes b = make(8, 1, StoreRle(kColourful, 3, false));
        b.Palette = Entries(kPalette);
        cases.push_back({"8-bit run-length", b, kColourful});
    }
    {
        BmpBytes b = make(4, 2, StoreRle(kColourful, 3, true));
        b.Palette = Entries(kPalette);
        cases.push_back({"4-bit run-length", b, kColourful});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap bitmap;
        ASSERT_NO_THROW(bitmap.LoadFromFile(Write("kind.bmp", c.bytes.Build())));
        // The size is checked first because the pixel list alone cannot tell 3 x 2 from 2 x 3.
        ASSERT_EQ(bitmap.Width(), 3);
        ASSERT_EQ(bitmap.Height(), 2);
        EXPECT_EQ(PixelsOf(bitmap), c.expected);
    }
}

TEST_F(BitmapFileTest, ImageMagickBitmapsReadLikeTheirSource)
{
    const std::string ppm = (m_Dir / "source.ppm").string();
    // A 3 x 2 picture in the plain text format, made into bitmaps by a real encoder.
    WriteFileBytes(ppm, [] {
        // The numbers after the header line up with kColourful, red first and yellow last, so the
        // results can be compared with it directly.
        const std::string text = "P3 3 2 255 255 0 0 0 255 0 0 0 255 255 255 255 0 0 0 255 255 0\n";
        return std::vector<std::uint8_t>(text.begin(), text.end());
    }());
    for (const char* options : {"-type TrueColor", "-type Palette", "-type Palette -compress RLE"}) {
        SCOPED_TRACE(options);
        const std::string bmp = (m_Dir / "magick.bmp").string();
        const std::string command = "convert " + ppm + " " + options + " BMP3:" + bmp;
        // Needs the convert program. Without it the command returns a non-zero status and the test
        // fails; it is not skipped.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        TBitmap bitmap;
        bitmap.LoadFromFile(bmp);
        EXPECT_EQ(PixelsOf(bitmap), kColourful);
    }
}

TEST_F(BitmapFileTest, BrokenFilesAreRefusedAndLeaveTheBitmapAsItWas)
{
    BmpBytes good;
    good.Width = 3;
    good.Height = 2;
    good.Pixels = StoreRows(kColourful, 3, false, 24, PutBgr);
    const std::vector<std::uint8_t> goodBytes = good.Build();

    // The 64 zero bytes are more than the 24 that a 3 x 2 picture of 24 bits needs, so for the
    // small sizes the header is what must cause the refusal, not a lack of data.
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
    // Both rows have their three pixels; what is lacking is the 0 1 that ends the bitmap.
    rleUnterminated.Pixels = {3, 1, 0, 0, 3, 2}; // the second row never ends

    // The file cut short loses 5 bytes, 3 of padding and 2 of the last pixel, so a reader that
    // forgives missing padding must refuse it too. 54 bytes are the 14 of the file header and the
    // 40 of the info header.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"an empty file", {}},
        {"four bytes", {'B', 'M', 0, 0}},
        {"not a bitmap", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"pixel data cut short", std::vector<std::uint8_t>(goodBytes.begin(), goodBytes.end() - 5)},
        {"header alone", std::vector<std::uint8_t>(goodBytes.begin(), goodBytes.begin() + 54)},
        {"width 0", withHeader(0, 2)},
        {"height 0", withHeader(3, 0)},
        {"negative width", withHeader(-3, 2)},
        {"100000 x 100000 pixels", withHeader(100000, 100000)},
        {"20000 x 20000 pixels, above the limit", withHeader(20000, 20000)},
        {"7 bits a pixel", withHeader(3, 2, 7)},
        {"embedded compressed data", withHeader(3, 2, 24, 4)},
        {"run-length data without its end", rleUnterminated.Build()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with a size and colour that none of the files has, so a load that changes the
        // bitmap before it fails is noticed.
        TBitmap bitmap(2, 1, kYellow);
        try {
            bitmap.LoadFromFile(Write("broken.bmp", c.bytes));
            // Does not throw, so the checks below and the remaining cases still run.
            ADD_FAILURE() << "loaded";
        } catch (const ELibraryError& e) {
            EXPECT_STREQ(e.what(), "Bitmap image is not valid");
        }
        EXPECT_EQ(bitmap.Width(), 2);
        EXPECT_EQ(PixelsOf(bitmap), (std::vector<TColor>{kYellow, kYellow}));
    }
}

TEST_F(BitmapFileTest, MissingFilesAndFoldersCannotBeOpened)
{
    // The folder exists but is no file. Some systems let a folder be opened and fail only when it
    // is read, yet the same message is expected.
    for (const std::string path : {(m_Dir / "missing.bmp").string(), m_Dir.string()}) {
        SCOPED_TRACE(path);
        TBitmap bitmap;
        try {
            bitmap.LoadFromFile(path);
            ADD_FAILURE() << "loaded";
        } catch (const ELibraryError& e) {
            // Only the part with the quoted path is fixed; other text may stand around it.
            EXPECT_NE(std::string(e.what()).find("Cannot open file \"" + path + "\""), std::string::npos) << e.what();
        }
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
    shortPalette.Pixels = {0, 1, 200, 1};

    BmpBytes overrun;
    overrun.Width = 2;
    overrun.Height = 2;
    overrun.Bits = 8;
    overrun.Compression = 1;
    overrun.Palette = {0xFF0000, 0x00FF00};
    // The bottom row asks for 255 green pixels and the top row for 9 red ones, but each keeps two.
    // If the surplus ran on into the next row, the top row would not be red.
    overrun.Pixels = {255, 1, 0, 0, 9, 0, 0, 1};

    BmpBytes skipped;
    skipped.Width = 3;
    skipped.Height = 2;
    skipped.Bits = 8;
    skipped.Compression = 1;
    skipped.Palette = {0x0000FF, 0x00FF00};
    // 0 2 is a move, followed by the steps to the right and up: from the bottom left, 2 and 1 lead
    // to x = 2 in the top row.
    skipped.Pixels = {0, 2, 2, 1, 1, 1, 0, 1}; // move to the last pixel of the top row, set it

    struct Case {
        const char* name;
        BmpBytes bytes;
        std::vector<TColor> expected;
    } cases[] = {
        {"index beyond the palette", shortPalette, {kRed, kGreen, kBlack, kGreen}},
        {"runs longer than the row", overrun, {kRed, kRed, kGreen, kGreen}},
        {"pixels the stream skips", skipped, {kPureBlue, kPureBlue, kGreen, kPureBlue, kPureBlue, kPureBlue}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap bitmap;
        ASSERT_NO_THROW(bitmap.LoadFromFile(Write("odd.bmp", c.bytes.Build())));
        EXPECT_EQ(PixelsOf(bitmap), c.expected);
    }
}

TEST_F(BitmapFileTest, SavedBitmapsReadBackExactly)
{
    TBitmap original(5, 3);
    // No two of the 15 pixels are alike and the channels follow different rules, so swapped rows,
    // columns or channels would show. The values stay within 0 to 255: at most 200, 200 and 255.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            original.SetPixel(x, y, MakeColor(x * 50, y * 100, 255 - x * y));
    const std::string path = (m_Dir / "saved.bmp").string();
    original.SaveToFile(path);
    TBitmap copy;
    copy.LoadFromFile(path);
    EXPECT_EQ(copy.Width(), 5);
    EXPECT_EQ(copy.Height(), 3);
    EXPECT_EQ(copy.Pixels(), original.Pixels());

    // Saving must report the missing folder as an error and not create it.
    EXPECT_THROW(original.SaveToFile((m_Dir / "no-such-folder" / "x.bmp").string()), ELibraryError);
}
