// WebP, TIFF, GIF and HEIF files made by the formats' own tools, decoded by the picture library
// and compared with the formats' reference decoders: dwebp, tiff2rgba, Pillow and heif-convert.
// Files that the tools store losslessly must also give back the source's pixels.

#include "PictureFiles.h"
#include "PngBytes.h"
#include "media/PictureSignal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kWidth = 83;
constexpr int kHeight = 57;

// Opaque, half transparent and fully transparent pixels in a pattern.
std::vector<int> OpacityPattern(int count)
{
    std::vector<int> opacity;
    for (int i = 0; i < count; ++i)
        opacity.push_back(i % 3 == 0 ? 0 : i % 3 == 1 ? 128 : 255);
    return opacity;
}

Bytes RgbaPng(const Picture& picture, const std::vector<int>& opacity)
{
    std::vector<std::uint16_t> samples;
    for (std::size_t i = 0; i < picture.Pixels.size(); ++i) {
        const TColor c = picture.Pixels[i];
        for (int v : {RedOf(c), GreenOf(c), BlueOf(c), opacity[i]})
            samples.push_back(static_cast<std::uint16_t>(v));
    }
    return EncodePng({static_cast<std::uint32_t>(picture.Width), static_cast<std::uint32_t>(picture.Height), 8, kPngRgba},
                     samples);
}

// A picture of 60 colours, few enough for a GIF's colour table to hold them all.
Picture FewColours()
{
    Picture picture{kWidth, kHeight, {}};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            picture.Pixels.push_back(MakeColor((x / 14) * 51, (y / 10) * 51, (x + y) % 2 ? 200 : 30));
    return picture;
}

// The samples of a plain PPM (P3) of any maximum value, as ImageMagick writes it.
std::vector<int> ReadPlainPpmSamples(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    std::vector<int> samples;
    for (int v = 0; magic == "P3" && in >> v;)
        samples.push_back(v);
    return samples;
}

struct Case {
    const char* Name;
    std::string Make;      // the command line that makes the file "made" from the sources
    std::string Reference; // the command line that decodes "made" into "reference" for Pillow
    const Picture* Exact;  // the source the file holds losslessly, or null
};

class FormatDecoding : public ::testing::Test {
protected:
    void SetUp() override
    {
        WritePpm(m_Dir / "source.ppm", m_Source);
        WriteBytes(m_Dir / "source.png", EncodeRgbPng(m_Source));
        WriteBytes(m_Dir / "alpha.png", RgbaPng(m_Source, OpacityPattern(kWidth * kHeight)));
        WritePpm(m_Dir / "few.ppm", m_Few);
    }

    std::string At(const std::string& name) const { return Quote(m_Dir / name); }

    // Makes each case's file, decodes it through the picture object and compares.
    void CheckCases(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Name);
            ASSERT_TRUE(RunTool(c.Make)) << c.Make;
            ASSERT_TRUE(RunTool(c.Reference)) << c.Reference;
            const std::optional<Picture> reference = ReadWithPillow(m_Dir / "reference");
            ASSERT_TRUE(reference) << "needs Python's Pillow (python3-pil)";
            PictureSignal picture(nullptr);
            const std::optional<PictureLoadError> error = picture.Load((m_Dir / "made").c_str());
            EXPECT_FALSE(error) << error->Reason;
            const Picture decoded = PictureOf(*picture.GetBitmap());
            ASSERT_EQ(decoded.Width, reference->Width);
            ASSERT_EQ(decoded.Height, reference->Height);
            EXPECT_EQ(decoded.Pixels, reference->Pixels);
            if (c.Exact) {
                EXPECT_EQ(decoded.Pixels, c.Exact->Pixels);
            }
        }
    }

    ScratchDirectory m_Dir;
    const Picture m_Source = GradientPicture(kWidth, kHeight);
    const Picture m_AlphaOverBlack = OverBlack(m_Source, OpacityPattern(kWidth * kHeight));
    const Picture m_Few = FewColours();
};

TEST_F(FormatDecoding, WebpFilesDecodeAsDwebpDecodesThem)
{
    const std::string dwebp = "dwebp -quiet " + At("made") + " -o " + At("reference");
    CheckCases({
        {"lossless", "cwebp -quiet -lossless " + At("source.png") + " -o " + At("made"), dwebp, &m_Source},
        {"lossy", "cwebp -quiet -q 75 " + At("source.png") + " -o " + At("made"), dwebp, nullptr},
        {"lossless with alpha", "cwebp -quiet -lossless -exact " + At("alpha.png") + " -o " + At("made"), dwebp,
         &m_AlphaOverBlack},
        {"lossy with lossy alpha", "cwebp -quiet -q 70 -alpha_q 50 " + At("alpha.png") + " -o " + At("made"), dwebp,
         nullptr},
    });
}

TEST_F(FormatDecoding, TiffFilesDecodeAsTiff2rgbaDecodesThem)
{
    auto convert = [this](const std::string& options, const std::string& source = "source.ppm") {
        return "convert " + At(source) + " " + options + " TIFF:" + At("made");
    };
    const std::string tiff2rgba = "tiff2rgba -c none " + At("made") + " " + At("reference");
    CheckCases({
        {"8-bit colour", convert("-compress None"), tiff2rgba, &m_Source},
        {"8-bit colour, LZW", convert("-compress LZW"), tiff2rgba, &m_Source},
        {"8-bit colour, Deflate, planes apart", convert("-compress Zip -interlace Plane"), tiff2rgba, &m_Source},
        {"16-bit colour", convert("-depth 16"), tiff2rgba, &m_Source},
        {"8-bit grey", convert("-colorspace Gray"), tiff2rgba, nullptr},
        {"16-bit grey", convert("-colorspace Gray -depth 16"), tiff2rgba, nullptr},
        {"palette", convert("-type Palette", "few.ppm"), tiff2rgba, &m_Few},
        {"bilevel", convert("-type Bilevel"), tiff2rgba, nullptr},
        {"CMYK", convert("-colorspace CMYK"), tiff2rgba, nullptr},
        {"JPEG-compressed", convert("-compress JPEG"), tiff2rgba, nullptr},
        {"colour with alpha", convert("-compress None", "alpha.png"), tiff2rgba, &m_AlphaOverBlack},
        {"tiled", convert("-compress None") + " && tiffcp -t -w 16 -l 16 " + At("made") + " " + At("tiled") + " && mv " +
                      At("tiled") + " " + At("made"),
         tiff2rgba, &m_Source},
        {"the first page of two", "convert " + At("source.ppm") + " " + At("few.ppm") + " TIFF:" + At("made"), tiff2rgba,
         &m_Source},
    });
}

// 16-bit samples are rounded to the nearest 8-bit value: 0x12FF is 18.92 steps of 257 and
// gives 19, where dropping the low byte would give 18.
TEST_F(FormatDecoding, SixteenBitTiffSamplesAreRoundedTo8Bits)
{
    const std::vector<std::uint16_t> samples = {0x12FF, 128, 129, 65535, 0, 32896, 257, 384, 385, 1000, 60000, 65407};
    WritePpm16(m_Dir / "deep.ppm", 4, 1, samples);
    ASSERT_TRUE(RunTool("convert " + At("deep.ppm") + " -depth 16 -compress None TIFF:" + At("made")));
    Picture expected{4, 1, {}};
    auto rounded = [](std::uint16_t v) { return (v + 128) / 257; };
    for (std::size_t i = 0; i < samples.size(); i += 3)
        expected.Pixels.push_back(MakeColor(rounded(samples[i]), rounded(samples[i + 1]), rounded(samples[i + 2])));
    EXPECT_EQ(LoadPicture(m_Dir / "made").Pixels, expected.Pixels);
}

// tiffset writes the Orientation tag into one stored picture; ImageMagick's -auto-orient turns
// its own reading by that tag, as viewers show the file.
TEST_F(FormatDecoding, EveryTiffOrientationTurnsThePictureAsAutoOrientDoes)
{
    ASSERT_TRUE(RunTool("convert " + At("source.ppm") + " -compress None TIFF:" + At("stored.tif")));
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        ASSERT_TRUE(RunTool("cp " + At("stored.tif") + " " + At("made") + " && tiffset -s 274 " +
                            std::to_string(orientation) + " " + At("made")));
        ASSERT_TRUE(RunTool("convert TIFF:" + At("made") + " -auto-orient " + At("upright.ppm")));
        const std::optional<Picture> upright = ReadPnm(m_Dir / "upright.ppm");
        ASSERT_TRUE(upright);
        ASSERT_EQ(upright->Width, orientation >= 5 ? kHeight : kWidth) << "ImageMagick did not turn it";
        const Picture decoded = LoadPicture(m_Dir / "made");
        ASSERT_EQ(decoded.Width, upright->Width);
        ASSERT_EQ(decoded.Height, upright->Height);
        EXPECT_EQ(decoded.Pixels, upright->Pixels);
    }
}

TEST_F(FormatDecoding, GifFilesDecodeAsPillowDecodesThemWithTransparencyOverBlack)
{
    // The colour of the top left pixel made transparent: every pixel of it turns black.
    Picture withoutFirst = m_Few;
    for (TColor& c : withoutFirst.Pixels)
        c = c == m_Few.Pixels[0] ? kBlack : c;
    const std::string copy = "cp " + At("made") + " " + At("reference");
    CheckCases({
        {"colour table", "convert " + At("few.ppm") + " GIF:" + At("made"), copy, &m_Few},
        {"interlaced", "convert " + At("few.ppm") + " -interlace GIF GIF:" + At("made"), copy, &m_Few},
        {"a transparent colour", "convert " + At("few.ppm") + " -transparent 'rgb(0,0,30)' GIF:" + At("made"), copy,
         &withoutFirst},
        {"the first frame of an animation",
         "convert -delay 10 " + At("few.ppm") + " " + At("source.ppm") + " GIF:" + At("made"), copy, &m_Few},
    });
}

// Browsers leave the screen around a first frame transparent, which is black here; Pillow
// would fill it with the background colour's index instead, so ImageMagick flattening over
// black is the reference.
TEST_F(FormatDecoding, AGifFrameSmallerThanItsScreenLiesOnBlack)
{
    ASSERT_TRUE(RunTool("convert -size 20x10 xc:red -page 40x30+5+7 GIF:" + At("made")));
    ASSERT_TRUE(RunTool("convert " + At("made") + " -background black -flatten " + At("reference.ppm")));
    const std::optional<Picture> reference = ReadPnm(m_Dir / "reference.ppm");
    ASSERT_TRUE(reference);
    const Picture decoded = LoadPicture(m_Dir / "made");
    EXPECT_EQ(decoded.Width, 40);
    EXPECT_EQ(decoded.Pixels, reference->Pixels);
    EXPECT_EQ(decoded.At(5, 7), MakeColor(255, 0, 0));
    EXPECT_EQ(decoded.At(4, 7), kBlack);
}

// heif-enc's lossless mode on Debian 12 still rounds once through its colour conversion, so
// no row is compared with the source exactly; the closeness check keeps the reference honest.
TEST_F(FormatDecoding, HeifFilesDecodeAsHeifConvertDecodesThem)
{
    const std::string heifConvert = "heif-convert " + At("made") + " " + At("reference.png") + " > /dev/null && mv " +
                                    At("reference.png") + " " + At("reference");
    auto encode = [this](const std::string& options, const std::string& source = "source.png") {
        return "heif-enc " + options + " " + At(source) + " -o " + At("made") + " > /dev/null";
    };
    CheckCases({
        {"HEIC", encode("-q 90"), heifConvert, nullptr},
        {"HEIC with alpha", encode("-q 90", "alpha.png"), heifConvert, nullptr},
        {"lossless HEIC in RGB", encode("-L -p chroma=444 --matrix_coefficients=0"), heifConvert, nullptr},
        {"AVIF", encode("-A -q 80"), heifConvert, nullptr},
    });
    ASSERT_TRUE(RunTool(encode("-q 95")));
    EXPECT_LE(LargestChannelDifference(LoadPicture(m_Dir / "made"), m_Source), 24);
}

// heif-convert writes a deep picture as a 16-bit PNG with each sample shifted up (a 10-bit v
// as v << 6), so the file's own samples come back exactly; rounded, not cut, to 8 bits.
TEST_F(FormatDecoding, DeepHeifSamplesAreRoundedTo8Bits)
{
    ASSERT_TRUE(RunTool("convert " + At("source.ppm") + " -depth 16 PNG48:" + At("source16.png")));
    struct DeepCase {
        const char* name;
        std::string options;
        int bits;
    };
    const DeepCase cases[] = {
        {"10-bit HEIC", "-b 10 -q 90", 10},
        {"12-bit HEIC", "-b 12 -q 90", 12},
        {"12-bit AVIF", "-A -b 12 -q 90", 12},
    };
    for (const DeepCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(RunTool("heif-enc " + c.options + " " + At("source16.png") + " -o " + At("made") + " > /dev/null"));
        ASSERT_TRUE(RunTool("heif-convert " + At("made") + " " + At("deep.png") + " > /dev/null && convert " +
                            At("deep.png") + " -compress none PPM:" + At("deep.ppm")));
        const std::vector<int> deep = ReadPlainPpmSamples(m_Dir / "deep.ppm");
        ASSERT_EQ(deep.size(), 3u * kWidth * kHeight);
        const int shift = 16 - c.bits, maximum = (1 << c.bits) - 1;
        Picture expected{kWidth, kHeight, {}};
        int cutDiffers = 0;
        for (std::size_t i = 0; i < deep.size(); i += 3) {
            int rounded[3];
            for (int k = 0; k < 3; ++k) {
                const int v = deep[i + k] >> shift;
                rounded[k] = (v * 255 + maximum / 2) / maximum;
                cutDiffers += rounded[k] != v >> (c.bits - 8);
            }
            expected.Pixels.push_back(MakeColor(rounded[0], rounded[1], rounded[2]));
        }
        ASSERT_GT(cutDiffers, 0) << "no sample where rounding and cutting differ";
        EXPECT_EQ(LoadPicture(m_Dir / "made").Pixels, expected.Pixels);
    }
}

TEST_F(FormatDecoding, EveryFormatIsFoundByItsContentWhateverItsName)
{
    const std::string made[] = {
        "cwebp -quiet -lossless " + At("source.png") + " -o " + At("picture"),
        "convert " + At("source.ppm") + " TIFF:" + At("picture"),
        "convert " + At("few.ppm") + " GIF:" + At("picture"),
        "heif-enc -q 90 " + At("source.png") + " -o " + At("picture.heic") + " > /dev/null && mv " + At("picture.heic") +
            " " + At("picture"),
    };
    for (const std::string& make : made) {
        SCOPED_TRACE(make);
        ASSERT_TRUE(RunTool(make));
        for (const char* name : {"photo.jpg", "photo.png", "no-extension"}) {
            std::filesystem::copy_file(m_Dir / "picture", m_Dir / name, std::filesystem::copy_options::overwrite_existing);
            EXPECT_EQ(LoadPicture(m_Dir / name).Width, kWidth) << name;
        }
    }
}

} // namespace
