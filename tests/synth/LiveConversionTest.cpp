/*
 * Holds LiveConversion to one standard: its result must equal, bit for bit, what ConvertPicture
 * computes from scratch for the same picture, table and settings. A Score carries those inputs,
 * and ExpectWholeConversionsResult sends them through both conversions and compares. The first
 * test gives each score a fresh LiveConversion under two thread counts. The other two keep one
 * LiveConversion over several calls, where the order of calls is the point: what an earlier call
 * or a stopped one leaves behind must not show in the next result.
 */
#include "tests/support/AgreementPictures.h"
#include "tests/support/ThreadCount.h"

#include "core/TBitmap.h"
#include "core/TCanvas.h"
#include "palette/ColorTable.h"
#include "palette/census/ColorCensus.h"
#include "synth/ImageToSound.h"
#include "synth/LiveConversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <stop_token>
#include <string>
#include <vector>

namespace {

constexpr TColor kRed = MakeColor(255, 0, 0);
constexpr TColor kGreen = MakeColor(0, 255, 0);

// A picture with its table and settings, as a window holds them between changes.
struct Score {
    // Shared because Convert takes the pointer itself, where ConvertPicture takes only a canvas. A
    // change of picture can thus swap the pointer and leave the earlier bitmap untouched.
    std::shared_ptr<TBitmap> picture = std::make_shared<TBitmap>();
    ColorTable table;
    double durationS = 5.0;
    double rangeDb = 60.0;
    int width = -1; // the picture's, unless set
    int height = -1;
};

// 32 colours in patches, each slot a random frequency up to beyond the sample rate.
void RandomScore(Score& score, int width, int height, std::uint32_t seed)
{
    std::mt19937 random(seed);
    // Four more than the 32 needed, since the first four are dropped below. The slot loop indexes
    // what is left up to kColorTableSize, so a larger table needs more colours here.
    std::vector<TColor> colors = RandomColors(36, random);
    colors.erase(colors.begin(), colors.begin() + 4); // no black and no near-black
    PaintPatches(*score.picture, width, height, colors, seed);
    // The upper end lies under the 44100 Hz rate but above its half, 22050 Hz, so some slots may
    // get tones that fold.
    std::uniform_real_distribution<double> frequency(0.0, 30000.0);
    score.table.ColorCount = kColorTableSize;
    for (int slot = 0; slot < kColorTableSize; ++slot) {
        score.table.Tones[slot].Color = colors[slot];
        score.table.Tones[slot].Freq = frequency(random);
        // About one slot in eight is off. Each slot draws its frequency first and this second from
        // the same generator, so another order of draws would change the scores a seed stands for.
        score.table.Tones[slot].Enabled = random() % 8 != 0;
    }
}

void PhotoScore(Score& score, int width, int height, std::uint32_t seed)
{
    PaintPhotoLike(*score.picture, width, height, 3, seed);
    // Counts on the canvas just painted, so the painting has to come first; the notes are then
    // assigned over all slots, used or not.
    CountColorsReference("p.bmp", score.picture->Canvas(), width, height, true, score.table);
    AssignNotes(6, score.table.Tones.data(), kColorTableSize);
}

// Any value from 0 up overrides the picture's own size; the default -1 falls through to it. The
// size is looked up at each call, so it follows when a change puts in a picture of another size.
int WidthOf(const Score& score)
{
    return score.width >= 0 ? score.width : score.picture->Width();
}

int HeightOf(const Score& score)
{
    return score.height >= 0 ? score.height : score.picture->Height();
}

// The live result must be the whole conversion's to the last bit of every sample.
void ExpectWholeConversionsResult(LiveConversion& live, const Score& score)
{
    const std::optional<ConversionResult> got = live.Convert(score.picture, WidthOf(score), HeightOf(score), score.table,
                                                             score.durationS, score.rangeDb);
    // A refused score must also give a value, one that carries the Error; an empty optional is
    // what a stop gives. A failed ASSERT leaves only this helper, and the calling test goes on
    // with its next score.
    ASSERT_TRUE(got.has_value());
    const ConversionResult whole = ConvertPicture(score.picture->Canvas(), WidthOf(score), HeightOf(score), score.table,
                                                  score.durationS, score.rangeDb);
    EXPECT_EQ(got->Ok(), whole.Ok());
    EXPECT_EQ(got->Error, whole.Error);
    EXPECT_EQ(got->SamplesPerColumn, whole.SamplesPerColumn);
    EXPECT_EQ(got->Channels, whole.Channels);
    EXPECT_FALSE(got->Stopped);
    // Has to end the comparison on a mismatch, as the loop below indexes both vectors by the whole
    // conversion's size.
    ASSERT_EQ(got->Samples.size(), whole.Samples.size());
    if (!whole.Samples.empty()) {
        // Finds the first difference, so a bad conversion reports one index and not a failure per
        // sample. Comparing bytes is stricter than ==, which would take 0.0 and -0.0 as equal.
        std::size_t first = 0;
        while (first < whole.Samples.size() &&
               std::memcmp(&got->Samples[first], &whole.Samples[first], sizeof(float)) == 0)
            ++first;
        EXPECT_EQ(first, whole.Samples.size()) << "the first sample that differs, of " << whole.Samples.size();
    }
}

struct Case {
    // Shown in the trace when a check fails, so it says what the case is about.
    const char* name;
    // Gets a Score with its defaults, 5 s and 60 dB, and sets only what its case needs. It runs
    // once per thread count, and its fixed seeds give the same score each time.
    std::function<void(Score&)> setUp;
};

const std::vector<Case>& Cases()
{
    // Time is spread over the gaps between columns, one fewer than the columns. 12000 samples over
    // the 6000 gaps of 6001 columns are 2 each, and 100 * 4099 samples over 100 gaps are 4099
    // each. A duration of 0.001 s is 44 samples for 319 gaps, less than one each, hence the empty
    // sound.
    static const std::vector<Case> cases = {
        {"a photo downgraded to its colours", [](Score& s) { PhotoScore(s, 320, 220, 1); }},
        {"32 colours in patches, a minute", [](Score& s) { RandomScore(s, 600, 200, 2); s.durationS = 60.0; }},
        {"two columns: one span of many blocks",
         [](Score& s) {
             // Two columns have a single gap, which takes all of the 3 s: 132300 samples at 44100
             // Hz.
             s.picture->SetSize(2, 3, kRed);
             s.table.ColorCount = 1;
             s.table.Tones[0].Color = kRed;
             s.table.Tones[0].Freq = 440.0;
             s.durationS = 3.0;
         }},
        {"two samples per column: blocks of two thousand columns",
         [](Score& s) { RandomScore(s, 6001, 30, 3); s.durationS = 12000.0 / 44100.0; }},
        {"columns that end inside a block and a last block cut short",
         [](Score& s) { RandomScore(s, 101, 40, 4); s.durationS = 100.0 * 4099.0 / 44100.0; }},
        {"louder at the bottom", [](Score& s) { RandomScore(s, 320, 220, 5); s.rangeDb = -20.0; }},
        {"a width and height beyond the picture",
         [](Score& s) { RandomScore(s, 300, 20, 6); s.width = 400; s.height = 30; }},
        {"two slots of one colour, the lower one disabled, and black",
         [](Score& s) {
             s.picture->SetSize(30, 4, kRed);
             s.picture->SetPixel(3, 2, kGreen);
             // Black stands in no slot of this table, so the picture also holds a pixel without an
             // entry.
             s.picture->SetPixel(4, 1, kBlack);
             s.table.ColorCount = 3;
             const TColor colors[] = {kGreen, kRed, kRed};
             for (int slot = 0; slot < 3; ++slot) {
                 s.table.Tones[slot].Color = colors[slot];
                 s.table.Tones[slot].Freq = 300.0 + 100 * slot;
             }
             // Red now has slot 1 at 400 Hz, off, and slot 2 at 500 Hz, on. The two conversions
             // must settle the duplicate the same way, or their samples differ.
             s.table.Tones[1].Enabled = 0;
         }},
        {"no colour in the table", [](Score& s) { RandomScore(s, 30, 4, 7); s.table.ColorCount = 0; }},
        {"wider than the live conversion keeps: the whole conversion's way",
         [](Score& s) { RandomScore(s, LiveConversion::kMostColumns + 1, 1, 8); s.durationS = 3.0; }},
        {"a colour panned and one with another timbre: the whole conversion's way, in stereo",
         [](Score& s) {
             RandomScore(s, 200, 40, 13);
             // A pan off the centre in a used slot is what makes the sound stereo; the timbre in
             // the next line would leave it mono.
             s.table.Tones[0].Pan = -0.5;
             s.table.Tones[1].Timbre = ToneTimbre::Square;
         }},
        {"too short for one sample per column: an empty sound",
         [](Score& s) { RandomScore(s, 320, 2, 9); s.durationS = 0.001; }},
        {"refused: one column", [](Score& s) { RandomScore(s, 1, 10, 10); }},
        {"refused: no number as range",
         [](Score& s) { RandomScore(s, 20, 2, 11); s.rangeDb = std::numeric_limits<double>::quiet_NaN(); }},
        {"refused: too loud to hold", [](Score& s) { RandomScore(s, 2, 220, 12); s.durationS = 0.01; s.rangeDb = -1000.0; }},
    };
    return cases;
}

TEST(LiveConversion, EveryScoreGivesTheWholeConversionsSamplesOnOneAndAllThreads)
{
    for (const int threads : {ThreadCount::kCounts[0], ThreadCount::kCounts[2]}) {
        // Never read again: it is held for its lifetime, which spans the whole loop over the
        // cases.
        const ThreadCount count(threads);
        for (const Case& c : Cases()) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << threads << " threads");
            Score score;
            c.setUp(score);
            LiveConversion live;
            ExpectWholeConversionsResult(live, score);
        }
    }
}

// One conversion kept across the changes a user makes, each checked against a whole
// conversion of the state it leaves: what is kept must never outlive what it was made for.
TEST(LiveConversion, EachKindOfChangeGivesTheWholeConversionsSamples)
{
    struct Change {
        const char* name;
        std::function<void(Score&)> apply;
    };
    // The changes add up on one Score, so their order matters: switching a tone on again needs the
    // step that switched it off, and the last picture is still converted with 2.5 s and 30 dB from
    // earlier steps.
    const Change changes[] = {
        {"the first conversion", [](Score&) {}},
        {"the same again", [](Score&) {}},
        {"one tone", [](Score& s) { s.table.Tones[3].Freq = 1234.5; }},
        {"one tone switched off", [](Score& s) { s.table.Tones[4].Enabled = 0; }},
        {"and on again", [](Score& s) { s.table.Tones[4].Enabled = 1; }},
        {"a note step: every tone another slot's note", [](Score& s) { AssignNotes(7, s.table.Tones.data(), kColorTableSize); }},
        {"the note step before", [](Score& s) { AssignNotes(6, s.table.Tones.data(), kColorTableSize); }},
        {"a longer duration: the tones step on", [](Score& s) { s.durationS = 9.0; }},
        {"a shorter duration", [](Score& s) { s.durationS = 2.5; }},
        {"the range", [](Score& s) { s.rangeDb = 30.0; }},
        {"a slot's colour", [](Score& s) { s.table.Tones[0].Color = s.table.Tones[1].Color; }},
        {"fewer colours", [](Score& s) { s.table.ColorCount = 5; }},
        {"a new picture of the same size",
         [](Score& s) {
             // A separate bitmap of equal size that differs only in its top row, where every third
             // pixel turns black (107 of 320). Size, table and settings stay as they were, so only
             // the picture tells that kept work is out of date.
             auto next = std::make_shared<TBitmap>();
             next->Assign(s.picture->Width(), s.picture->Height(), s.picture->Pixels());
             for (int x = 0; x < next->Width(); x += 3)
                 next->SetPixel(x, 0, kBlack);
             s.picture = next;
         }},
        {"a new picture of another size", [](Score& s) { PhotoScore(s, 500, 90, 13); }},
    };
    Score score;
    PhotoScore(score, 320, 220, 12);
    LiveConversion live;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply(score);
        ExpectWholeConversionsResult(live, score);
    }
}

// A stop leaves no phases made only part of the way: the next conversion is whole again.
TEST(LiveConversion, AStoppedConversionGivesNothingAndTheNextOneIsWhole)
{
    Score score;
    RandomScore(score, 400, 50, 14);
    score.durationS = 30.0;
    LiveConversion live;
    std::stop_source stop;
    // Requested before the first call, so the token is already stopped when Convert gets it. A
    // request cannot be withdrawn, which lets the same source serve the second stop too.
    stop.request_stop();
    EXPECT_FALSE(live.Convert(score.picture, WidthOf(score), HeightOf(score), score.table, score.durationS,
                              score.rangeDb, stop.get_token())
                     .has_value());
    ExpectWholeConversionsResult(live, score);
    // Now the stop meets a conversion that already holds a finished result for 30 s, where the
    // first one met an empty object.
    score.durationS = 60.0;
    EXPECT_FALSE(live.Convert(score.picture, WidthOf(score), HeightOf(score), score.table, score.durationS,
                              score.rangeDb, stop.get_token())
                     .has_value());
    ExpectWholeConversionsResult(live, score);
}

} // namespace
