/*
 * Tests the colour census on pictures decoded from files, by comparing two routes that must agree.
 * Test files are made in a scratch directory, some with command line tools, then loaded through
 * PictureSignal and handed to CountColors, which returns a caption and fills a ColorTable. The PNG
 * tests go through TakeCensus, which bundles caption, table and pixels for comparison with a
 * bitmap twin or with known grey levels. The JPEG test loads each file twice, plainly and with a
 * row callback feeding a RowCensus, and expects the same errors, warnings, counts and pixels from
 * both.
 */
#include "PictureFiles.h"
#include "PngBytes.h"
#include "core/TBitmap.h"
#include "media/PictureSignal.h"
#include "palette/census/ColorCensus.h"
#include "palette/census/RowCensus.h"
#include "tests/support/ThreadCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

struct Census {
    std::string Count; // the caption's " [N colors]"
    std::vector<TColor> TableColors;
    std::vector<TColor> Pixels; // as the census leaves them
};

// Loads the file afresh on each call, so a downgraded census never starts from pixels that an
// earlier census has changed.
Census TakeCensus(const std::filesystem::path& path, bool downgrade)
{
    PictureSignal picture(nullptr);
    picture.Load(path.c_str());
    ColorTable table;
    const std::string caption = CountColors(path.filename().string(), picture.GetBitmap()->Canvas(), picture.GetWidth(),
                                            picture.GetHeight(), downgrade, table);
    // The caption begins with the file name, which differs between picture.png and picture.bmp, so
    // only the part from the last " [" is kept; searching from the end leaves a bracket in the
    // name harmless. The pixels must be copied after CountColors has run, since the tests compare
    // them as the census leaves them.
    Census census{caption.substr(caption.rfind(" [")), {}, picture.GetBitmap()->Pixels()};
    // Only the first ColorCount slots are filled in by the census, so the rest of the table stays
    // out of the comparison.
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
        // Two empty tables would compare equal too, so this makes sure that something was counted.
        EXPECT_FALSE(fromPng.TableColors.empty());
    }
}

// ImageMagick writes a gAMA chunk into its PNGs; the census must see the levels the file
// stores, not colours corrected by it (which made 2-bit grey 1 into #9B9B9B).
TEST(DecodedCensus, APngCountsTheColoursItStoresWhateverItsColourChunksSay)
{
    struct Case {
        const char* Name;
        const char* Options;
        // Black has to come first because the expected census is built by dropping the first
        // level.
        std::vector<TColor> Levels; // the stored grey levels, black first
        int BitDepth;
        bool Interlaced;
    };
    std::vector<TColor> everyGrey;
    for (int level = 0; level < 256; ++level)
        everyGrey.push_back(MakeColor(level, level, level));
    const std::vector<TColor> fourGreys = {kBlack, 0x555555, 0xAAAAAA, kWhite};
    const Case cases[] = {
        {"2-bit grey", "-depth 2 -define png:bit-depth=2 -define png:color-type=0", fourGreys, 2, false},
        {"2-bit grey, interlaced", "-depth 2 -define png:bit-depth=2 -define png:color-type=0 -interlace PNG", fourGreys, 2,
         true},
        {"8-bit grey of all 256 levels", "-define png:bit-depth=8 -define png:color-type=0", everyGrey, 8, false},
        {"8-bit grey of all 256 levels, interlaced", "-define png:bit-depth=8 -define png:color-type=0 -interlace PNG",
         everyGrey, 8, true},
    };
    ScratchDirectory dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Picture source{32, 16, {}};
        // 7 shares no factor with 4 or 256, so the 512 pixels reach every level: four greys come
        // in the order 0, 3, 2, 1, and each of 256 levels occurs twice.
        for (int i = 0; i < 32 * 16; ++i)
            source.Pixels.push_back(c.Levels[static_cast<std::size_t>(i * 7) % c.Levels.size()]);
        WritePpm(dir / "source.ppm", source);
        ASSERT_TRUE(RunTool("convert " + Quote(dir / "source.ppm") + " " + c.Options + " PNG:" + Quote(dir / "grey.png")))
            << "needs ImageMagick's convert";
        const Bytes png = ReadBytes(dir / "grey.png");
        // In a PNG the 8-byte signature, the IHDR chunk's length and type and the two 4-byte sizes
        // come before the bit depth at offset 24; the interlace method is at 28. Checking both
        // proves that the tool wrote the variant the case is named for.
        ASSERT_EQ(png[24], c.BitDepth);
        ASSERT_EQ(png[28], c.Interlaced ? 1 : 0);
        const std::string gamma = "gAMA";
        ASSERT_NE(std::search(png.begin(), png.end(), gamma.begin(), gamma.end()), png.end()) << "no colour chunk to ignore";
        const Census census = TakeCensus(dir / "grey.png", false);
        // Black is expected neither in the count nor in the table, so four greys give " [3
        // colors]" and 256 levels give " [255 colors]".
        const std::vector<TColor> stored(c.Levels.begin() + 1, c.Levels.end());
        EXPECT_EQ(census.Count, " [" + std::to_string(stored.size()) + " colors]");
        EXPECT_EQ(census.Pixels, source.Pixels);
        // At most 32 colours are expected in the table, darkest first: all 3 of the four-grey
        // case, but only levels 1 to 32 of the 255.
        const std::size_t listed = std::min<std::size_t>(stored.size(), 32);
        EXPECT_EQ(census.TableColors, std::vector<TColor>(stored.begin(), stored.begin() + listed));
    }
}

// A JPEG's colours are counted while the library decodes it, row by row on the other cores,
// and the census must be the one of the whole picture; a file that fails halfway fails with the
// same message. The pictures are large enough to be counted by rows (two million pixels).
TEST(DecodedCensus, AJpegCountedWhileItIsDecodedCountsAsTheWholePicture)
{
    ScratchDirectory dir;
    WritePpm(dir / "source.ppm", GradientPicture(2048, 1040));
    ASSERT_TRUE(RunTool("cjpeg -quality 90 " + Quote(dir / "source.ppm") + " > " + Quote(dir / "baseline.jpg")))
        << "needs cjpeg (libjpeg-turbo-progs)";
    ASSERT_TRUE(RunTool("cjpeg -quality 80 -progressive " + Quote(dir / "source.ppm") + " > " +
                        Quote(dir / "progressive.jpg")));
    ASSERT_TRUE(RunTool("cjpeg -grayscale " + Quote(dir / "source.ppm") + " > " + Quote(dir / "grey.jpg")));
    const Bytes baseline = ReadBytes(dir / "baseline.jpg");
    // Orientation 2 mirrors each row in place, while 6 is a quarter turn, where a stored row
    // becomes a column and no finished row is known early.
    for (int orientation : {2, 6}) {
        const std::string name = "turned" + std::to_string(orientation) + ".jpg";
        WriteBytes(dir / name, baseline);
        ASSERT_TRUE(RunTool("exiftool -q -overwrite_original -Orientation#=" + std::to_string(orientation) + " " +
                            Quote(dir / name)))
            << "needs exiftool (libimage-exiftool-perl)";
    }
    // Zeroing 64 bytes in the middle keeps the file's length but spoils its data; cut.jpg instead
    // ends halfway.
    Bytes damaged = baseline;
    std::fill(damaged.begin() + static_cast<std::ptrdiff_t>(damaged.size() / 2),
              damaged.begin() + static_cast<std::ptrdiff_t>(damaged.size() / 2 + 64), 0);
    WriteBytes(dir / "damaged.jpg", damaged);
    WriteBytes(dir / "cut.jpg", Bytes(baseline.begin(), baseline.begin() + static_cast<std::ptrdiff_t>(baseline.size() / 2)));
    struct Case {
        const char* Name;
        bool RowsTold; // whether the library can tell rows before the end
    };
    const Case cases[] = {{"baseline.jpg", true},    {"progressive.jpg", true}, {"grey.jpg", true},
                          {"turned2.jpg", true},     {"turned6.jpg", false},    {"damaged.jpg", true},
                          {"cut.jpg", true}};
    const ThreadCount threads(ThreadCount::kCounts[2]);
    for (const Case& c : cases) {
        for (bool downgrade : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (downgrade ? ", downgraded" : ", as counted"));
            PictureSignal whole(nullptr);
            const std::optional<PictureLoadError> wholeError = whole.Load((dir / c.Name).c_str());
            PictureSignal byRows(nullptr);
            // The same RowCensus must collect the rows during loading and then go to CountColors,
            // so each pass needs a new one.
            RowCensus rows;
            int told = 0;
            const std::optional<PictureLoadError> error =
                byRows.Load((dir / c.Name).c_str(), [&](const TBitmap& bitmap, int done) {
                    told = std::max(told, done);
                    rows.RowsDone(bitmap, done);
                });
            // Shows that the intended route was taken: without it, a file whose rows were never
            // told would pass by being counted whole.
            EXPECT_EQ(told > 0, c.RowsTold);
            EXPECT_EQ(byRows.GetLoadWarning(), whole.GetLoadWarning());
            ASSERT_EQ(error.has_value(), wholeError.has_value());
            if (error) {
                EXPECT_EQ(error->Reason, wholeError->Reason);
                // A failed load must leave no picture behind, even when rows had already been
                // told.
                EXPECT_EQ(byRows.GetWidth(), 0);
                continue;
            }
            ColorTable wholeTable, table;
            // Both calls get the same name, so here the whole captions can be compared. Each
            // census works on its own bitmap, so downgrading one cannot affect the other.
            const std::string wholeCaption = CountColors(c.Name, whole.GetBitmap()->Canvas(), whole.GetWidth(),
                                                         whole.GetHeight(), downgrade, wholeTable);
            const std::string caption = CountColors(c.Name, byRows.GetBitmap()->Canvas(), byRows.GetWidth(),
                                                    byRows.GetHeight(), downgrade, table, rows);
            EXPECT_EQ(caption, wholeCaption);
            EXPECT_EQ(table.ColorCount, wholeTable.ColorCount);
            for (int i = 0; i < table.ColorCount; ++i)
                EXPECT_EQ(table.Tones[i].Color, wholeTable.Tones[i].Color) << "slot " << i;
            EXPECT_TRUE(byRows.GetBitmap()->Pixels() == whole.GetBitmap()->Pixels());
        }
    }
}

} // namespace
