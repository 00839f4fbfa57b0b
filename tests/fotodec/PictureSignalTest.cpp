/*
 * Checks how a picture object picks a reader for a file, holds the decoded bitmap and draws it
 * stretched onto a canvas. The fixture gives it an in-memory area bitmap as default canvas and a
 * scratch directory for encoded PNG files, so a test loads a file, draws, and compares exact
 * pixels. A null canvas passed to the draw call means that default area. Which reader ran is told
 * from the returned error: its Undecoded flag is false when the bitmap reader refused the file and
 * true when the library gave no picture.
 */
#include "PictureFiles.h"
#include "PngBytes.h"
#include "formats/bmp/BitmapFile.h"
#include "core/TBitmap.h"
#include "core/TCanvas.h"
#include "media/PictureSignal.h"
#include "platform/TControl.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The size of the window's upper picture area.
constexpr int kAreaWidth = 319;
constexpr int kAreaHeight = 220;

TColor Stripe(int x)
{
    // The two colours differ in all three channels, so a pixel from the wrong column, or a blend
    // of both, cannot pass for the expected one.
    return x % 2 ? MakeColor(0, 0, 200) : MakeColor(250, 10, 0);
}

// A picture area as the window has one, and picture files to open into it.
class PictureSignalTest : public ::testing::Test {
protected:
    std::string WritePng(const std::string& name, const Picture& picture)
    {
        WriteBytes(m_Dir / name, EncodeRgbPng(picture));
        return (m_Dir / name).string();
    }

    // Grey with a black cross: two lines along the longer side, meeting in the middle.
    bool AreaIsPlaceholder()
    {
        // Black and grey together must cover all 319 x 220 pixels, so one leftover white or
        // picture pixel fails the check. Two lines of 319 pixels give at most 638 black ones; the
        // bound of 634 leaves room for the few that the lines share where they cross.
        const auto& pixels = m_Area.Pixels();
        const auto black = std::count(pixels.begin(), pixels.end(), kBlack);
        const auto grey = std::count(pixels.begin(), pixels.end(), kGray);
        return m_Area.Pixel(0, 0) == kBlack && black + grey == kAreaWidth * kAreaHeight &&
               black >= 2 * kAreaWidth - 4 && black <= 2 * kAreaWidth;
    }

    ScratchDirectory m_Dir;
    // Declared before m_Picture, which is built with this bitmap's canvas; members are destroyed
    // in reverse order, so the canvas outlives the picture that refers to it.
    TBitmap m_Area{kAreaWidth, kAreaHeight, kWhite};
    PictureSignal m_Picture{&m_Area.Canvas()};
};

TEST_F(PictureSignalTest, OnlyNamesEndingInBmpInAnyCaseAreBitmapNames)
{
    struct Case {
        const char* Name;
        bool IsBitmap;
    };
    const Case cases[] = {
        {"photo.bmp", true},  {"PHOTO.BMP", true},      {"Photo.BmP", true},    {".bmp", true},
        {"dir.jpg/x.Bmp", true}, {"photo.jpg", false},  {"photo.jpeg", false},  {"photo.dib", false},
        {"photo.bmp.jpg", false}, {"photo.bmpx", false}, {"photobmp", false},   {"bmp", false},
        {"a.b", false},       {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(PictureSignal::IsBitmapFileName(c.Name), c.IsBitmap);
    }
}

// A missing file shows the way a name takes: the bitmap reader refuses it with its error, the
// decoding library quietly gives an empty picture.
TEST_F(PictureSignalTest, BitmapNamesGoToTheBitmapReaderAndAllOthersToTheLibrary)
{
    struct Case {
        const char* Name;
        bool ToBitmapReader;
    };
    const Case cases[] = {
        {"photo.bmp", true},      {"PHOTO.BMP", true},  {"Photo.BmP", true},  {"photo.jpg", false},
        {"photo.jpeg", false},    {"photo.dib", false}, {"photo.bmp.jpg", false}, {"ab", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PictureSignal picture(nullptr);
        const std::optional<PictureLoadError> error = picture.Load((m_Dir / c.Name).c_str());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Undecoded, !c.ToBitmapReader);
        EXPECT_EQ(picture.GetWidth(), 0);
        EXPECT_NE(picture.GetBitmap(), nullptr);
    }
}

TEST_F(PictureSignalTest, TheNameAloneChoosesTheReader)
{
    // The content is a valid PNG, so an error with Undecoded false can only come from choosing the
    // reader by the .bmp ending.
    const std::string png = WritePng("picture.bmp", GradientPicture(4, 3));
    const std::optional<PictureLoadError> error = m_Picture.Load(png.c_str());
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->Undecoded);
}

TEST_F(PictureSignalTest, TheHintGivesWidthThenHeight)
{
    TControl control;
    m_Picture.Load(WritePng("vga.png", GradientPicture(640, 480)).c_str());
    m_Picture.UpdateHint(&control);
    EXPECT_EQ(m_Picture.GetWidth(), 640);
    EXPECT_EQ(m_Picture.GetHeight(), 480);
    EXPECT_EQ(control.Hint(), "640 X 480");
    EXPECT_TRUE(control.ShowHint());
}

TEST_F(PictureSignalTest, BeforeAnyLoadTheHintIsHiddenAndKeepsItsText)
{
    TControl control;
    control.SetHint("old text");
    control.SetShowHint(true);
    m_Picture.UpdateHint(&control);
    EXPECT_FALSE(control.ShowHint());
    EXPECT_EQ(control.Hint(), "old text");
    // A null control must be accepted; the call only has to return.
    m_Picture.UpdateHint(nullptr);
}

TEST_F(PictureSignalTest, WithoutABitmapDrawShowsThePlaceholder)
{
    m_Picture.Draw(nullptr);
    EXPECT_TRUE(AreaIsPlaceholder());
}

TEST_F(PictureSignalTest, AOnePixelPictureFillsTheWholeArea)
{
    const TColor colour = MakeColor(12, 200, 99);
    m_Picture.Load(WritePng("dot.png", {1, 1, {colour}}).c_str());
    m_Picture.Draw(nullptr);
    // Every one of the 70180 area pixels must carry the single source colour, so an unfilled last
    // row or column would show up.
    EXPECT_EQ(PictureOf(m_Area).Pixels, std::vector<TColor>(kAreaWidth * kAreaHeight, colour));
}

// The aspect ratio is not kept: two columns become the two halves of the clip rectangle.
TEST_F(PictureSignalTest, ThePictureIsStretchedOverTheClipRectangleOnly)
{
    // The clip is 100 pixels wide from x = 10, so each of the two source columns covers 50 and the
    // border lies at x = 60.
    const TRect clip{10, 20, 110, 70};
    m_Area.Canvas().SetClipRect(clip);
    m_Picture.Load(WritePng("stripes.png", {2, 1, {Stripe(0), Stripe(1)}}).c_str());
    m_Picture.Draw(nullptr);
    for (int y = 0; y < kAreaHeight; ++y) {
        for (int x = 0; x < kAreaWidth; ++x) {
            // The comparison yields 0 or 1, which is the source column: x = 59 expects Stripe(0)
            // and x = 60 expects Stripe(1). Outside the clip the area must keep its initial white.
            const TColor expected = clip.Contains(x, y) ? Stripe(x >= 60) : kWhite;
            ASSERT_EQ(m_Area.Pixel(x, y), expected) << "at " << x << ", " << y;
        }
    }
}

TEST_F(PictureSignalTest, DrawingOnAnotherCanvasLeavesTheAreaAlone)
{
    TBitmap other(8, 8, kWhite);
    m_Picture.Load(WritePng("dot.png", {1, 1, {kBlue}}).c_str());
    m_Picture.Draw(&other.Canvas());
    EXPECT_EQ(other.Pixel(7, 7), kBlue);
    EXPECT_EQ(m_Area.Pixel(0, 0), kWhite);
}

TEST_F(PictureSignalTest, AnEmptyPictureLeavesThePlaceholderShowing)
{
    // With no bitmap yet, this paints the placeholder. The failed load then leaves an empty
    // bitmap, and the second draw must not replace the cross with anything else.
    m_Picture.Draw(nullptr);
    m_Picture.Load((m_Dir / "missing.jpg").c_str());
    m_Picture.Draw(nullptr);
    EXPECT_TRUE(AreaIsPlaceholder());
}

TEST_F(PictureSignalTest, LoadFillsABitmapGivenBeforehand)
{
    // The returned address is kept to show that loading refills this same object, from 3 x 3 to 7
    // x 2, instead of replacing it.
    TBitmap* bitmap = m_Picture.SetBitmap(new TBitmap(3, 3));
    m_Picture.Load(WritePng("wide.png", GradientPicture(7, 2)).c_str());
    EXPECT_EQ(m_Picture.GetBitmap(), bitmap);
    EXPECT_EQ(bitmap->Width(), 7);
}

TEST_F(PictureSignalTest, ASavedPictureReadsBackAsTheSamePixels)
{
    const Picture source = GradientPicture(9, 5);
    m_Picture.Load(WritePng("source.png", source).c_str());
    // An empty optional means the file was saved. Reading it back by its .bmp name takes the
    // bitmap reader, so writer and reader are tested together.
    ASSERT_EQ(SaveBitmapFile(*m_Picture.GetBitmap(), (m_Dir / "saved.bmp").string()), std::nullopt);
    EXPECT_EQ(LoadPicture(m_Dir / "saved.bmp").Pixels, source.Pixels);
}

TEST_F(PictureSignalTest, AFailedBitmapReadGivesTheReasonAndLeavesABitmap)
{
    // The signature is right but the file stops after four bytes, well inside the header, so the
    // refusal comes from the missing rest.
    WriteBytes(m_Dir / "broken.bmp", {'B', 'M', 0, 0});
    const std::optional<PictureLoadError> error = m_Picture.Load((m_Dir / "broken.bmp").c_str());
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->Undecoded);
    EXPECT_NE(error->Reason, "");
    EXPECT_NE(m_Picture.GetBitmap(), nullptr);
}

} // namespace
