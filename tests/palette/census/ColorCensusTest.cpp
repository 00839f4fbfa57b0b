/*
 * Pins down the colour census with small pictures whose results can be worked out by hand: the
 * caption, the table's slots and the pixels left behind. The helpers for masks, masked counts and
 * file names are tested first, then CountColors as a whole through a fixture that owns one bitmap
 * and one table. A downgrade drops low bits from each channel until at most 32 masked values
 * remain, black included. Pixels that would mask to black keep their colour, and black takes no
 * slot.
 */
#include "core/TBitmap.h"
#include "core/TCanvas.h"
#include "palette/census/ColorCensus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A one-row picture of the given colours, left to right.
void PaintRow(TBitmap& bitmap, const std::vector<TColor>& colors)
{
    bitmap.SetSize(static_cast<int>(colors.size()), 1);
    for (int x = 0; x < bitmap.Width(); ++x)
        bitmap.SetPixel(x, 0, colors[x]);
}

// Red is the lowest byte, so the list is in ascending TColor order and can be compared directly
// with the slots.
std::vector<TColor> Reds(int first, int last, int step = 1)
{
    std::vector<TColor> colors;
    for (int red = first; red <= last; red += step)
        colors.push_back(MakeColor(red, 0, 0));
    return colors;
}

class ColorCensusTest : public ::testing::Test {
protected:
    // Counts the whole bitmap. A downgrade rewrites m_Bitmap in place, so a test that needs the
    // original pixels copies them before this call.
    std::string Census(bool downgrade)
    {
        return CountColors("/pictures/test.bmp", m_Bitmap.Canvas(), m_Bitmap.Width(), m_Bitmap.Height(), downgrade,
                           m_Table);
    }

    // Stops at ColorCount, since the slots after it may still hold colours of an earlier picture.
    std::vector<TColor> SlotColors() const
    {
        std::vector<TColor> colors;
        for (int i = 0; i < m_Table.ColorCount; ++i)
            colors.push_back(m_Table.Tones[i].GetColor());
        return colors;
    }

    TBitmap m_Bitmap;
    // New for each test, but kept between Census calls within one, which the test with a second
    // picture relies on.
    ColorTable m_Table;
};

TEST(ColorMask, RepeatsTheLevelInTheThreeColourBytesUnderAFullTopByte)
{
    struct Case {
        int level;
        std::uint32_t mask;
    };
    // The full top byte means that a mask never merges colours that differ there.
    const Case cases[] = {
        {0xFF, 0xFFFFFFFF}, {0xFE, 0xFFFEFEFE}, {0xFC, 0xFFFCFCFC}, {0xF8, 0xFFF8F8F8},
        {0xF0, 0xFFF0F0F0}, {0xE0, 0xFFE0E0E0}, {0xC0, 0xFFC0C0C0}, {0x80, 0xFF808080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(static_cast<std::uint32_t>(ColorMask(c.level)), c.mask);
    }
}

TEST(CountMaskedColors, CountsDistinctMaskedKeysIncludingBlackAndLeavesTheMapAlone)
{
    const ColorCountMap census = {{0x000001, 5}, {0x000002, 1}, {0x000003, 7}, {0x0000FF, 2}, {0x020000, 1}};
    ColorCountMap copy = census;
    EXPECT_EQ(CountMaskedColors(copy, 0xFF), 5);
    EXPECT_EQ(CountMaskedColors(copy, 0xFE), 4); // 0, 2, 0xFE, 0x020000
    // Masking with 0x80 sends four of the five keys to black and 0xFF to 0x80.
    EXPECT_EQ(CountMaskedColors(copy, 0x80), 2); // 0, 0x80
    EXPECT_EQ(copy, census);
}

TEST(ApplyColorMask, RecountsMaskedPixelsAndKeepsPixelsThatMaskToBlack)
{
    TBitmap bitmap(2, 2);
    bitmap.SetPixel(0, 0, 0x000003);
    bitmap.SetPixel(1, 0, 0x000002);
    bitmap.SetPixel(0, 1, 0x000001);
    bitmap.SetPixel(1, 1, kBlack);
    // A leftover entry that must be gone afterwards: the map is refilled from the pixels, not
    // added to.
    ColorCountMap census = {{0x123456, 9}};
    EXPECT_EQ(ApplyColorMask(bitmap.Canvas(), 2, 2, census, 0xFE), 1);
    // Colours 3 and 2 both become 2. Colour 1 masks to black, so it stays in the picture but is
    // missing from the count.
    EXPECT_EQ(census, (ColorCountMap{{0x000002, 2}}));
    EXPECT_EQ(bitmap.Pixels(), (std::vector<TColor>{0x000002, 0x000002, 0x000001, kBlack}));
}

TEST(FileNamePart, KeepsWhatFollowsTheLastSlash)
{
    struct Case {
        const char* path;
        const char* name;
    };
    // Only a forward slash separates. A backslash is an ordinary character of the name, and a path
    // that ends in a slash has an empty name.
    const Case cases[] = {
        {"/home/ann/pictures/sunset.bmp", "sunset.bmp"},
        {"sunset.bmp", "sunset.bmp"},
        {"SUNSET.BMP", "SUNSET.BMP"},
        {"pictures/", ""},
        {"", ""},
        {"/", ""},
        {"C:\\pictures\\sunset.bmp", "C:\\pictures\\sunset.bmp"},
        {"a/b\\c.bmp", "b\\c.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileNamePart(c.path), c.name);
    }
}

TEST_F(ColorCensusTest, APictureOfOnlyBlackHasNoColours)
{
    for (bool downgrade : {false, true}) {
        SCOPED_TRACE(downgrade);
        m_Bitmap.SetSize(4, 3, kBlack);
        // A stale count from before, which a picture without colours has to set back to 0.
        m_Table.ColorCount = 5;
        EXPECT_EQ(Census(downgrade), "Sonopix: test.bmp [0 colors]");
        EXPECT_EQ(m_Table.ColorCount, 0);
    }
}

TEST_F(ColorCensusTest, AnEmptyPictureOrImpossibleSizeCountsNothingOutsideTheBitmap)
{
    EXPECT_EQ(CountColors("empty.bmp", m_Bitmap.Canvas(), 0, 0, true, m_Table), "Sonopix: empty.bmp [0 colors]");
    PaintRow(m_Bitmap, {MakeColor(1, 2, 3), MakeColor(4, 5, 6)});
    EXPECT_EQ(CountColors("a.bmp", m_Bitmap.Canvas(), -3, 7, true, m_Table), "Sonopix: a.bmp [0 colors]");
    // The region is cut to the two pixels that exist; the bitmap is not enlarged to fit it.
    EXPECT_EQ(CountColors("a.bmp", m_Bitmap.Canvas(), 1000, 1000, true, m_Table), "Sonopix: a.bmp [2 colors]");
    EXPECT_EQ(m_Bitmap.Width(), 2);
}

TEST_F(ColorCensusTest, TwentyColoursStayAsTheyAreAndFillTheSlotsInAscendingOrder)
{
    // Blue counts most, then green, then red; the row is in no particular order.
    std::vector<TColor> colors = {0x010000, 0x000100, 0x000001, 0xFF0000, 0x00FFFF};
    for (int red = 20; red < 20 + 15; ++red)
        colors.push_back(MakeColor(red, 7, 0));
    PaintRow(m_Bitmap, colors);
    const std::vector<TColor> before = m_Bitmap.Pixels();

    EXPECT_EQ(Census(true), "Sonopix: test.bmp [20 colors]");
    EXPECT_EQ(m_Bitmap.Pixels(), before);
    ASSERT_EQ(m_Table.ColorCount, 20);
    std::vector<TColor> slots = SlotColors();
    EXPECT_EQ(slots.front(), 0x000001);
    // Slots 2 to 16 hold the fifteen reds with green 7, 0x000714 to 0x000722, which puts 0x00FFFF
    // at 17.
    EXPECT_EQ(slots[1], 0x000100);
    EXPECT_EQ(slots[17], 0x00FFFF);
    EXPECT_EQ(slots[18], 0x010000);
    EXPECT_EQ(slots.back(), 0xFF0000);
    EXPECT_TRUE(std::is_sorted(slots.begin(), slots.end()));
}

TEST_F(ColorCensusTest, ThirtyThreeColoursWithoutDowngradeLeaveTheHighestWithoutASlot)
{
    PaintRow(m_Bitmap, Reds(1, 33));
    const std::vector<TColor> before = m_Bitmap.Pixels();
    // The caption tells the full count while the table stops at its 32 slots, so red 33 is counted
    // but not shown.
    EXPECT_EQ(Census(false), "Sonopix: test.bmp [33 colors]");
    EXPECT_EQ(m_Bitmap.Pixels(), before);
    EXPECT_EQ(m_Table.ColorCount, 32);
    EXPECT_EQ(SlotColors(), Reds(1, 32));
}

TEST_F(ColorCensusTest, ThirtyThreeColoursWithDowngradeAreCoarsenedAndTheDarkestIsKept)
{
    // Level 0xFF leaves 33 colours; 0xFE merges pairs of reds and sends red 1 to black.
    PaintRow(m_Bitmap, Reds(1, 33));
    EXPECT_EQ(Census(true), "Sonopix: test.bmp [16 colors]");
    EXPECT_EQ(m_Table.ColorCount, 16);
    // Reds 2 and 3 become 2, and so on up to 32 and 33: sixteen colours. With black that makes 17
    // values, which is within the limit.
    EXPECT_EQ(SlotColors(), Reds(2, 32, 2));
    EXPECT_EQ(m_Bitmap.Pixel(0, 0), 0x000001);
    EXPECT_EQ(m_Bitmap.Pixel(1, 0), MakeColor(2, 0, 0));
    EXPECT_EQ(m_Bitmap.Pixel(2, 0), MakeColor(2, 0, 0));
    EXPECT_EQ(m_Bitmap.Pixel(32, 0), MakeColor(32, 0, 0));
}

TEST_F(ColorCensusTest, BlackAmongTheMaskedValuesPushesTheDowngradeOneLevelFurther)
{
    // At 0xFE the 32 even reds stay and red 1 masks to black: 33 values, so 0xFC is used.
    std::vector<TColor> colors = Reds(2, 64, 2);
    colors.push_back(0x000001);
    PaintRow(m_Bitmap, colors);
    EXPECT_EQ(Census(true), "Sonopix: test.bmp [16 colors]");
    // At 0xFC the reds 4 and 6 become 4, up to 60 and 62 as 60, and 64 stays alone: sixteen
    // colours.
    EXPECT_EQ(SlotColors(), Reds(4, 64, 4));
    EXPECT_EQ(m_Bitmap.Pixel(0, 0), MakeColor(2, 0, 0)); // masks to black at 0xFC, so kept
    EXPECT_EQ(m_Bitmap.Pixel(1, 0), MakeColor(4, 0, 0));
    EXPECT_EQ(m_Bitmap.Pixel(2, 0), MakeColor(4, 0, 0));
    EXPECT_EQ(m_Bitmap.Pixel(32, 0), 0x000001);
}

TEST_F(ColorCensusTest, ManyColoursEndAtTheCoarsestLevelAtTheLatest)
{
    // Sixteen steps per channel: even at 0xC0 all 64 combinations remain, so 0x80 is used.
    m_Bitmap.SetSize(64, 64);
    for (int i = 0; i < 64 * 64; ++i)
        m_Bitmap.Pixels()[i] = MakeColor((i & 15) * 16, ((i >> 4) & 15) * 16, ((i >> 8) & 15) * 16);
    const std::vector<TColor> before = m_Bitmap.Pixels();

    // At 0x80 each channel is either 0 or 128, which gives eight values at most. One of them is
    // black, so seven colours are left.
    EXPECT_EQ(Census(true), "Sonopix: test.bmp [7 colors]");
    const std::vector<TColor> expected = {0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080};
    EXPECT_EQ(SlotColors(), expected);
    for (int i = 0; i < 64 * 64; ++i) {
        SCOPED_TRACE(i);
        TColor pixel = m_Bitmap.Pixels()[i];
        TColor masked = before[i] & 0x808080;
        // Pixels with all three channels below 128, 512 of the 4096, mask to black and must still
        // have their old colour.
        EXPECT_EQ(pixel, masked == kBlack ? before[i] : masked);
    }
}

TEST_F(ColorCensusTest, ASecondPictureWithFewerColoursKeepsOldSlotColoursAndEveryTone)
{
    PaintRow(m_Bitmap, Reds(1, 20));
    Census(true);
    // Settings a user might make between two pictures; the second census may replace the slot's
    // colour but not these.
    m_Table.Tones[0].SetFreq(441.0);
    m_Table.Tones[1].Enabled = 0;
    // Read from the table and not written as a number, because this fixture does not reset the
    // process-wide note sequence.
    const int noteOfSlot2 = m_Table.Tones[2].Note;

    PaintRow(m_Bitmap, {0x000100, 0x000200, 0x000300});
    EXPECT_EQ(Census(true), "Sonopix: test.bmp [3 colors]");
    EXPECT_EQ(m_Table.ColorCount, 3);
    EXPECT_EQ(m_Table.Tones[0].GetColor(), 0x000100);
    EXPECT_EQ(m_Table.Tones[2].GetColor(), 0x000300);
    // Only the first three slots are rewritten. Slot 3 keeps red 4 from the first picture,
    // although ColorCount no longer reaches it.
    EXPECT_EQ(m_Table.Tones[3].GetColor(), MakeColor(4, 0, 0));
    EXPECT_EQ(m_Table.Tones[19].GetColor(), MakeColor(20, 0, 0));
    EXPECT_EQ(m_Table.Tones[0].IsNote, 0);
    EXPECT_EQ(m_Table.Tones[0].Freq, 441.0);
    EXPECT_EQ(m_Table.Tones[1].Enabled, 0);
    EXPECT_EQ(m_Table.Tones[2].Note, noteOfSlot2);
}

} // namespace
