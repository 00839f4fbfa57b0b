/*
 * Builds small PNG files in memory, saves them to a scratch directory and compares what
 * LoadPicture makes of them with a picture worked out beside the samples. For the table of colour
 * types, MakePng walks the pixels in row order and AppendPixel derives both the stored samples and
 * the expected colour from the same coordinates. Further tests spell out samples and results by
 * hand, or let ImageMagick's convert write the file and compare with its source or its own
 * reduction. The fixture's Decode joins the saving and the loading.
 */
#include "PictureFiles.h"
#include "PngBytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Odd sizes, so that rows end inside a byte at low bit depths and every Adam7 pass is uneven.
constexpr std::uint32_t kWidth = 13;
constexpr std::uint32_t kHeight = 11;

struct PngCase {
    const char* Name;
    int ColorType;
    int BitDepth;
    bool Interlaced;
};

struct EncodedPng {
    Bytes File;
    Picture Expected;
};

// Gives a value from 0 to levels - 1; levels must be positive, as it is the divisor. The product
// term makes the step between neighbours change from row to row. With 4 levels, pixel (2, 1) gives
// 10 + 3 + 2 = 15, and 15 % 4 = 3.
int Level(std::uint32_t x, std::uint32_t y, int levels)
{
    return static_cast<int>((x * 5 + y * 3 + x * y) % static_cast<std::uint32_t>(levels));
}

// Every fourth pixel is fully transparent and must come out black; the others are opaque.
int Alpha(std::uint32_t x, std::uint32_t y)
{
    // The transparent pixels lie on diagonals, such as (4, 0), (3, 1) and (2, 2), so their columns
    // shift from one row to the next.
    return (x + y) % 4 == 0 ? 0 : 255;
}

TColor Grey(int level)
{
    return MakeColor(level, level, level);
}

TColor PaletteColor(int index)
{
    // Blue alone differs for each index up to 255, so a wrong index cannot pass for the right one.
    // Index 7 gives 259 % 256 = 3, 637 % 256 = 125 and 248. An index above 255 would make blue
    // negative.
    return MakeColor(index * 37 % 256, index * 91 % 256, 255 - index);
}

// A sample at the case's bit depth for an 8-bit value; 16-bit samples repeat the byte, so that
// they read back as exactly that value.
std::uint16_t Sample(int value8, int bitDepth)
{
    // 255 becomes 65535, so the full range of a byte maps onto the full range of 16 bits.
    return static_cast<std::uint16_t>(bitDepth == 16 ? value8 * 257 : value8);
}

// The samples of one pixel and the colour it must decode to.
TColor AppendPixel(const PngCase& c, std::uint32_t x, std::uint32_t y, std::vector<std::uint16_t>& samples)
{
    const bool hasAlpha = c.ColorType == kPngGreyAlpha || c.ColorType == kPngRgba;
    // Types without an alpha channel count as opaque, so the return at the end keeps their colour.
    const int alpha = hasAlpha ? Alpha(x, y) : 255;
    TColor color = kBlack;
    switch (c.ColorType) {
    case kPngGrey:
    case kPngGreyAlpha: {
        if (c.BitDepth < 8) {
            // The file gets the raw level while the expected colour is stretched to 0..255: at 2
            // bits, level 2 of 3 becomes 2 * 255 / 3 = 170. The maximum levels 1, 3 and 15 all
            // divide 255, so nothing is lost to rounding.
            const int maxLevel = (1 << c.BitDepth) - 1;
            const int level = Level(x, y, maxLevel + 1);
            samples.push_back(static_cast<std::uint16_t>(level));
            color = Grey(level * 255 / maxLevel);
        } else {
            const int level = Level(x, y, 256);
            samples.push_back(Sample(level, c.BitDepth));
            color = Grey(level);
        }
        break;
    }
    case kPngRgb:
    case kPngRgba: {
        // Red depends on the column alone and green on the row alone. At this size neither wraps
        // (12 * 19 = 228, 10 * 23 = 230), so a pixel decoded into the wrong place shows up.
        const int red = static_cast<int>(x * 19 % 256), green = static_cast<int>(y * 23 % 256);
        const int blue = Level(x, y, 256);
        for (int v : {red, green, blue})
            samples.push_back(Sample(v, c.BitDepth));
        color = MakeColor(red, green, blue);
        break;
    }
    case kPngPalette: {
        // The bound must match the entry count MakePng passes to PaletteChunk, or an index would
        // point past the palette's end. At 8 bits it is 200, at 4 bits 16.
        const int index = Level(x, y, c.BitDepth == 8 ? 200 : 1 << c.BitDepth);
        samples.push_back(static_cast<std::uint16_t>(index));
        color = PaletteColor(index);
        break;
    }
    }
    // PNG stores alpha after the colour channels, so this must follow the switch.
    if (hasAlpha)
        samples.push_back(Sample(alpha, c.BitDepth));
    // The samples of a transparent pixel keep their colour, so a decoder that ignored alpha would
    // give something other than black at (3, 1), where red is 57.
    return alpha == 0 ? kBlack : color;
}

Bytes PaletteChunk(int entries)
{
    // PLTE holds three bytes per entry in the order red, green, blue; 200 entries make 600 bytes.
    Bytes data;
    for (int i = 0; i < entries; ++i) {
        const TColor c = PaletteColor(i);
        for (int channel : {RedOf(c), GreenOf(c), BlueOf(c)})
            data.push_back(static_cast<std::uint8_t>(channel));
    }
    return PngChunk("PLTE", data);
}

EncodedPng MakePng(const PngCase& c)
{
    EncodedPng png;
    png.Expected = {static_cast<int>(kWidth), static_cast<int>(kHeight), {}};
    std::vector<std::uint16_t> samples;
    // Rows run in the outer loop because EncodePng takes samples in row order. Expected.Pixels
    // grows in step: pixel (2, 1) lands at index 1 * 13 + 2 = 15.
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x)
            png.Expected.Pixels.push_back(AppendPixel(c, x, y, samples));
    const Bytes extra = c.ColorType == kPngPalette ? PaletteChunk(c.BitDepth == 8 ? 200 : 1 << c.BitDepth) : Bytes{};
    png.File = EncodePng({kWidth, kHeight, c.BitDepth, c.ColorType, c.Interlaced}, samples, extra);
    return png;
}

class PngDecoding : public ::testing::Test {
protected:
    // Files of the same name replace each other, so a test can decode many in turn from one
    // directory.
    Picture Decode(const Bytes& file, const std::string& name = "picture.png")
    {
        WriteBytes(m_Dir / name, file);
        return LoadPicture(m_Dir / name);
    }

    ScratchDirectory m_Dir;
};

TEST_F(PngDecoding, EveryColourTypeAndBitDepthDecodesExactlyInterlacedOrNot)
{
    // The first fifteen rows are all the pairs of colour type and bit depth that PNG allows; the
    // interlaced rows take each colour type at least once.
    const PngCase cases[] = {
        {"grey 1 bit", kPngGrey, 1, false},
        {"grey 2 bits", kPngGrey, 2, false},
        {"grey 4 bits", kPngGrey, 4, false},
        {"grey 8 bits", kPngGrey, 8, false},
        {"grey 16 bits", kPngGrey, 16, false},
        {"colour 8 bits", kPngRgb, 8, false},
        {"colour 16 bits", kPngRgb, 16, false},
        {"palette 1 bit", kPngPalette, 1, false},
        {"palette 2 bits", kPngPalette, 2, false},
        {"palette 4 bits", kPngPalette, 4, false},
        {"palette 8 bits", kPngPalette, 8, false},
        {"grey and alpha 8 bits", kPngGreyAlpha, 8, false},
        {"grey and alpha 16 bits", kPngGreyAlpha, 16, false},
        {"colour and alpha 8 bits", kPngRgba, 8, false},
        {"colour and alpha 16 bits", kPngRgba, 16, false},
        {"interlaced grey 1 bit", kPngGrey, 1, true},
        {"interlaced grey 16 bits", kPngGrey, 16, true},
        {"interlaced grey and alpha 16 bits", kPngGreyAlpha, 16, true},
        {"interlaced colour 8 bits", kPngRgb, 8, true},
        {"interlaced palette 4 bits", kPngPalette, 4, true},
        {"interlaced colour and alpha 16 bits", kPngRgba, 16, true},
    };
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const EncodedPng png = MakePng(c);
        const Picture decoded = Decode(png.File);
        ASSERT_EQ(decoded.Width, png.Expected.Width);
        ASSERT_EQ(decoded.Height, png.Expected.Height);
        EXPECT_EQ(decoded.Pixels, png.Expected.Pixels);
    }
}

// Transparent areas stay silent: what shows through is black. Half transparency darkens by
// half (within one step of rounding).
TEST_F(PngDecoding, TransparencyIsCompositedOverBlack)
{
    struct Case {
        const char* Name;
        PngLayout Layout;
        std::vector<std::uint16_t> Samples;
        Bytes Extra;
        std::vector<TColor> Expected;
    };
    // The tRNS chunk used with this palette has alpha for entries 0 and 1 only. PNG treats entries
    // beyond its end as opaque, so entry 2 must stay white.
    const Bytes palette = PngChunk("PLTE", {200, 100, 50, 10, 20, 30, 255, 255, 255});
    // Alpha 128 scales 200 to 200 * 128 / 255, about 100. For grey and RGB, tRNS instead names one
    // colour in two bytes per channel, high byte first: {0, 7} hides level 7 and must leave its
    // neighbour 8 alone, and the last case differs from the hidden colour by one step of blue.
    const Case cases[] = {
        {"colour with alpha", {3, 1, 8, kPngRgba}, {200, 100, 50, 255, 200, 100, 50, 128, 200, 100, 50, 0}, {},
         {MakeColor(200, 100, 50), MakeColor(100, 50, 25), kBlack}},
        {"16-bit grey with alpha", {2, 1, 16, kPngGreyAlpha}, {65535, 65535, 65535, 0}, {}, {kWhite, kBlack}},
        {"palette with a transparency chunk", {3, 1, 8, kPngPalette}, {0, 1, 2}, Concat(palette, PngChunk("tRNS", {0, 128})),
         {kBlack, MakeColor(5, 10, 15), kWhite}},
        {"grey with a transparent level", {3, 1, 8, kPngGrey}, {7, 8, 255}, PngChunk("tRNS", {0, 7}),
         {kBlack, Grey(8), kWhite}},
        {"colour with a transparent colour", {2, 1, 8, kPngRgb}, {1, 2, 3, 1, 2, 4}, PngChunk("tRNS", {0, 1, 0, 2, 0, 3}),
         {kBlack, MakeColor(1, 2, 4)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Picture decoded = Decode(EncodePng(c.Layout, c.Samples, c.Extra));
        const Picture expected{static_cast<int>(c.Layout.Width), static_cast<int>(c.Layout.Height), c.Expected};
        EXPECT_LE(LargestChannelDifference(decoded, expected), 1) << "and -1 means the size is wrong";
    }
}

TEST_F(PngDecoding, ImageMagicksPngsDecodeToTheirSourcePixels)
{
    struct Case {
        const char* Name;
        const char* Options;
        Picture Source;
    };
    Picture fewColours{40, 30, {}};
    // The index runs from 0 to 6 + 1199 / 400 = 8, so nine colours occur and the palette format
    // can hold them without reducing any.
    for (int i = 0; i < 40 * 30; ++i)
        fewColours.Pixels.push_back(PaletteColor(i % 7 + i / 400));
    // Each option text ends in ImageMagick's format prefix, which must touch the file name; that
    // is why the command adds no space between them.
    const Case cases[] = {
        {"colour", "PNG24:", GradientPicture(97, 61)},
        {"interlaced colour", "-interlace PNG PNG24:", GradientPicture(97, 61)},
        {"16-bit colour", "-depth 16 PNG48:", GradientPicture(64, 48)},
        {"interlaced 16-bit colour", "-depth 16 -interlace PNG PNG48:", GradientPicture(64, 48)},
        {"palette", "PNG8:", fewColours},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WritePpm(m_Dir / "source.ppm", c.Source);
        ASSERT_TRUE(RunTool("convert " + Quote(m_Dir / "source.ppm") + " " + c.Options + Quote(m_Dir / "made.png")))
            << "needs ImageMagick's convert";
        EXPECT_EQ(LoadPicture(m_Dir / "made.png").Pixels, c.Source.Pixels);
    }
}

// 16-bit samples round to the nearest 8-bit value (v / 257), the same for both layouts: 0x12FF
// is 18.92 steps and gives 19, where dropping the low byte would give 18; 128 gives 0, 129 gives 1.
TEST_F(PngDecoding, SixteenBitSamplesRoundTo8BitsInterlacedOrNot)
{
    // Twelve levels serve as twelve grey pixels or four RGB ones. 65407 is the lowest value that
    // gives 255, as (65407 + 128) / 257 = 255 exactly.
    const std::vector<std::uint16_t> levels = {0x12FF, 128, 129, 65535, 0, 32896, 257, 384, 385, 1000, 60000, 65407};
    // Adding 128, half of 257 rounded down, turns the truncating division into rounding. The sum
    // is made in int, so 65535 + 128 does not wrap.
    auto rounded = [](std::uint16_t v) { return (v + 128) / 257; };
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "not interlaced");
        Picture grey{12, 1, {}}, colour{4, 1, {}};
        for (std::uint16_t v : levels)
            grey.Pixels.push_back(Grey(rounded(v)));
        for (std::size_t i = 0; i < levels.size(); i += 3)
            colour.Pixels.push_back(MakeColor(rounded(levels[i]), rounded(levels[i + 1]), rounded(levels[i + 2])));
        EXPECT_EQ(Decode(EncodePng({12, 1, 16, kPngGrey, interlaced}, levels)).Pixels, grey.Pixels);
        EXPECT_EQ(Decode(EncodePng({4, 1, 16, kPngRgb, interlaced}, levels)).Pixels, colour.Pixels);
    }
}

// The same 16-bit picture stored interlaced and not gives the same pixels, within one step of
// ImageMagick's own reduction to 8 bits (which drops the fraction instead of rounding it).
TEST_F(PngDecoding, SixteenBitPngsOfImageMagickDecodeAlikeInterlacedOrNot)
{
    std::vector<std::uint16_t> samples;
    // 5003 is odd and shares no factor with 65536, so all 2001 samples differ. The largest
    // product, about ten million, fits an int.
    for (int i = 0; i < 29 * 23 * 3; ++i)
        samples.push_back(static_cast<std::uint16_t>(i * 5003 % 65536));
    WritePpm16(m_Dir / "deep.ppm", 29, 23, samples);
    ASSERT_TRUE(RunTool("convert " + Quote(m_Dir / "deep.ppm") + " -depth 8 " + Quote(m_Dir / "reference.ppm")));
    const std::optional<Picture> reference = ReadPnm(m_Dir / "reference.ppm");
    ASSERT_TRUE(reference);
    std::vector<Picture> decoded;
    for (const char* interlace : {"None", "PNG"}) {
        SCOPED_TRACE(interlace);
        ASSERT_TRUE(RunTool("convert " + Quote(m_Dir / "deep.ppm") + " -interlace " + interlace + " PNG48:" +
                            Quote(m_Dir / "deep.png")));
        // Byte 28 is the interlace field of IHDR: 8 bytes of signature, 8 of chunk length and
        // type, 8 of size, then depth, colour type, compression and filter. Checking it proves
        // that convert obeyed the option and that two different layouts are compared.
        ASSERT_EQ(ReadBytes(m_Dir / "deep.png")[28], std::string(interlace) == "PNG" ? 1 : 0);
        decoded.push_back(LoadPicture(m_Dir / "deep.png"));
        const int difference = LargestChannelDifference(decoded.back(), *reference);
        // A wrong size gives a negative difference, which the upper bound alone would let through.
        EXPECT_GE(difference, 0) << "the size is wrong";
        EXPECT_LE(difference, 1);
    }
    // The one-step tolerance is only for the reference; the two layouts must agree exactly.
    EXPECT_EQ(decoded[0].Pixels, decoded[1].Pixels);
}

// Colours as stored: gAMA, cHRM and sRGB chunks change nothing.
TEST_F(PngDecoding, ColourChunksAreIgnored)
{
    const Picture source = GradientPicture(7, 5);
    std::vector<std::uint16_t> samples;
    for (TColor c : source.Pixels)
        for (int v : {RedOf(c), GreenOf(c), BlueOf(c)})
            samples.push_back(static_cast<std::uint16_t>(v));
    // gAMA stores its value times 100000, and 0x00013880 is 80000.
    const Bytes gamma = PngChunk("gAMA", {0x00, 0x01, 0x38, 0x80});    // 0.8
    const Bytes srgb = PngChunk("sRGB", {0x00});
    // cHRM holds eight four-byte numbers, hence 32 bytes. The parentheses matter: braces would
    // make a list of two bytes.
    const Bytes chromaticities = PngChunk("cHRM", Bytes(32, 0x10));
    for (const Bytes& chunks : {gamma, srgb, Concat(gamma, chromaticities)}) {
        EXPECT_EQ(Decode(EncodePng({7, 5, 8, kPngRgb}, samples, chunks)).Pixels, source.Pixels);
        EXPECT_EQ(Decode(EncodePng({7, 5, 8, kPngRgb, true}, samples, chunks)).Pixels, source.Pixels);
    }
}

// One name claims another format and the other claims none, so only the file's first bytes can
// lead to the right decoder.
TEST_F(PngDecoding, TheFormatIsTakenFromTheContentNotTheName)
{
    const Picture source = GradientPicture(5, 4);
    EXPECT_EQ(Decode(EncodeRgbPng(source), "photo.jpg").Pixels, source.Pixels);
    EXPECT_EQ(Decode(EncodeRgbPng(source), "no-extension").Pixels, source.Pixels);
}

} // namespace
