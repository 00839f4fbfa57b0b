// This executable has no RUNPATH to the decoding library, so it starts as the program does
// when libfotodec.so is missing.

#include "PictureFiles.h"
#include "PngBytes.h"
#include "core/TBitmap.h"
#include "core/TCanvas.h"
#include "media/PictureSignal.h"
#include "media/TFotodec.h"
#include "platform/ModuleLoader.h"

#include <gtest/gtest.h>

namespace {

// Runs its tests only where the module loader cannot find the library. GTEST_SKIP in SetUp keeps
// the test body from running, so a machine with the library installed reports a skip and not a
// failure.
class WithoutLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ModuleHandle module = LoadModule(kFotodecModuleName);
        if (module) {
            FreeModule(module);
            GTEST_SKIP() << "libfotodec.so is installed where every program finds it";
        }
    }

    ScratchDirectory m_Dir;
};

TEST_F(WithoutLibrary, JpegAndPngFilesOpenAsEmptyPictures)
{
    WritePpm(m_Dir / "source.ppm", GradientPicture(8, 8));
    // A failed conversion ends the test here, before an unusable a.jpg could blur what the load
    // reports.
    ASSERT_TRUE(RunTool("cjpeg " + Quote(m_Dir / "source.ppm") + " > " + Quote(m_Dir / "a.jpg")));
    WriteBytes(m_Dir / "a.png", EncodeRgbPng(GradientPicture(8, 8)));
    for (const char* name : {"a.jpg", "a.png"}) {
        SCOPED_TRACE(name);
        PictureSignal picture(nullptr);
        const std::optional<PictureLoadError> error = picture.Load((m_Dir / name).c_str());
        ASSERT_NE(picture.GetBitmap(), nullptr);
        EXPECT_EQ(picture.GetWidth(), 0);
        EXPECT_EQ(picture.GetHeight(), 0);
        // Must stop the test when no error came back, as the next line dereferences it.
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Reason, "the picture library libfotodec.so is missing or cannot be loaded");
    }
}

TEST_F(WithoutLibrary, TheAreaKeepsThePlaceholderOfANewObject)
{
    TBitmap area(319, 220, kWhite);
    PictureSignal picture(&area.Canvas());
    picture.Draw(nullptr);
    // Taken before the load, so the later drawing is compared with what a new object paints.
    const std::vector<TColor> placeholder = area.Pixels();
    WriteBytes(m_Dir / "a.png", EncodeRgbPng(GradientPicture(8, 8)));
    picture.Load((m_Dir / "a.png").c_str());
    picture.Draw(nullptr);
    EXPECT_EQ(area.Pixels(), placeholder);
    // The area started white, so a black corner proves that Draw painted. Without this check a
    // Draw that did nothing would pass the comparison above.
    EXPECT_EQ(area.Pixel(0, 0), kBlack);
}

} // namespace
