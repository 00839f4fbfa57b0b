#include "tests/support/AgreementPictures.h"
#include "tests/support/ThreadCount.h"

#include "core/TBitmap.h"
#include "palette/census/ColorTally.h"
#include "palette/census/RowCensus.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace {

// The smallest picture whose rows are counted while it is decoded, and a little more.
constexpr int kWidth = 2048;
constexpr int kHeight = 1031;

struct Picture {
    const char* Name;
    std::function<void(TBitmap&)> Paint;
};

// Few colours (the small tables alone), many from all over the colour cube (every slice of the
// dense table), a photo's many (the dense table at once), few that turn
// into many halfway down (some workers' small tables fill up, others' never do), many with one
// colour of half the pixels (its counter carries over from thread after thread), and a photo
// whose decoder leaves bits in the top byte, which the bitmap drops once it is whole.
std::vector<Picture> Pictures()
{
    std::mt19937 random(7);
    const std::vector<TColor> few = RandomColors(40, random);
    const std::vector<TColor> many = RandomColors(20000, random);
    return {
        {"40 colours in patches", [few](TBitmap& b) { PaintPatches(b, kWidth, kHeight, few, 11); }},
        {"20000 colours of every part of the colour cube in patches",
         [many](TBitmap& b) { PaintPatches(b, kWidth, kHeight, many, 17); }},
        {"a photo", [](TBitmap& b) { PaintPhotoLike(b, kWidth, kHeight, 3, 12); }},
        {"patches above, a photo below",
         [few](TBitmap& b) {
             TBitmap photo;
             PaintPhotoLike(photo, kWidth, kHeight, 2, 13);
             PaintPatches(b, kWidth, kHeight, few, 14);
             for (int y = kHeight / 2; y < kHeight; ++y)
                 std::copy(photo.Row(y), photo.Row(y) + kWidth, b.Row(y));
         }},
        {"a photo beside a flat colour, whose counters pass 255 many times",
         [](TBitmap& b) {
             PaintPhotoLike(b, kWidth, kHeight, 3, 16);
             for (int y = 0; y < kHeight; ++y)
                 std::fill(b.Row(y), b.Row(y) + kWidth / 2, static_cast<TColor>(0x336699));
         }},
        {"a photo with top bytes", [](TBitmap& b) {
             PaintPhotoLike(b, kWidth, kHeight, 3, 15);
             for (int y = 0; y < kHeight; y += 3)
                 for (int x = 0; x < kWidth; x += 5)
                     b.Row(y)[x] |= static_cast<TColor>(0xA5000000u);
         }},
    };
}

// How a decoder tells its rows: each as it is done, in uneven steps, only the first third (the
// rest is left to Finish), or none at all.
struct Telling {
    const char* Name;
    std::vector<int> Steps; // rows finished at each call, up to the height
};

std::vector<Telling> Tellings()
{
    std::vector<int> each, uneven;
    for (int rows = 1; rows <= kHeight; ++rows)
        each.push_back(rows);
    for (int rows = 7; rows < kHeight; rows += rows / 3 + 1)
        uneven.push_back(rows);
    uneven.push_back(kHeight);
    return {{"row by row", each}, {"in uneven steps", uneven}, {"the first third", {kHeight / 3}}, {"nothing", {}}};
}

// The census of the finished bitmap as the whole-picture count takes it.
void ExpectSameTally(const std::optional<ColorTally>& rows, const TBitmap& finished)
{
    const std::optional<ColorTally> whole = ColorTally::Count(finished, finished.Width(), finished.Height());
    ASSERT_TRUE(whole);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->ColorCount(), whole->ColorCount());
    EXPECT_TRUE(rows->All() == whole->All());
    EXPECT_EQ(rows->Lowest(33), whole->Lowest(33));
    EXPECT_EQ(rows->DowngradeLevel(), whole->DowngradeLevel());
    EXPECT_TRUE(rows->MaskedCounts(rows->DowngradeLevel()) == whole->MaskedCounts(whole->DowngradeLevel()));
}

// A decoder on a thread of its own writes the picture's rows into the bitmap and tells them as
// the telling says, while the census counts; then the bitmap drops the top bytes, as it does once
// a decoded picture is whole, and the census is finished.
std::optional<ColorTally> CountWhileDecoding(const TBitmap& source, const Telling& telling, TBitmap& bitmap)
{
    RowCensus census;
    bitmap.SetSize(source.Width(), source.Height());
    std::thread decoder([&] {
        int written = 0;
        for (int rows : telling.Steps) {
            for (; written < rows; ++written)
                std::copy(source.Row(written), source.Row(written) + source.Width(), bitmap.Row(written));
            census.RowsDone(bitmap, rows);
        }
        for (; written < source.Height(); ++written)
            std::copy(source.Row(written), source.Row(written) + source.Width(), bitmap.Row(written));
    });
    decoder.join();
    for (TColor& pixel : bitmap.Pixels())
        pixel &= 0xFFFFFF;
    return census.Finish(bitmap, bitmap.Width(), bitmap.Height());
}

TEST(RowCensus, RowsCountedAsTheyAreDecodedGiveTheCensusOfTheWholePicture)
{
    for (const Picture& picture : Pictures()) {
        SCOPED_TRACE(picture.Name);
        TBitmap source;
        picture.Paint(source);
        for (const Telling& telling : Tellings()) {
            SCOPED_TRACE(telling.Name);
            for (int threads : ThreadCount::kCounts) {
                SCOPED_TRACE(threads);
                const ThreadCount count(threads);
                TBitmap bitmap;
                const std::optional<ColorTally> tally = CountWhileDecoding(source, telling, bitmap);
                ExpectSameTally(tally, bitmap);
            }
        }
    }
}

// Rows taken back (the pixels were not decoded in place after all), another bitmap, a region
// narrower than the rows told, or a picture too small to count by rows: the census is
// taken afresh from what the bitmap holds when it is finished.
TEST(RowCensus, WhatWasToldIsDroppedWhenTheFinishedPictureIsAnother)
{
    TBitmap photo, patches;
    PaintPhotoLike(photo, kWidth, kHeight, 3, 21);
    std::mt19937 random(22);
    PaintPatches(patches, kWidth, kHeight, RandomColors(12, random), 23);
    struct Case {
        const char* Name;
        std::function<std::optional<ColorTally>(RowCensus&, TBitmap&)> Act; // ends with the bitmap finished
        int Columns;                                                        // of the region counted; 0 for all
    };
    const Case cases[] = {
        {"rows taken back, other pixels put in",
         [&](RowCensus& census, TBitmap& bitmap) {
             census.RowsDone(bitmap, kHeight / 2);
             census.RowsDone(bitmap, 0);
             bitmap.Assign(kWidth, kHeight, patches.Pixels());
             return census.Finish(bitmap, kWidth, kHeight);
         },
         0},
        {"rows taken back before any were told",
         [&](RowCensus& census, TBitmap& bitmap) {
             census.RowsDone(bitmap, 0);
             census.RowsDone(bitmap, kHeight);
             return census.Finish(bitmap, kWidth, kHeight);
         },
         0},
        {"another bitmap finished",
         [&](RowCensus& census, TBitmap& bitmap) {
             census.RowsDone(photo, kHeight);
             bitmap.Assign(kWidth / 2, kHeight, std::vector<TColor>(patches.Pixels().begin(),
                                                                    patches.Pixels().begin() + kWidth / 2 * kHeight));
             return census.Finish(bitmap, kWidth / 2, kHeight);
         },
         0},
        {"a region narrower than the rows",
         [&](RowCensus& census, TBitmap& bitmap) {
             census.RowsDone(bitmap, kHeight);
             return census.Finish(bitmap, 100, kHeight);
         },
         100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const ThreadCount count(ThreadCount::kCounts[2]);
        TBitmap bitmap;
        bitmap.Assign(kWidth, kHeight, photo.Pixels());
        RowCensus census;
        const std::optional<ColorTally> tally = c.Act(census, bitmap);
        const int columns = c.Columns ? c.Columns : bitmap.Width();
        const std::optional<ColorTally> whole = ColorTally::Count(bitmap, columns, bitmap.Height());
        ASSERT_TRUE(tally && whole);
        EXPECT_TRUE(tally->All() == whole->All());
    }
}

// A census that is never finished, as when the picture cannot be decoded after all, stops its
// threads and is gone; so is one whose bitmap is still being told of.
TEST(RowCensus, ACensusLeftUnfinishedEndsWithoutWaitingForRows)
{
    TBitmap photo;
    PaintPhotoLike(photo, kWidth, kHeight, 3, 31);
    for (int told : {0, 1, kHeight / 2, kHeight}) {
        SCOPED_TRACE(told);
        const ThreadCount count(ThreadCount::kCounts[2]);
        RowCensus census;
        if (told > 0)
            census.RowsDone(photo, told);
    }
}

} // namespace
