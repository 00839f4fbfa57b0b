#include "PictureFiles.h"
#include "PngBytes.h"
#include "core/TBitmap.h"
#include "media/PictureSignal.h"
#include "palette/census/ColorCensus.h"

#include <gtest/gtest.h>

namespace {

struct Census {
    std::string Count; // the caption's " [N colors]"
    std::vector<TColor> TableColors;
    std::vector<TColor> Pixels; // as the census leaves them
};

Census TakeCensus(const std::filesystem::path& path, bool downgrade)
{
    PictureSignal picture(nullptr);
    picture.Load(path.c_str());
    ColorTable table;
    const std::string caption = CountColors(path.filename().string(), picture.GetBitmap()->Canvas(), picture.GetWidth(),
                                            picture.GetHeight(), downgrade, table);
    Census census{caption.substr(caption.rfind(" [")), {}, picture.GetBitmap()->Pixels()};
    for (int i = 0; i < table.ColorCount; ++i)
        census.TableColors.push_back(table.Tones[i].Color);
    return census;
}

// Many more colours than the table holds, so that downgrading has work to do.
TEST(DecodedCensus, APngCountsLikeTheSamePictureSavedAsABitmap)
{
    ScratchDirectory dir;
    const Picture source = GradientPicture(40, 30);
    WritePpm(dir / "source.ppm", source);
    WriteBytes(dir / "picture.png", EncodeRgbPng(source));
    ASSERT_TRUE(RunTool("convert " + Quote(dir / "source.ppm") + " BMP3:" + Quote(dir / "picture.bmp")))
        << "needs ImageMagick's convert";
    for (bool downgrade : {false, true}) {
        SCOPED_TRACE(downgrade ? "downgraded" : "as counted");
        const Census fromPng = TakeCensus(dir / "picture.png", downgrade);
        const Census fromBitmap = TakeCensus(dir / "picture.bmp", downgrade);
        EXPECT_EQ(fromPng.Count, fromBitmap.Count);
        EXPECT_EQ(fromPng.TableColors, fromBitmap.TableColors);
        EXPECT_EQ(fromPng.Pixels, fromBitmap.Pixels);
        EXPECT_FALSE(fromPng.TableColors.empty());
    }
}

} // namespace
