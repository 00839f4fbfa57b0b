#include "PictureFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The number of components that the frame header of a JPEG file declares; 0 if none is found.
int JpegComponentCount(const Bytes& jpeg)
{
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        const bool startOfFrame = jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC1 || jpeg[i + 1] == 0xC2);
        if (startOfFrame)
            return jpeg[i + 9];
    }
    return 0;
}

// The luma that a JPEG encoder keeps of each pixel, as grey.
Picture GreyOf(const Picture& picture)
{
    Picture grey = picture;
    for (TColor& c : grey.Pixels) {
        const int luma = static_cast<int>(0.299 * RedOf(c) + 0.587 * GreenOf(c) + 0.114 * BlueOf(c) + 0.5);
        c = MakeColor(luma, luma, luma);
    }
    return grey;
}

class JpegDecoding : public ::testing::Test {
protected:
    void SetUp() override { WritePpm(m_Dir / "source.ppm", m_Source); }

    // Encodes the source with cjpeg and the given options; false when cjpeg failed.
    bool Encode(const std::string& options, const std::string& name)
    {
        return RunTool("cjpeg " + options + " " + Quote(m_Dir / "source.ppm") + " > " + Quote(m_Dir / name));
    }

    // djpeg's decoding of the file, the reference for ours.
    std::optional<Picture> ReferenceDecoding(const std::string& name)
    {
        if (!RunTool("djpeg -pnm " + Quote(m_Dir / name) + " > " + Quote(m_Dir / "reference.pnm")))
            return std::nullopt;
        return ReadPnm(m_Dir / "reference.pnm");
    }

    ScratchDirectory m_Dir;
    const Picture m_Source = GradientPicture(83, 57);
};

TEST_F(JpegDecoding, CjpegFilesDecodeAsDjpegDecodesThem)
{
    struct Case {
        const char* Name;
        const char* Options;
        bool Greyscale;
    };
    const Case cases[] = {
        {"baseline colour", "-quality 90", false},
        {"baseline colour without chroma subsampling", "-quality 95 -sample 1x1", false},
        {"progressive colour", "-progressive -quality 80", false},
        {"baseline greyscale", "-grayscale", true},
        {"progressive greyscale", "-grayscale -progressive", true},
        {"colour with restart markers and optimised tables", "-restart 1 -optimize", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(Encode(c.Options, "picture.jpg")) << "needs cjpeg (libjpeg-turbo-progs)";
        const std::optional<Picture> reference = ReferenceDecoding("picture.jpg");
        ASSERT_TRUE(reference) << "needs djpeg (libjpeg-turbo-progs)";
        const Picture decoded = LoadPicture(m_Dir / "picture.jpg");
        EXPECT_LE(LargestChannelDifference(decoded, *reference), 1) << "and -1 means the size is wrong";
        // The reference itself must be a picture of the source, not of anything.
        EXPECT_LE(LargestChannelDifference(decoded, c.Greyscale ? GreyOf(m_Source) : m_Source), 40);
    }
}

// CMYK files store their inks inverted, as Adobe's programs write them; ImageMagick reads
// them back the same way.
TEST_F(JpegDecoding, CmykFilesDecodeToTheColoursImageMagickSees)
{
    ASSERT_TRUE(RunTool("convert " + Quote(m_Dir / "source.ppm") + " -colorspace CMYK -quality 95 " + Quote(m_Dir / "cmyk.jpg")))
        << "needs ImageMagick's convert";
    ASSERT_EQ(JpegComponentCount(ReadBytes(m_Dir / "cmyk.jpg")), 4);
    ASSERT_TRUE(RunTool("convert " + Quote(m_Dir / "cmyk.jpg") + " -colorspace sRGB " + Quote(m_Dir / "reference.ppm")));
    const std::optional<Picture> reference = ReadPnm(m_Dir / "reference.ppm");
    ASSERT_TRUE(reference);
    const Picture decoded = LoadPicture(m_Dir / "cmyk.jpg");
    EXPECT_LE(LargestChannelDifference(decoded, *reference), 2);
    EXPECT_LE(LargestChannelDifference(decoded, m_Source), 40);
}

TEST_F(JpegDecoding, TheFormatIsTakenFromTheContentNotTheName)
{
    ASSERT_TRUE(Encode("-quality 90", "photo.png"));
    ASSERT_TRUE(Encode("-quality 90", "photo.jpg"));
    const Picture asPng = LoadPicture(m_Dir / "photo.png");
    EXPECT_EQ(asPng.Width, m_Source.Width);
    EXPECT_EQ(asPng.Pixels, LoadPicture(m_Dir / "photo.jpg").Pixels);
}

} // namespace
