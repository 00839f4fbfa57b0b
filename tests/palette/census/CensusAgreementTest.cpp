/*
 * Compares the fast census with a plain reference census on the same pictures: downgrade level,
 * colour counts, lowest colours, rewritten pixels, caption and slots. A picture with its region
 * and clip goes in as a CensusInput; TakeExpectedCensus runs the reference and ExpectCensus holds
 * the fast result against it. A downgrade rewrites the canvas it reads, so each census works on
 * its own copy and the painted picture stays as it was. Fixed fixtures, random pictures and large
 * ones under several thread counts feed this path. The last test checks DenseColorTable against
 * its own colour list instead.
 */
#include "tests/support/AgreementPictures.h"
#include "tests/support/ThreadCount.h"

#include "core/TBitmap.h"
#include "core/TCanvas.h"
#include "palette/census/ColorCensus.h"
#include "palette/census/DenseColorTable.h"
#include "palette/census/DowngradeLevel.h"
#include "palette/census/FastCensus.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// Splits the map into two parallel lists, where Counts[i] belongs to Colors[i]. The map's order
// carries over, and ExpectCensus takes the first entries as the lowest colours, so that order must
// be ascending.
ColorCounts AsCounts(const ColorCountMap& census)
{
    ColorCounts counts;
    for (const auto& [color, count] : census) {
        counts.Colors.push_back(color);
        counts.Counts.push_back(count);
    }
    return counts;
}

// Takes over size and pixels only. A clip rectangle is not passed on, so callers that have one set
// it on the copy's canvas.
void Copy(const TBitmap& from, TBitmap& to)
{
    to.Assign(from.Width(), from.Height(), from.Pixels());
}

// A picture, the region the census is asked to read and the canvas's clip rectangle.
struct CensusInput {
    // Held by reference: the bitmap must outlive the input built from it.
    const TBitmap& picture;
    // The region may be larger or smaller than the picture, or even negative; both censuses get it
    // unchanged.
    int width;
    int height;
    std::optional<TRect> clip;
};

// The reference census of a picture and its pixels afterwards.
struct ExpectedCensus {
    ReferenceCensus census;
    // The reference runs on this bitmap itself, so afterwards it holds the rewritten pixels and
    // not the source.
    TBitmap pixels;
};

void TakeExpectedCensus(const CensusInput& input, bool downgrade, ExpectedCensus& expected)
{
    // The copy comes first, then the clip, then the census, which has to read through the clipped
    // canvas.
    Copy(input.picture, expected.pixels);
    if (input.clip)
        expected.pixels.Canvas().SetClipRect(*input.clip);
    expected.census = TakeCensusReference(expected.pixels.Canvas(), input.width, input.height, downgrade);
}

// The fast census on a copy of the picture: the reference's level, census with the same
// counts, lowest colours and pixels afterwards.
void ExpectCensus(const CensusInput& input, bool downgrade, const ExpectedCensus& expectedCensus)
{
    // A fresh copy per call lets the same expectation be checked repeatedly, once for each thread
    // count in the large picture test.
    TBitmap fast;
    Copy(input.picture, fast);
    if (input.clip)
        fast.Canvas().SetClipRect(*input.clip);
    const TBitmap& reference = expectedCensus.pixels;
    const ReferenceCensus& expected = expectedCensus.census;
    const CensusOutcome outcome = TakeCensus(fast.Canvas(), input.width, input.height, downgrade);

    const ColorCounts expectedCounts = AsCounts(expected.Census);
    EXPECT_EQ(outcome.Level(), expected.Level);
    // This is the full number of colours, not cut off at the table's 32 slots.
    EXPECT_EQ(outcome.ColorCount(), static_cast<int>(expectedCounts.Colors.size()));
    const ColorCounts census = outcome.Census();
    EXPECT_EQ(census.Colors, expectedCounts.Colors);
    EXPECT_EQ(census.Counts, expectedCounts.Counts);
    // Asks for one colour more than a table has slots. With fewer colours, say 5, the minimum
    // keeps the end iterator inside the list.
    const std::size_t lowest = std::min<std::size_t>(33, expectedCounts.Colors.size());
    EXPECT_EQ(outcome.Lowest(33),
              std::vector<TColor>(expectedCounts.Colors.begin(), expectedCounts.Colors.begin() + lowest));
    // Comparing inside EXPECT_TRUE makes a mismatch print one short line instead of the contents
    // of two pixel lists.
    EXPECT_TRUE(fast.Pixels() == reference.Pixels()) << "the rewritten pixels differ";
}

// Both censuses on copies of the picture.
void ExpectSameCensus(const CensusInput& input, bool downgrade)
{
    SCOPED_TRACE(downgrade ? "with downgrade" : "without downgrade");
    ExpectedCensus expected;
    TakeExpectedCensus(input, downgrade, expected);
    ExpectCensus(input, downgrade, expected);
}

// Both runs start from the untouched picture, so the order of the two does not matter.
void ExpectSameCensusBothWays(const CensusInput& input)
{
    ExpectSameCensus(input, false);
    ExpectSameCensus(input, true);
}

// Both ends are included: Reds(2, 64, 2) gives 32 colours. The step must be positive or the loop
// does not end.
std::vector<TColor> Reds(int first, int last, int step = 1)
{
    std::vector<TColor> colors;
    for (int red = first; red <= last; red += step)
        colors.push_back(MakeColor(red, 0, 0));
    return colors;
}

void PaintRow(TBitmap& bitmap, const std::vector<TColor>& colors)
{
    bitmap.SetSize(static_cast<int>(colors.size()), 1);
    for (int x = 0; x < bitmap.Width(); ++x)
        bitmap.SetPixel(x, 0, colors[x]);
}

// Colours that each keep the top `bits` bits of a channel from one of 32 cells and vary below
// them, so that the downgrade ends at exactly that many bits with thousands of colours.
void PaintCellColors(TBitmap& bitmap, int bits, std::uint32_t seed)
{
    // The seed fixes the picture for one standard library, but distributions may yield other
    // values in another. That is harmless, since the tests compare two censuses of the same
    // picture and no fixed numbers.
    std::mt19937 random(seed);
    // With 5 bits kept, 3 are dropped: cell values are multiples of 8 and the variation below them
    // runs from 0 to 7.
    const int drop = 8 - bits;
    std::vector<TColor> cells;
    std::uniform_int_distribution<int> cell(0, (1 << bits) - 1);
    // Needs more than 32 possible cells. The callers' 3 to 5 bits give at least 512; with 1 bit
    // there would be just 7 cells besides black and the loop would never end.
    while (cells.size() < 32) {
        const TColor c = MakeColor(cell(random) << drop, cell(random) << drop, cell(random) << drop);
        // Black is left out because a pixel that masks to black keeps its own colour instead of
        // taking the cell's.
        if (c != kBlack && std::find(cells.begin(), cells.end(), c) == cells.end())
            cells.push_back(c);
    }
    std::uniform_int_distribution<int> low(0, (1 << drop) - 1);
    bitmap.SetSize(300, 200);
    for (TColor& pixel : bitmap.Pixels()) {
        const TColor base = cells[random() % cells.size()];
        // The low bits of the base are zero, so the OR cannot carry into the cell's bits. Masked
        // to `bits` bits, the picture falls back to the 32 cells.
        pixel = MakeColor(RedOf(base) | low(random), GreenOf(base) | low(random), BlueOf(base) | low(random));
    }
}

// Thousands of colours, so that the dense table counts, and colours whose counts lie on and
// around the multiples of 255 where its byte counters carry over.
void PaintCountsAroundCarries(TBitmap& bitmap)
{
    std::mt19937 random(7);
    std::vector<TColor> pixels;
    std::uniform_int_distribution<int> channel(0, 255);
    for (int i = 0; i < 6000; ++i)
        pixels.push_back(MakeColor(channel(random), channel(random), channel(random)));
    int red = 1;
    // Each count sits just below, on or just above a multiple of 255, such as 509, 510 and 511
    // around 2 * 255. The last is simply large.
    for (int count : {254, 255, 256, 509, 510, 511, 765, 766, 255 * 40, 255 * 40 + 1, 100000}) {
        pixels.insert(pixels.end(), static_cast<std::size_t>(count), MakeColor(red, 0, 0));
        // Odd reds stay distinct when the lowest bit is masked away: 1, 3 and 5 become 0, 2 and 4.
        red += 2;
    }
    pixels.insert(pixels.end(), 3000, kBlack);
    // Spreads each colour over the whole picture, so that its counter carries over between steps
    // of other colours and not in one long run.
    std::shuffle(pixels.begin(), pixels.end(), random);
    const int width = 500;
    // Rounds up to whole rows: 133227 pixels become 267 rows of 500, and the last 273 pixels are
    // black.
    pixels.resize((pixels.size() + width - 1) / width * width, kBlack);
    bitmap.Assign(width, static_cast<int>(pixels.size()) / width, pixels);
}

struct Fixture {
    const char* name;
    // Receives a default-constructed bitmap and has to set its size as well as its pixels.
    std::function<void(TBitmap&)> paint;
    // The region the census reads, when it is not the bitmap's own size.
    std::function<std::pair<int, int>(const TBitmap&)> region = {};
    std::optional<TRect> clip = std::nullopt;
};

const std::vector<Fixture>& Fixtures()
{
    // Built once and shared by two tests. The painters keep no state and seed their own
    // generators, so painting a fixture again gives the same picture.
    static const std::vector<Fixture> fixtures = {
        {"only black", [](TBitmap& b) { b.SetSize(4, 3, kBlack); }},
        {"an empty picture", [](TBitmap& b) { b.SetSize(0, 0); }},
        {"twenty colours in a row",
         [](TBitmap& b) {
             std::vector<TColor> colors = {0x010000, 0x000100, 0x000001, 0xFF0000, 0x00FFFF};
             for (int red = 20; red < 35; ++red)
                 colors.push_back(MakeColor(red, 7, 0));
             PaintRow(b, colors);
         }},
        {"thirty-two colours", [](TBitmap& b) { PaintRow(b, Reds(1, 32)); }},
        {"thirty-three reds", [](TBitmap& b) { PaintRow(b, Reds(1, 33)); }},
        {"black among the masked values",
         [](TBitmap& b) {
             // These are 33 colours. Without the lowest bit the 32 even reds remain and red 1
             // turns black, so the level depends on whether black is counted among the values.
             std::vector<TColor> colors = Reds(2, 64, 2);
             colors.push_back(0x000001);
             PaintRow(b, colors);
         }},
        {"sixteen steps per channel",
         [](TBitmap& b) {
             b.SetSize(64, 64);
             // Steps through all 4096 combinations of sixteen values per channel, each exactly
             // once.
             for (int i = 0; i < 64 * 64; ++i)
                 b.Pixels()[i] = MakeColor((i & 15) * 16, ((i >> 4) & 15) * 16, ((i >> 8) & 15) * 16);
         }},
        {"near-black pixels among patches",
         [](TBitmap& b) {
             std::mt19937 random(3);
             PaintPatches(b, 120, 80, RandomColors(60, random), 3);
         }},
        {"thousands of colours in a small picture",
         [](TBitmap& b) {
             std::mt19937 random(4);
             PaintPatches(b, 100, 100, RandomColors(9000, random), 4);
         }},
        {"a photo", [](TBitmap& b) { PaintPhotoLike(b, 640, 480, 3, 5); }},
        {"a noisy photo", [](TBitmap& b) { PaintPhotoLike(b, 400, 300, 40, 6); }},
        {"thousands of colours in 32 cells of 5 bits", [](TBitmap& b) { PaintCellColors(b, 5, 8); }},
        {"thousands of colours in 32 cells of 4 bits", [](TBitmap& b) { PaintCellColors(b, 4, 9); }},
        {"thousands of colours in 32 cells of 3 bits", [](TBitmap& b) { PaintCellColors(b, 3, 10); }},
        {"counts around the carries of the byte counters", PaintCountsAroundCarries},
        {"few colours with a top byte",
         [](TBitmap& b) {
             PaintRow(b, Reds(1, 40));
             // Equal to red 5 in the next column except for the top byte; the pixel at 9 pairs
             // with red 9 in the same way. The colour mask keeps the top byte whole, so no level
             // may merge such a pair.
             b.SetPixel(3, 0, static_cast<TColor>(0x01000005));
             b.SetPixel(9, 0, static_cast<TColor>(0x80000009));
         }},
        {"a photo with a top byte in its last pixel",
         [](TBitmap& b) {
             PaintPhotoLike(b, 200, 150, 5, 11);
             // The top byte turns up only after all other pixels have been counted, so a census
             // cannot settle on three-byte colours from the first rows.
             b.SetPixel(199, 149, static_cast<TColor>(0xFF123456));
         }},
        {"a region larger than the bitmap", [](TBitmap& b) { PaintPhotoLike(b, 30, 20, 8, 12); },
         [](const TBitmap&) { return std::pair{1000, 700}; }},
        {"a region smaller than the bitmap", [](TBitmap& b) { PaintPhotoLike(b, 300, 200, 8, 13); },
         [](const TBitmap& b) { return std::pair{b.Width() / 2, b.Height() / 3}; }},
        {"a region of impossible size", [](TBitmap& b) { PaintPhotoLike(b, 30, 20, 8, 14); },
         [](const TBitmap&) { return std::pair{-3, 7}; }},
        {"a clip rectangle on the canvas", [](TBitmap& b) { PaintPhotoLike(b, 300, 200, 8, 15); }, {},
         TRect{20, 30, 250, 120}},
    };
    return fixtures;
}

TEST(CensusAgreement, EveryFixtureGivesTheReferenceLevelCountsAndPixels)
{
    for (const Fixture& fixture : Fixtures()) {
        SCOPED_TRACE(fixture.name);
        TBitmap picture;
        fixture.paint(picture);
        // An empty std::function tests as false, and then the bitmap's own size is used.
        const auto [width, height] =
            fixture.region ? fixture.region(picture) : std::pair{picture.Width(), picture.Height()};
        ExpectSameCensusBothWays({picture, width, height, fixture.clip});
    }
}

TEST(CensusAgreement, RandomPicturesGiveTheReferenceLevelCountsAndPixels)
{
    std::mt19937 random(2024);
    // Sizes on both sides of the 32 colours that need no downgrade, and far beyond.
    const int paletteSizes[] = {1, 5, 31, 32, 33, 40, 100, 300, 5000};
    for (int round = 0; round < 24; ++round) {
        const int width = 1 + static_cast<int>(random() % 300);
        const int height = 1 + static_cast<int>(random() % 200);
        const std::uint32_t seed = random();
        TBitmap picture;
        // One round in four is a photo. The nine palette sizes still all get a turn: index 3 falls
        // on a photo in round 3 but on patches in round 12.
        if (round % 4 == 3) {
            PaintPhotoLike(picture, width, height, static_cast<int>(random() % 20), seed);
        } else {
            std::mt19937 colors(seed);
            PaintPatches(picture, width, height, RandomColors(paletteSizes[round % 9], colors), seed);
        }
        // The size and seed in the trace are what is needed to paint a failing picture again.
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << width << " x " << height << ", seed " << seed);
        ExpectSameCensusBothWays({picture, width, height, std::nullopt});
    }
}

// Pictures of millions of pixels are counted and rewritten by several threads, rows of their
// own each: small tables merged, or too many colours together for one, or the dense table's
// byte counters stepped by several threads at once, passing 255 many times over.
TEST(CensusAgreement, LargePicturesGiveTheReferenceCensusOnOneTwoAndAllThreads)
{
    // Two million pixels and more: two parts of a million pixels at least.
    constexpr int kWidth = 1600;
    constexpr int kHeight = 1350;
    const struct {
        const char* name;
        std::function<void(TBitmap&)> paint;
    } pictures[] = {
        {"32 colours in patches",
         [](TBitmap& b) {
             std::mt19937 random(41);
             PaintPatches(b, kWidth, kHeight, RandomColors(32, random), 41);
         }},
        {"a few thousand colours in each part, more than a small table together",
         [](TBitmap& b) {
             std::mt19937 random(42);
             const std::vector<TColor> colors = RandomColors(7000, random);
             b.SetSize(kWidth, kHeight);
             // Each row starts about five colours after the one above and cycles through 97
             // neighbours. Rows 0 to 674 use colours 0 to 3590 and the lower half the rest, so the
             // halves share few colours.
             for (int y = 0; y < kHeight; ++y)
                 for (int x = 0; x < kWidth; ++x)
                     b.SetPixel(x, y, colors[(y * 7000 / kHeight + x % 97) % colors.size()]);
         }},
        {"a photo with wide flat areas", [](TBitmap& b) { PaintPhotoLike(b, kWidth, kHeight, 2, 43); }},
        {"patches with a top byte in the last pixel, in the last thread's rows",
         [](TBitmap& b) {
             std::mt19937 random(44);
             PaintPatches(b, kWidth, kHeight, RandomColors(40, random), 44);
             b.SetPixel(kWidth - 1, kHeight - 1, static_cast<TColor>(0xFF123456));
         }},
    };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.name);
        TBitmap bitmap;
        picture.paint(bitmap);
        const CensusInput input{bitmap, bitmap.Width(), bitmap.Height(), std::nullopt};
        // Taken once per picture, outside the thread loop, because ExpectCensus leaves it
        // unchanged.
        ExpectedCensus expected;
        TakeExpectedCensus(input, true, expected);
        for (const int threads : ThreadCount::kCounts) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            // Must be a named object: a nameless temporary would be destroyed before ExpectCensus
            // runs.
            const ThreadCount count(threads);
            ExpectCensus(input, true, expected);
        }
    }
}

// Uses the fixtures' pictures only; their regions and clips are left aside and the whole bitmap is
// counted.
TEST(CensusAgreement, CountColorsGivesTheReferenceCaptionAndSlots)
{
    for (const Fixture& fixture : Fixtures()) {
        SCOPED_TRACE(fixture.name);
        TBitmap picture;
        fixture.paint(picture);
        for (bool downgrade : {false, true}) {
            SCOPED_TRACE(downgrade ? "with downgrade" : "without downgrade");
            TBitmap reference, fast;
            Copy(picture, reference);
            Copy(picture, fast);
            // Both tables draw their notes from one running sequence as they are built, so their
            // tones differ and only the colours can be compared.
            ColorTable expected, table;
            EXPECT_EQ(CountColors("/pictures/p.bmp", fast.Canvas(), fast.Width(), fast.Height(), downgrade, table),
                      CountColorsReference("/pictures/p.bmp", reference.Canvas(), reference.Width(),
                                           reference.Height(), downgrade, expected));
            // An ASSERT, because the loop below uses the count to index both tables.
            ASSERT_EQ(table.ColorCount, expected.ColorCount);
            for (int slot = 0; slot < table.ColorCount; ++slot)
                EXPECT_EQ(table.Tones[slot].Color, expected.Tones[slot].Color) << "slot " << slot;
        }
    }
}

// The dense table answers the level and the masked counts from its counters; at every level
// they must be what the list of its colours gives.
TEST(DenseColorTable, MaskedCountsAtEveryLevelAreThoseOfItsColourList)
{
    TBitmap picture;
    PaintPhotoLike(picture, 300, 200, 12, 16);
    DenseColorTable table;
    ASSERT_TRUE(table.Ok());
    // The order is fixed: all rows are counted, then Finish is called, and only then are answers
    // read.
    for (int y = 0; y < picture.Height(); ++y)
        table.CountRow(picture.Row(y), 0, picture.Width());
    table.Finish();
    const ColorCounts all = table.All();
    ASSERT_EQ(table.ColorCount(), static_cast<int>(all.Colors.size()));
    EXPECT_EQ(table.DowngradeLevel(), DowngradeLevel(all.Colors));
    // Shifts one more bit out each time, from 0xFF through 0xFE and 0xFC to 0x80. The next shift
    // gives 0x100, which the mask turns into 0 and so ends the loop after eight levels.
    for (int level = 0xFF; level != 0; level = (level << 1) & 0xFF) {
        SCOPED_TRACE(testing::Message() << "level " << std::hex << level);
        EXPECT_EQ(table.MaskedCounts(level), MaskedCounts(all, level));
    }
}

} // namespace
