#include "PictureFiles.h"
#include "media/PictureSignal.h"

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

std::size_t LastMarker(const Bytes& jpeg, std::uint8_t code)
{
    for (std::size_t i = jpeg.size() - 1; i > 0; --i)
        if (jpeg[i - 1] == 0xFF && jpeg[i] == code)
            return i - 1;
    return 0;
}

// The bytes at the middle of the (last) scan's data replaced, as a damaged disk or transfer
// leaves them.
Bytes WithBytesInTheScan(Bytes jpeg, const Bytes& bytes)
{
    const std::size_t scan = LastMarker(jpeg, 0xDA);
    const std::size_t middle = scan + (jpeg.size() - scan) / 2;
    std::copy(bytes.begin(), bytes.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(middle));
    return jpeg;
}

Bytes FirstBytes(const Bytes& bytes, std::size_t count)
{
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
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
        {"arithmetic coding", "-arithmetic", false},
        {"progressive arithmetic coding", "-arithmetic -progressive", false},
        {"4:1:1 sampling", "-sample 4x1", false},
        {"4:1:0 sampling", "-sample 4x2", false},
        {"3x1 sampling", "-sample 3x1", false},
        {"3x2 sampling", "-sample 3x2", false},
        {"1x4 sampling", "-sample 1x4", false},
        {"4:4:0 sampling", "-sample 1x2", false},
        {"mixed sampling per component", "-sample 2x2,1x1,2x1", false},
        {"chroma sampled across luma's grain", "-sample 2x1,1x2,1x1", false},
        {"luma and red chroma at 3x1, blue at 1x1", "-sample 3x1,1x1,3x1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(Encode(c.Options, "picture.jpg")) << "needs cjpeg (libjpeg-turbo-progs)";
        const std::optional<Picture> reference = ReferenceDecoding("picture.jpg");
        ASSERT_TRUE(reference) << "needs djpeg (libjpeg-turbo-progs)";
        const Picture decoded = LoadPicture(m_Dir / "picture.jpg");
        EXPECT_EQ(LargestChannelDifference(decoded, *reference), 0) << "and -1 means the size is wrong";
        // The reference itself must be a picture of the source, not of anything.
        EXPECT_LE(LargestChannelDifference(decoded, c.Greyscale ? GreyOf(m_Source) : m_Source), 40);
    }
}

// Cameras and editors leave bytes between segments; djpeg warns "Corrupt JPEG data: N
// extraneous bytes before marker" and shows the whole picture, and so does the library.
TEST_F(JpegDecoding, StrayBytesBeforeAMarkerLeaveThePictureAsDjpegShowsIt)
{
    struct Case {
        const char* Name;
        const char* Options;
        std::uint8_t Marker; // the stray bytes go before the first one of these; bytes right
                             // after a scan would be taken as part of its data
    };
    const Case cases[] = {
        {"before the scan", "-quality 90", 0xDA},
        {"before the Huffman tables", "-quality 90", 0xC4},
        {"before the frame header of a progressive file", "-progressive", 0xC2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(Encode(c.Options, "clean.jpg"));
        Bytes jpeg = ReadBytes(m_Dir / "clean.jpg");
        std::size_t at = 2;
        while (at + 1 < jpeg.size() && !(jpeg[at] == 0xFF && jpeg[at + 1] == c.Marker))
            ++at;
        ASSERT_LT(at + 1, jpeg.size());
        jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(at), {0x12, 0x34, 0x56});
        WriteBytes(m_Dir / "stray.jpg", jpeg);
        // djpeg's exit status 2 says it warned.
        ASSERT_TRUE(RunTool("djpeg -pnm " + Quote(m_Dir / "stray.jpg") + " > " + Quote(m_Dir / "reference.pnm") + " 2> " +
                            Quote(m_Dir / "warning.txt") + "; test $? -eq 2"));
        const Bytes warning = ReadBytes(m_Dir / "warning.txt");
        ASSERT_NE(std::string(warning.begin(), warning.end()).find("3 extraneous bytes before marker"), std::string::npos)
            << "the fixture is not the case it stands for";
        const std::optional<Picture> reference = ReadPnm(m_Dir / "reference.pnm");
        ASSERT_TRUE(reference);
        PictureSignal picture(nullptr);
        const std::optional<PictureLoadError> error = picture.Load((m_Dir / "stray.jpg").c_str());
        EXPECT_FALSE(error) << error->Reason;
        EXPECT_EQ(LargestChannelDifference(PictureOf(*picture.GetBitmap()), *reference), 0);
    }
}

// A file that lacks no more than its end marker is whole, as djpeg decodes it; one that lacks
// picture data is refused; one whose data is damaged further on is decoded as djpeg decodes it
// (which warns and exits with 2), and the picture says it is damaged.
TEST_F(JpegDecoding, FilesWithoutTheirEndOrWithDamagedDataDecodeAsDjpegDoes)
{
    ASSERT_TRUE(Encode("-quality 90", "baseline.jpg"));
    ASSERT_TRUE(Encode("-quality 90 -progressive", "progressive.jpg"));
    ASSERT_TRUE(Encode("-quality 90 -restart 1", "restarts.jpg"));
    const Bytes baseline = ReadBytes(m_Dir / "baseline.jpg");
    const Bytes progressive = ReadBytes(m_Dir / "progressive.jpg");
    const Bytes restarts = ReadBytes(m_Dir / "restarts.jpg");
    const Bytes ones = {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00};
    struct Case {
        const char* name;
        Bytes bytes;
        const char* outcome; // "whole", "damaged" (decoded with the warning) or part of the refusal
    };
    const Case cases[] = {
        {"baseline without its end marker", FirstBytes(baseline, baseline.size() - 2), "whole"},
        {"progressive without its end marker", FirstBytes(progressive, progressive.size() - 2), "whole"},
        {"baseline with the first byte of its end marker only", FirstBytes(baseline, baseline.size() - 1), "whole"},
        {"baseline cut in its data", FirstBytes(baseline, baseline.size() * 2 / 3), "the file ends before"},
        {"progressive without its last scan", FirstBytes(progressive, LastMarker(progressive, 0xDA)),
         "the file ends before"},
        {"a bad Huffman code", WithBytesInTheScan(baseline, ones), "damaged"},
        {"a restart marker where none belongs", WithBytesInTheScan(baseline, {0xFF, 0xD5}), "damaged"},
        {"a bad Huffman code between restart markers", WithBytesInTheScan(restarts, ones), "damaged"},
        {"a bad Huffman code in a progressive scan", WithBytesInTheScan(progressive, ones), "damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(m_Dir / "made.jpg", c.bytes);
        PictureSignal picture(nullptr);
        const std::optional<PictureLoadError> error = picture.Load((m_Dir / "made.jpg").c_str());
        const std::string outcome = c.outcome;
        if (outcome != "whole" && outcome != "damaged") {
            EXPECT_EQ(picture.GetWidth(), 0);
            ASSERT_TRUE(error);
            EXPECT_NE(error->Reason.find(outcome), std::string::npos) << error->Reason;
            continue;
        }
        // djpeg exits with 2 after a warning; its picture is written all the same.
        RunTool("djpeg -pnm " + Quote(m_Dir / "made.jpg") + " > " + Quote(m_Dir / "reference.pnm") + " 2> /dev/null");
        const std::optional<Picture> reference = ReadPnm(m_Dir / "reference.pnm");
        ASSERT_TRUE(reference);
        EXPECT_FALSE(error) << error->Reason;
        EXPECT_EQ(PictureOf(*picture.GetBitmap()).Pixels, reference->Pixels);
        if (outcome == "whole")
            EXPECT_EQ(picture.GetLoadWarning(), "");
        else
            EXPECT_EQ(picture.GetLoadWarning().rfind("the JPEG data is damaged (Corrupt JPEG data: ", 0), 0u)
                << picture.GetLoadWarning();
    }
}

// The picture is held as viewers show it: ImageMagick's -auto-orient turns djpeg's pixels by the
// same EXIF tag that exiftool wrote.
TEST_F(JpegDecoding, EveryExifOrientationTurnsThePictureAsViewersShowIt)
{
    ASSERT_TRUE(Encode("-quality 90", "stored.jpg"));
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        std::filesystem::copy_file(m_Dir / "stored.jpg", m_Dir / "tagged.jpg", std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(RunTool("exiftool -q -overwrite_original -Orientation#=" + std::to_string(orientation) + " " +
                            Quote(m_Dir / "tagged.jpg")))
            << "needs exiftool (libimage-exiftool-perl)";
        ASSERT_TRUE(RunTool("convert " + Quote(m_Dir / "tagged.jpg") + " -auto-orient " + Quote(m_Dir / "upright.ppm")));
        const std::optional<Picture> upright = ReadPnm(m_Dir / "upright.ppm");
        ASSERT_TRUE(upright);
        const bool turnedSideways = orientation >= 5;
        ASSERT_EQ(upright->Width, turnedSideways ? m_Source.Height : m_Source.Width) << "ImageMagick did not turn it";
        const Picture decoded = LoadPicture(m_Dir / "tagged.jpg");
        ASSERT_EQ(decoded.Width, upright->Width);
        ASSERT_EQ(decoded.Height, upright->Height);
        EXPECT_EQ(decoded.Pixels, upright->Pixels);
    }
}

// Viewers ignore an orientation outside 1 to 8.
TEST_F(JpegDecoding, AnOrientationThatIsNoneOfTheEightLeavesThePictureAsStored)
{
    ASSERT_TRUE(Encode("-quality 90", "stored.jpg"));
    const Picture stored = LoadPicture(m_Dir / "stored.jpg");
    ASSERT_TRUE(RunTool("exiftool -q -overwrite_original -Orientation#=9 " + Quote(m_Dir / "stored.jpg")));
    EXPECT_EQ(LoadPicture(m_Dir / "stored.jpg").Pixels, stored.Pixels);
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
