/*
 * Damages small valid pictures in exact ways and checks that PictureSignal::Load refuses each with
 * an error and an empty picture. The BadPictures fixture makes the good files, partly with command
 * line tools, and keeps their bytes; helper functions take those bytes by value and return a
 * damaged copy. Each test walks a table whose Make function puts one bad file at a fresh path,
 * which is then loaded. RefusedPictures adds more formats on top and also checks the wording of
 * the reason. Two tests load good pictures as a control, so that a refusal can be put down to the
 * damage.
 */
#include "PictureFiles.h"
#include "PngBytes.h"
#include "core/TBitmap.h"
#include "media/PictureSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <sys/stat.h>

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer an allocation of the size that a lying header claims fails the test,
// instead of being granted lazily by the system and never noticed.
extern "C" const char* __asan_default_options()
{
    // The AddressSanitizer runtime calls this hook itself at startup. A frame of 65000 x 65000
    // pixels needs over 4 GB even at one byte a pixel, well past this limit of 2048 MB.
    return "max_allocation_size_mb=2048";
}
#endif

namespace {

Bytes FirstPart(const Bytes& bytes, double fraction)
{
    // The length is rounded down: half of 101 bytes is the first 50. The fraction has to lie
    // between 0 and 1.
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() * fraction));
}

std::size_t FindMarker(const Bytes& bytes, std::uint8_t marker)
{
    // Compares raw byte pairs without walking the JPEG's segments, so the first match wins
    // wherever it stands. The size of the data is the answer when there is none, and callers that
    // index from the result need the marker to be present.
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == marker)
            return i;
    return bytes.size();
}

// The frame header's height and width both set to 65000.
Bytes WithHugeFrame(Bytes jpeg)
{
    // This is the baseline frame marker. A progressive JPEG starts its frame with 0xC2, so this
    // helper is for the baseline file.
    constexpr std::uint8_t kStartOfFrame = 0xC0;
    const std::size_t frame = FindMarker(jpeg, kStartOfFrame);
    // After the marker come two bytes of length and one of precision, so the height is at 5 and
    // the width at 7, both big-endian: 0xFD 0xE8 is 253 * 256 + 232 = 65000. Without a marker the
    // loop does not run.
    for (std::size_t i = frame + 5; i < frame + 9 && i < jpeg.size(); i += 2) {
        jpeg[i] = 0xFD;
        jpeg[i + 1] = 0xE8;
    }
    return jpeg;
}

// One byte of the compressed image data flipped, so that the chunk's CRC no longer fits.
Bytes WithBadChecksum(Bytes png)
{
    const std::string data = "IDAT";
    const auto at = std::search(png.begin(), png.end(), data.begin(), data.end());
    // Counted from the chunk's type: bytes 0 to 3 are "IDAT", 4 and 5 the zlib header in the first
    // such chunk, and 6 the first byte of compressed data. The zlib header stays valid, and the
    // stored CRC is left as it was.
    at[6] ^= 0x40;
    return png;
}

Bytes HugePngHeader()
{
    // This makes 10000000000 pixels with only a few bytes of image data behind them, so the size
    // has to be refused from the header, before room is made for the pixels.
    const PngLayout layout{100000, 100000, 8, kPngRgb};
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const Bytes& part : {PngHeaderChunk(layout), PngChunk("IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}),
                              PngChunk("IEND", {})})
        file = Concat(file, part);
    return file;
}

Bytes PngWithIndexBeyondPalette()
{
    // Six bytes make two entries, red and green, so 0 and 1 are the valid indices and the 2 in the
    // row below points past the end.
    const Bytes palette = PngChunk("PLTE", {255, 0, 0, 0, 255, 0});
    return EncodePng({4, 1, 8, kPngPalette}, {0, 1, 2, 1}, palette);
}

Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// gtest builds a new fixture for every test, so SetUp and its tools run again each time and no
// test sees another's files. When an ASSERT in SetUp fails, the test body is skipped.
class BadPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        WritePpm(m_Dir / "source.ppm", GradientPicture(64, 48));
        ASSERT_TRUE(RunTool("cjpeg -quality 90 " + Quote(m_Dir / "source.ppm") + " > " + Quote(m_Dir / "good.jpg")))
            << "needs cjpeg (libjpeg-turbo-progs)";
        ASSERT_TRUE(RunTool("cjpeg -progressive " + Quote(m_Dir / "source.ppm") + " > " + Quote(m_Dir / "good-progressive.jpg")));
        m_Jpeg = ReadBytes(m_Dir / "good.jpg");
        m_ProgressiveJpeg = ReadBytes(m_Dir / "good-progressive.jpg");
        m_Png = EncodeRgbPng(GradientPicture(64, 48));
        const std::vector<std::uint16_t> grey(64 * 48, 40000);
        m_InterlacedPng16 = EncodePng({64, 48, 16, kPngGrey, true}, grey);
    }

    ScratchDirectory m_Dir;
    Bytes m_Jpeg;
    Bytes m_ProgressiveJpeg;
    Bytes m_Png;
    Bytes m_InterlacedPng16; // read through libpng's row interface
};

TEST_F(BadPictures, EveryBrokenFileOpensAsAnEmptyPicture)
{
    struct Case {
        const char* Name;
        std::function<void(const std::filesystem::path&)> Make;
    };
    // Returns a maker that holds its own copy of the bytes and writes them only when the table
    // loop calls it with a path.
    auto file = [](Bytes bytes) { return [bytes](const std::filesystem::path& path) { WriteBytes(path, bytes); }; };
    // The last rows are not about picture data. A plain open of a pipe for reading waits until a
    // writer comes, so a loader that did that would hang the test instead of failing it.
    const Case cases[] = {
        {"a JPEG cut in half", file(FirstPart(m_Jpeg, 0.5))},
        {"a progressive JPEG cut after its first scans", file(FirstPart(m_ProgressiveJpeg, 0.6))},
        {"a JPEG whose frame claims 65000 x 65000 pixels", file(WithHugeFrame(m_Jpeg))},
        {"the JPEG signature alone", file({0xFF, 0xD8, 0xFF})},
        {"a PNG cut in half", file(FirstPart(m_Png, 0.5))},
        {"an interlaced 16-bit PNG cut in half", file(FirstPart(m_InterlacedPng16, 0.5))},
        {"an interlaced 16-bit PNG whose image data fails its checksum", file(WithBadChecksum(m_InterlacedPng16))},
        {"a PNG whose image data fails its checksum", file(WithBadChecksum(m_Png))},
        {"a PNG whose header claims 100000 x 100000 pixels", file(HugePngHeader())},
        {"a PNG with a palette index beyond its palette", file(PngWithIndexBeyondPalette())},
        {"the PNG signature alone", file(Bytes(m_Png.begin(), m_Png.begin() + 8))},
        {"a text file", file(Text("neither a JPEG nor a PNG\n"))},
        {"an empty file", file({})},
        {"a directory", [](const std::filesystem::path& path) { std::filesystem::create_directory(path); }},
        {"a missing file", [](const std::filesystem::path&) {}},
        {"a named pipe without a writer", [](const std::filesystem::path& path) { mkfifo(path.c_str(), 0600); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets a path of its own, since making the directory or pipe needs a free name
        // and the missing file must not exist. The name ends in .jpg whatever the content, so the
        // extension tells the loader nothing true about the kind.
        const std::filesystem::path path = m_Dir / ("bad" + std::to_string(++n) + ".jpg");
        c.Make(path);
        PictureSignal picture(nullptr);
        const std::optional<PictureLoadError> error = picture.Load(path.c_str());
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->Undecoded);
        // A failed load still leaves a bitmap object behind, with no width or height, so code that
        // asks for the bitmap gets no null.
        ASSERT_NE(picture.GetBitmap(), nullptr);
        EXPECT_EQ(picture.GetWidth(), 0);
        EXPECT_EQ(picture.GetHeight(), 0);
    }
}

// The rows above fail for the damage, not for anything else about the files.
TEST_F(BadPictures, TheUndamagedFilesDecode)
{
    for (const Bytes& good : {m_Jpeg, m_ProgressiveJpeg, m_Png, m_InterlacedPng16}) {
        // Each picture overwrites the one before, under an extension that names no format, so the
        // kind has to come from the contents.
        WriteBytes(m_Dir / "good.picture", good);
        EXPECT_EQ(LoadPicture(m_Dir / "good.picture").Width, 64);
    }
}

} // namespace

namespace {

// A frame header changed in place: its marker (the coding process) and its sample precision.
Bytes WithFrame(Bytes jpeg, std::uint8_t marker, std::uint8_t precision)
{
    // Needs a baseline JPEG, as the result is used without a check. Only the header changes and
    // the scan data stays 8-bit baseline, so the refusal has to come from what the header claims.
    const std::size_t frame = FindMarker(jpeg, 0xC0);
    jpeg[frame + 1] = marker;
    jpeg[frame + 4] = precision;
    return jpeg;
}

// A restart marker where the scan's data should go on: the decoder meets it too early.
Bytes WithMarkerInTheScan(Bytes jpeg)
{
    const std::size_t scan = FindMarker(jpeg, 0xDA);
    const std::size_t middle = scan + (jpeg.size() - scan) / 2;
    jpeg[middle] = 0xFF;
    jpeg[middle + 1] = 0xD5;
    return jpeg;
}

// The GIF's logical screen set to 65535 x 65535 pixels.
Bytes WithHugeScreen(Bytes gif)
{
    // The six signature bytes come first, then width and height in two bytes each. With all four
    // at 0xFF both read 65535, which makes 4294836225 pixels.
    for (std::size_t i = 6; i < 10; ++i)
        gif[i] = 0xFF;
    return gif;
}

// Every image size property (ispe) of a HEIF set to 20000 x 20000 pixels: heif-enc writes one
// for the coded picture and one for the picture as cropped.
Bytes WithHugeImageSize(Bytes heif)
{
    const std::string box = "ispe";
    // The match is on the box's type, which is followed by four bytes of version and flags, then
    // the width at 8 and the height at 12, each 32 bits big-endian. 20000 is stored as 00 00 4E
    // 20. No box grows, so the sizes and offsets in the file still fit.
    for (auto at = std::search(heif.begin(), heif.end(), box.begin(), box.end()); at != heif.end();
         at = std::search(at + 1, heif.end(), box.begin(), box.end())) {
        for (std::ptrdiff_t field : {8, 12}) {
            const std::uint32_t size = 20000;
            for (int i = 0; i < 4; ++i)
                at[field + i] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
        }
    }
    return heif;
}

class RefusedPictures : public BadPictures {
protected:
    void SetUp() override
    {
        // Has to run first, because the commands below read its source.ppm. An ASSERT that fails
        // in there returns only from that call, so this function goes on, but gtest still skips
        // the test body.
        BadPictures::SetUp();
        const std::string source = Quote(m_Dir / "source.ppm");
        WriteBytes(m_Dir / "source.png", EncodeRgbPng(GradientPicture(64, 48)));
        const std::string png = Quote(m_Dir / "source.png");
        ASSERT_TRUE(RunTool("convert " + source + " -colors 32 GIF:" + Quote(m_Dir / "good.gif")));
        ASSERT_TRUE(RunTool("convert " + source + " -compress None TIFF:" + Quote(m_Dir / "good.tif")));
        ASSERT_TRUE(RunTool("convert " + source + " -colorspace CMYK -depth 16 TIFF:" + Quote(m_Dir / "cmyk16.tif")));
        // Tags 256 and 257 are the TIFF's width and height. They are changed in a copy, so that
        // good.tif stays whole for the cut-in-half case and the good load.
        ASSERT_TRUE(RunTool("cp " + Quote(m_Dir / "good.tif") + " " + Quote(m_Dir / "huge.tif") + " && tiffset -s 256 100000 " +
                            Quote(m_Dir / "huge.tif") + " && tiffset -s 257 100000 " + Quote(m_Dir / "huge.tif")));
        ASSERT_TRUE(RunTool("cwebp -quiet -q 80 " + png + " -o " + Quote(m_Dir / "good.webp")));
        // Two different frames: img2webp makes a still picture of one that repeats.
        ASSERT_TRUE(RunTool("convert " + source + " -negate " + Quote(m_Dir / "negative.png")));
        ASSERT_TRUE(RunTool("img2webp -q 80 " + png + " " + Quote(m_Dir / "negative.png") + " -o " + Quote(m_Dir / "animated.webp") + " > /dev/null 2>&1"));
        ASSERT_TRUE(RunTool("heif-enc -q 80 " + png + " -o " + Quote(m_Dir / "good.heic") + " > /dev/null"));
        m_Gif = ReadBytes(m_Dir / "good.gif");
        m_Tiff = ReadBytes(m_Dir / "good.tif");
        m_Webp = ReadBytes(m_Dir / "good.webp");
        m_Heif = ReadBytes(m_Dir / "good.heic");
    }

    Bytes m_Gif, m_Tiff, m_Webp, m_Heif;
};

TEST_F(RefusedPictures, EveryRefusalSaysWhy)
{
    struct Case {
        const char* Name;
        std::function<void(const std::filesystem::path&)> Make;
        const char* Reason; // a part of the reason
    };
    auto file = [](Bytes bytes) { return [bytes](const std::filesystem::path& path) { WriteBytes(path, bytes); }; };
    // Captures the source path by value, for use after this lambda has returned. copy_file throws
    // when the target exists, so this too relies on a new path for each case.
    auto copy = [this](const char* name) {
        return [from = m_Dir / name](const std::filesystem::path& path) { std::filesystem::copy_file(from, path); };
    };
    // The limit in the reasons, 268435456 pixels, is 16384 x 16384. The smallest size claimed
    // here, 20000 x 20000 in the HEIF, makes 400000000 and is still over it.
    const Case cases[] = {
        {"a JPEG cut in half", file(FirstPart(m_Jpeg, 0.5)), "the file ends before its picture data does"},
        {"a progressive JPEG cut after its first scans", file(FirstPart(m_ProgressiveJpeg, 0.6)), "ends before"},
        {"a JPEG of 12-bit samples", file(WithFrame(m_Jpeg, 0xC1, 12)), "12-bit samples"},
        {"a lossless JPEG", file(WithFrame(m_Jpeg, 0xC3, 8)), "lossless and hierarchical JPEGs are not supported"},
        {"a JPEG whose frame claims 65000 x 65000 pixels", file(WithHugeFrame(m_Jpeg)),
         "65000 x 65000 pixels, more than the 268435456"},
        {"a PNG cut in half", file(FirstPart(m_Png, 0.5)), "ends before"},
        {"a PNG whose image data fails its checksum", file(WithBadChecksum(m_Png)), "the PNG file is damaged"},
        {"a PNG whose header claims 100000 x 100000 pixels", file(HugePngHeader()), "more than the 268435456"},
        {"a PNG with a palette index beyond its palette", file(PngWithIndexBeyondPalette()), "palette index"},
        {"a GIF cut in half", file(FirstPart(m_Gif, 0.5)), "ends before"},
        {"a GIF whose screen claims 65535 x 65535 pixels", file(WithHugeScreen(m_Gif)), "more than the 268435456"},
        {"a WebP cut in half", file(FirstPart(m_Webp, 0.5)), "ends before"},
        {"an animated WebP", copy("animated.webp"), "animated WebP pictures are not supported"},
        {"a TIFF cut in half", file(FirstPart(m_Tiff, 0.5)), "ends before"},
        {"a TIFF whose size tags claim 100000 x 100000 pixels", copy("huge.tif"), "more than the 268435456"},
        {"a 16-bit CMYK TIFF", copy("cmyk16.tif"), "this kind of TIFF is not supported"},
        {"a HEIF cut in half", file(FirstPart(m_Heif, 0.5)), "HEIF"},
        {"a HEIF whose picture claims 20000 x 20000 pixels", file(WithHugeImageSize(m_Heif)), "more than the 268435456"},
        {"a text file", file(Text("neither a JPEG nor a PNG\n")), "no picture of a kind the library reads"},
        {"an empty file", file({}), "the file is empty"},
        {"a directory", [](const std::filesystem::path& path) { std::filesystem::create_directory(path); },
         "it is a directory"},
        {"a missing file", [](const std::filesystem::path&) {}, "No such file or directory"},
        {"a named pipe without a writer", [](const std::filesystem::path& path) { mkfifo(path.c_str(), 0600); },
         "it is not a regular file"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::filesystem::path path = m_Dir / ("refused" + std::to_string(++n) + ".jpg");
        c.Make(path);
        PictureSignal picture(nullptr);
        const std::optional<PictureLoadError> error = picture.Load(path.c_str());
        EXPECT_EQ(picture.GetWidth(), 0);
        // An ASSERT, because the next line reads the error; a file that loads without one ends the
        // test there, and the rows after it are not tried.
        ASSERT_TRUE(error);
        EXPECT_NE(error->Reason.find(c.Reason), std::string::npos) << error->Reason;
    }
}

// The reason belongs to the last Load only.
TEST_F(RefusedPictures, AGoodPictureAfterABadOneLeavesNoReason)
{
    WriteBytes(m_Dir / "bad.jpg", FirstPart(m_Jpeg, 0.5));
    PictureSignal bad(nullptr);
    const std::optional<PictureLoadError> badError = bad.Load((m_Dir / "bad.jpg").c_str());
    ASSERT_TRUE(badError);
    ASSERT_NE(badError->Reason, "");
    // A second object, so a reason kept in state shared between pictures would show up here as
    // well.
    PictureSignal good(nullptr);
    const std::optional<PictureLoadError> goodError = good.Load((m_Dir / "good.gif").c_str());
    EXPECT_EQ(good.GetWidth(), 64);
    // The message after << is evaluated only when the check fails, which is just when goodError
    // holds a value to read.
    EXPECT_FALSE(goodError) << goodError->Reason;
}

} // namespace
