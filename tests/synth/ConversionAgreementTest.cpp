/*
 * Runs the same pictures and colour tables through ConvertPictureReference and ConvertPicture and
 * compares what comes out. A Score paints a picture and fills a table, Convert runs one converter
 * on a copy of that picture and records its result, its 16-bit sound and its callbacks, and
 * ExpectSameResult compares all of that but the sample values. Each test then checks the values as
 * strictly as it can: equal 16-bit steps against the reference, equal float bits between thread
 * counts, and a small allowance for long random sounds.
 */
#include "tests/support/AgreementPictures.h"
#include "tests/support/ThreadCount.h"

#include "core/TBitmap.h"
#include "core/TCanvas.h"
#include "media/WaveSignal.h"
#include "palette/ColorTable.h"
#include "palette/census/ColorCensus.h"
#include "synth/ImageToSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr TColor kRed = MakeColor(255, 0, 0);
constexpr TColor kGreen = MakeColor(0, 255, 0);
constexpr TColor kOrange = MakeColor(255, 128, 0);

struct Slot {
    TColor color;
    double frequencyHz;
    bool enabled = true;
};

// Writes only the first slots.size() slots and the count. Slots beyond them keep what the table
// held, but are not in use.
void UseSlots(ColorTable& table, const std::vector<Slot>& slots)
{
    table.ColorCount = static_cast<int>(slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
        table.Tones[i].Color = slots[i].color;
        table.Tones[i].Freq = slots[i].frequencyHz;
        table.Tones[i].Enabled = slots[i].enabled ? 1 : 0;
    }
}

// The census with downgrade, as opening the picture takes it, and the default notes.
void CensusWithNotes(TBitmap& picture, ColorTable& table)
{
    CountColorsReference("p.bmp", picture.Canvas(), picture.Width(), picture.Height(), true, table);
    AssignNotes(6, table.Tones.data(), kColorTableSize);
}

// 32 colours in patches, each slot a random frequency up to beyond the sample rate, where the
// tones fold back.
void RandomScore(TBitmap& picture, ColorTable& table, int width, int height, std::uint32_t seed)
{
    // One engine serves the colours, the frequencies and the enabled flags, so the order of the
    // draws is part of the fixture: another draw in between changes the table that a seed gives.
    std::mt19937 random(seed);
    // 36 colours less the four erased below leave 32, one for each slot of the table.
    std::vector<TColor> colors = RandomColors(36, random);
    colors.erase(colors.begin(), colors.begin() + 4); // no black and no near-black
    PaintPatches(picture, width, height, colors, seed);
    // The standard fixes the engine's numbers but not how this distribution turns them into
    // doubles, so another standard library may give other frequencies for the same seed.
    std::uniform_real_distribution<double> frequency(0.0, 30000.0);
    table.ColorCount = kColorTableSize;
    for (int slot = 0; slot < kColorTableSize; ++slot) {
        table.Tones[slot].Color = colors[slot];
        table.Tones[slot].Freq = frequency(random);
        // Zero, and so disabled, for about one slot in eight. Its colour stays in the picture and
        // must add nothing.
        table.Tones[slot].Enabled = random() % 8 != 0;
    }
}

// What a conversion gives, with the 16-bit sound the sound object makes of its samples and the
// order of the progress ('P') and stop ('S') calls.
struct Converted {
    ConversionResult result;
    std::vector<short> sound;
    // A conversion of two columns that runs to its end gives "PSPS".
    std::string calls;
};

using Converter = ConversionResult (*)(const TCanvas&, int, int, const ColorTable&, double, double,
                                       const ConversionCallbacks&);

// Runs one converter and gathers all that the tests compare. ShouldStop counts its own calls from
// 0 and says stop at the call whose number is stopAfterColumn: 0 stops at the first question, 50
// at the fifty-first, and -1 never matches.
Converted Convert(Converter convert, const TBitmap& picture, int width, int height, const ColorTable& table,
                  double durationS, double rangeDb, int stopAfterColumn)
{
    Converted converted;
    int column = 0;
    ConversionCallbacks callbacks;
    callbacks.OnColumn = [&] { converted.calls += 'P'; };
    callbacks.ShouldStop = [&] {
        converted.calls += 'S';
        return column++ == stopAfterColumn;
    };
    // Each run gets its own copy of the pixels, so nothing it does to its canvas can reach the
    // next run over the same picture.
    TBitmap copy;
    copy.Assign(picture.Width(), picture.Height(), picture.Pixels());
    converted.result = convert(copy.Canvas(), width, height, table, durationS, rangeDb, callbacks);
    WaveSignal sound;
    const int count = static_cast<int>(converted.result.Samples.size());
    // A refused or empty conversion has no samples. The 16-bit sound then stays empty too, and
    // FillFromFloats is not called.
    if (sound.SetLength(count) && count > 0) {
        sound.FillFromFloats(converted.result.Samples.data(), 44100, 1);
        converted.sound.assign(sound.Samples(), sound.Samples() + count);
    }
    return converted;
}

// The fixtures fill this by position, and those that name only a picture take the defaults. A new
// field belongs at the end, or the numbers in the list below move to other fields.
struct Score {
    const char* name;
    std::function<void(TBitmap&, ColorTable&)> setUp;
    double durationS = 5.0;
    double rangeDb = 60.0;
    int stopAfterColumn = -1;
    // The width and height the conversion is given, when they are not the picture's.
    std::function<std::pair<int, int>(const TBitmap&)> region = {};
};

// Built at the first call and shared by the tests. The set-up functions capture nothing and use
// fixed seeds, so calling one again on a fresh picture and table gives the same fixture.
const std::vector<Score>& Scores()
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    static const std::vector<Score> scores = {
        {"two columns: one ramp over five seconds",
         [](TBitmap& p, ColorTable& t) {
             p.SetSize(2, 1, kRed);
             UseSlots(t, {{kRed, 440.0}});
         }},
        {"a photo downgraded to its colours, five seconds",
         [](TBitmap& p, ColorTable& t) {
             PaintPhotoLike(p, 320, 220, 3, 1);
             CensusWithNotes(p, t);
         }},
        {"a photo downgraded to its colours, twelve seconds",
         [](TBitmap& p, ColorTable& t) {
             PaintPhotoLike(p, 1200, 800, 6, 2);
             CensusWithNotes(p, t);
         },
         12.0},
        {"32 colours in patches", [](TBitmap& p, ColorTable& t) { RandomScore(p, t, 320, 220, 3); }},
        {"32 colours in bands: few of them sound in a column",
         [](TBitmap& p, ColorTable& t) {
             // Called for its table. The patches it paints are covered completely by the bands
             // below.
             RandomScore(p, t, 320, 220, 22);
             // Bands nine columns wide, with the lower half 13 slots further on. Column 20 lies in
             // band 2, so it shows slot 2 above row 110 and slot 15 from there down: at most two
             // tones sound in a column.
             for (int y = 0; y < p.Height(); ++y)
                 for (int x = 0; x < p.Width(); ++x)
                     p.SetPixel(x, y, t.Tones[(x / 9 + (y < 110 ? 0 : 13)) % kColorTableSize].Color);
         }},
        {"nine tones, shared unevenly between the threads",
         [](TBitmap& p, ColorTable& t) {
             RandomScore(p, t, 320, 220, 23);
             // The picture keeps its 32 colours, but only slots 0 to 8 are in use now, so the
             // pixels of the other 23 colours add nothing.
             t.ColorCount = 9;
         }},
        {"32 colours in patches, the range 0",
         [](TBitmap& p, ColorTable& t) { RandomScore(p, t, 320, 220, 4); }, 5.0, 0.0},
        {"32 colours in patches, louder at the bottom",
         [](TBitmap& p, ColorTable& t) { RandomScore(p, t, 320, 220, 5); }, 5.0, -20.0},
        {"32 colours in patches, 120 dB", [](TBitmap& p, ColorTable& t) { RandomScore(p, t, 320, 220, 6); }, 5.0,
         120.0},
        {"a tall picture: thousands of gains in a column",
         [](TBitmap& p, ColorTable& t) { RandomScore(p, t, 5, 4000, 7); }, 1.0},
        {"a picture as wide as a band and one column more",
         [](TBitmap& p, ColorTable& t) { RandomScore(p, t, 257, 10, 8); }},
        {"two samples per column", [](TBitmap& p, ColorTable& t) { RandomScore(p, t, 601, 30, 9); },
         1200.0 / 44100.0},
        {"three samples per column", [](TBitmap& p, ColorTable& t) { RandomScore(p, t, 301, 30, 10); },
         900.0 / 44100.0},
        {"thirty-three colours without downgrade: only 32 sound",
         [](TBitmap& p, ColorTable& t) {
             p.SetSize(40, 33);
             // Red runs from 1 to 33, so there are 33 colours, none of them black. The picture is
             // 33 rows high, so x + y takes each remainder once in a column, and every column
             // holds all 33 colours, one more than the table has slots for.
             for (int y = 0; y < 33; ++y)
                 for (int x = 0; x < 40; ++x)
                     p.SetPixel(x, y, MakeColor(1 + (x + y) % 33, 50, 0));
             CountColorsReference("p.bmp", p.Canvas(), p.Width(), p.Height(), false, t);
             AssignNotes(5, t.Tones.data(), kColorTableSize);
         }},
        {"disabled colours, colours without a slot and black",
         [](TBitmap& p, ColorTable& t) {
             p.SetSize(50, 20, kRed);
             // Changes one pixel in each column, on a diagonal that starts again after 20 rows,
             // and leaves the rest red. Column 21 gets row 1 in green, whose slot is disabled,
             // column 22 row 2 in orange, which has no slot, and column 23 row 3 in black, which
             // must stay silent although slot 2 holds it.
             for (int x = 0; x < 50; ++x)
                 p.SetPixel(x, x % 20, x % 3 == 0 ? kGreen : x % 3 == 1 ? kOrange : kBlack);
             UseSlots(t, {{kRed, 440.0}, {kGreen, 660.0, false}, {kBlack, 330.0}});
         }},
        {"two slots of one colour: the lower one, disabled, keeps it",
         [](TBitmap& p, ColorTable& t) {
             p.SetSize(30, 4, kRed);
             UseSlots(t, {{kGreen, 550.0}, {kRed, 440.0, false}, {kRed, 880.0}});
         }},
        {"no colour in the table",
         [](TBitmap& p, ColorTable& t) {
             p.SetSize(30, 4, kRed);
             t.ColorCount = 0;
         }},
        {"every colour disabled",
         [](TBitmap& p, ColorTable& t) {
             p.SetSize(30, 4, kRed);
             UseSlots(t, {{kRed, 440.0, false}});
         }},
        {"tones at 0 Hz, half and the whole sample rate",
         [](TBitmap& p, ColorTable& t) {
             PaintPatches(p, 40, 10, {kRed, kGreen, kOrange, kBlack}, 11);
             UseSlots(t, {{kRed, 0.0}, {kGreen, 22050.0}, {kOrange, 44100.0}});
         }},
        {"a stop after the first column", [](TBitmap& p, ColorTable& t) { RandomScore(p, t, 100, 20, 12); }, 1.0,
         60.0, 0},
        {"a stop halfway", [](TBitmap& p, ColorTable& t) { RandomScore(p, t, 100, 20, 13); }, 1.0, 60.0, 50},
        {"a stop after the last column", [](TBitmap& p, ColorTable& t) { RandomScore(p, t, 100, 20, 14); }, 1.0,
         60.0, 99},
        {"a width and height beyond the bitmap", [](TBitmap& p, ColorTable& t) { RandomScore(p, t, 300, 20, 15); },
         5.0, 60.0, -1, [](const TBitmap&) { return std::pair{400, 30}; }},
        {"too short for one sample per column", [](TBitmap& p, ColorTable& t) { RandomScore(p, t, 320, 2, 16); },
         0.001},
        {"refused: one column", [](TBitmap& p, ColorTable& t) { RandomScore(p, t, 1, 10, 17); }},
        {"refused: one sample per column", [](TBitmap& p, ColorTable& t) { RandomScore(p, t, 30000, 1, 18); }, 1.0},
        {"refused: a negative duration", [](TBitmap& p, ColorTable& t) { RandomScore(p, t, 20, 2, 19); }, -1.0},
        {"refused: no number as range", [](TBitmap& p, ColorTable& t) { RandomScore(p, t, 20, 2, 20); }, 5.0, kNaN},
        {"refused: too loud to hold", [](TBitmap& p, ColorTable& t) { RandomScore(p, t, 2, 220, 21); }, 0.01,
         -1000.0},
    };
    return scores;
}

// Compares everything but the sample values. These checks do not end the test when they fail, so a
// caller must assert equal sizes itself before it walks through two sounds by one index.
void ExpectSameResult(const Converted& fast, const Converted& reference)
{
    EXPECT_EQ(fast.result.Ok(), reference.result.Ok());
    EXPECT_EQ(fast.result.Error, reference.result.Error);
    EXPECT_EQ(fast.result.SamplesPerColumn, reference.result.SamplesPerColumn);
    EXPECT_EQ(fast.result.Stopped, reference.result.Stopped);
    EXPECT_EQ(fast.result.Samples.size(), reference.result.Samples.size());
    EXPECT_EQ(fast.calls, reference.calls);
}

TEST(ConversionAgreement, EveryFixtureGivesTheReferenceResultAndSixteenBitSound)
{
    for (const Score& score : Scores()) {
        SCOPED_TRACE(score.name);
        TBitmap picture;
        ColorTable table;
        score.setUp(picture, table);
        // A region changes only the numbers given to the converter, not the bitmap: in the fixture
        // that has one, 400 x 30 is asked of a picture of 300 x 20.
        const auto [width, height] = score.region ? score.region(picture) : std::pair{picture.Width(), picture.Height()};
        const Converted reference = Convert(ConvertPictureReference, picture, width, height, table, score.durationS,
                                            score.rangeDb, score.stopAfterColumn);
        const Converted fast =
            Convert(ConvertPicture, picture, width, height, table, score.durationS, score.rangeDb, score.stopAfterColumn);
        ExpectSameResult(fast, reference);
        // The reference is matched in 16-bit steps. The float samples may differ in their last
        // bits, so their values are not compared here.
        ASSERT_EQ(fast.sound.size(), reference.sound.size());
        for (std::size_t i = 0; i < fast.sound.size(); ++i)
            ASSERT_EQ(fast.sound[i], reference.sound[i]) << "sample " << i << " of " << fast.sound.size();
    }
}

// The threads share out tones, columns and samples, never the order of an addition: every
// sample and every 16-bit step is the same on one thread, two and all of them.
TEST(ConversionAgreement, OneTwoAndAllThreadsGiveTheSameSamples)
{
    // A copy, because the minute-long score added below is for this test alone.
    std::vector<Score> scores = Scores();
    scores.push_back({"a minute of 32 colours: long spans by the thousand, scaled on many threads",
                      [](TBitmap& p, ColorTable& t) { RandomScore(p, t, 2500, 300, 31); }, 60.0});
    for (const Score& score : scores) {
        SCOPED_TRACE(score.name);
        TBitmap picture;
        ColorTable table;
        score.setUp(picture, table);
        const auto [width, height] = score.region ? score.region(picture) : std::pair{picture.Width(), picture.Height()};
        std::vector<Converted> converted;
        for (const int threads : ThreadCount::kCounts) {
            // Needs a name: an unnamed object would end with its own statement and take the
            // setting away before Convert runs. As it is, it ends with the loop's body, before the
            // next count is set.
            const ThreadCount count(threads);
            converted.push_back(Convert(ConvertPicture, picture, width, height, table, score.durationS, score.rangeDb,
                                        score.stopAfterColumn));
        }
        // converted[0] is the run on one thread, since kCounts begins with it, and the runs on two
        // and on all threads are held against it.
        for (std::size_t i = 1; i < converted.size(); ++i) {
            SCOPED_TRACE(i == 1 ? "two threads" : "all threads");
            ExpectSameResult(converted[i], converted[0]);
            const std::vector<float>& samples = converted[i].result.Samples;
            const std::vector<float>& single = converted[0].result.Samples;
            ASSERT_EQ(samples.size(), single.size());
            // Compares bits, so even 0.0 against -0.0 fails. Empty sounds are let through first,
            // because data() of an empty vector may be null and memcmp must not get a null
            // pointer, even for a length of 0.
            EXPECT_TRUE(samples.empty() || std::memcmp(samples.data(), single.data(), samples.size() * sizeof(float)) == 0);
            EXPECT_EQ(converted[i].sound, converted[0].sound);
        }
    }
}

// A minute of sound from random pictures and tones: the tones' last bits drift apart over
// millions of steps, so a rare sample may round to the neighbouring step, but no more.
TEST(ConversionAgreement, LongRandomScoresDifferByAtMostOneStepInOneSamplePerMillion)
{
    std::mt19937 random(77);
    for (int round = 0; round < 3; ++round) {
        // Widths from 2 to 3001, as a single column would be refused. The widest still gets
        // 2646000 / 3000 = 882 samples a column from the minute, well above the two it needs.
        const int width = 2 + static_cast<int>(random() % 3000);
        const int height = 1 + static_cast<int>(random() % 500);
        const double rangeDb = static_cast<double>(random() % 121);
        // Shown in the trace with the sizes, so that RandomScore can rebuild the picture and table
        // of a round that fails.
        const std::uint32_t seed = random();
        SCOPED_TRACE(testing::Message() << width << " x " << height << ", " << rangeDb << " dB, seed " << seed);
        TBitmap picture;
        ColorTable table;
        RandomScore(picture, table, width, height, seed);
        const Converted reference = Convert(ConvertPictureReference, picture, width, height, table, 60.0, rangeDb, -1);
        const Converted fast = Convert(ConvertPicture, picture, width, height, table, 60.0, rangeDb, -1);
        ExpectSameResult(fast, reference);
        ASSERT_EQ(fast.sound.size(), reference.sound.size());
        std::size_t differing = 0;
        int largest = 0;
        for (std::size_t i = 0; i < fast.sound.size(); ++i) {
            // Both shorts become int before the subtraction, so even the largest possible
            // distance, 65535, does not overflow.
            const int difference = std::abs(fast.sound[i] - reference.sound[i]);
            differing += difference != 0;
            largest = std::max(largest, difference);
        }
        EXPECT_LE(largest, 1);
        // A whole-number division: a minute of 2646000 samples allows two that differ, and a sound
        // of less than a million samples would allow none.
        EXPECT_LE(differing, fast.sound.size() / 1000000);
    }
}

} // namespace
