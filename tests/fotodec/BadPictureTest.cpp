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
    return "max_allocation_size_mb=2048";
}
#endif

namespace {

Bytes FirstPart(const Bytes& bytes, double fraction)
{
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() * fraction));
}

std::size_t FindMarker(const Bytes& bytes, std::uint8_t marker)
{
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == marker)
            return i;
    return bytes.size();
}

// The frame header's height and width both set to 65000.
Bytes WithHugeFrame(Bytes jpeg)
{
    constexpr std::uint8_t kStartOfFrame = 0xC0;
    const std::size_t frame = FindMarker(jpeg, kStartOfFrame);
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
    at[6] ^= 0x40;
    return png;
}

Bytes HugePngHeader()
{
    const PngLayout layout{100000, 100000, 8, kPngRgb};
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const Bytes& part : {PngHeaderChunk(layout), PngChunk("IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}),
                              PngChunk("IEND", {})})
        file = Concat(file, part);
    return file;
}

Bytes PngWithIndexBeyondPalette()
{
    const Bytes palette = PngChunk("PLTE", {255, 0, 0, 0, 255, 0});
    return EncodePng({4, 1, 8, kPngPalette}, {0, 1, 2, 1}, palette);
}

Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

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
    auto file = [](Bytes bytes) { return [bytes](const std::filesystem::path& path) { WriteBytes(path, bytes); }; };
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
        const std::filesystem::path path = m_Dir / ("bad" + std::to_string(++n) + ".jpg");
        c.Make(path);
        PictureSignal picture(nullptr);
        ASSERT_NO_THROW(picture.Load(path.c_str()));
        ASSERT_NE(picture.GetBitmap(), nullptr);
        EXPECT_EQ(picture.GetWidth(), 0);
        EXPECT_EQ(picture.GetHeight(), 0);
    }
}

// The rows above fail for the damage, not for anything else about the files.
TEST_F(BadPictures, TheUndamagedFilesDecode)
{
    for (const Bytes& good : {m_Jpeg, m_ProgressiveJpeg, m_Png, m_InterlacedPng16}) {
        WriteBytes(m_Dir / "good.picture", good);
        EXPECT_EQ(LoadPicture(m_Dir / "good.picture").Width, 64);
    }
}

} // namespace
