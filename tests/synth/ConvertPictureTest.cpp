/*
 * Tests ConvertPicture and the RowGain, PhaseStep and PlanConversion beneath it against numbers
 * worked out by hand. The fixture holds a picture and a table, which a test fills with SetSize,
 * Paint and UseSlots before Convert hands both over. Expected samples come from ToneValues, which
 * runs the same oscillator, multiplied by the expected gains, so many of them can be compared
 * exactly. Further tests cover the progress and stop calls, the full text of each refusal, and
 * whether a second run gives the same bits.
 */
#include "synth/ImageToSound.h"

#include "core/NumberText.h"
#include "core/TBitmap.h"
#include "core/TCanvas.h"
#include "palette/ColorTable.h"
#include "synth/ConversionPlan.h"
#include "synth/TAmplitudeRamp.h"
#include "synth/TToneOscillator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr TColor kRed = MakeColor(255, 0, 0);
constexpr TColor kGreen = MakeColor(0, 255, 0);
constexpr TColor kBlueTone = MakeColor(0, 0, 255);
constexpr TColor kOrange = MakeColor(255, 128, 0);
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The results of a tone as the conversion runs it: amplitude 1, phase 0, one step per sample.
std::vector<double> ToneValues(double frequencyHz, int count)
{
    TToneOscillator oscillator;
    oscillator.Init(1.0, PhaseStep(frequencyHz), 0.0);
    std::vector<double> values;
    // Next takes no index, so the tone is run from its first sample, and value k belongs to sample
    // k of the whole sound, across column edges.
    for (int k = 0; k < count; ++k)
        values.push_back(oscillator.Next());
    return values;
}

class ConvertPictureTest : public testing::Test {
protected:
    // Sets colour, frequency and the enabled flag of each slot listed, so calling it again undoes
    // what a case did to those slots. Slots beyond the list keep their contents but are not in
    // use.
    void UseSlots(const std::vector<std::pair<TColor, double>>& slots)
    {
        m_Table.ColorCount = static_cast<int>(slots.size());
        for (std::size_t i = 0; i < slots.size(); ++i) {
            m_Table.Tones[i].Color = slots[i].first;
            m_Table.Tones[i].Freq = slots[i].second;
            m_Table.Tones[i].Enabled = 1;
        }
    }

    // Changes the given rows only. The rest of the column keeps its colour, which is black after
    // SetSize without one.
    void Paint(int x, TColor color, const std::vector<int>& rows)
    {
        for (int y : rows)
            m_Picture.SetPixel(x, y, color);
    }

    void PaintColumn(int x, TColor color)
    {
        for (int y = 0; y < m_Picture.Height(); ++y)
            m_Picture.SetPixel(x, y, color);
    }

    // Passes the bitmap's own size. A test that needs a size no bitmap can have must call
    // ConvertPicture itself.
    ConversionResult Convert(double durationS, double rangeDb = 60.0, const ConversionCallbacks& callbacks = {})
    {
        return ConvertPicture(m_Picture.Canvas(), m_Picture.Width(), m_Picture.Height(), m_Table, durationS, rangeDb,
                              callbacks);
    }

    TBitmap m_Picture;
    ColorTable m_Table;
};

// The first column only sets the gains the sound starts from, so the samples are shared among
// width - 1 steps and the remainder is dropped. 320 pixels and 5 s: 220500 / 319 gives 691 a
// column, and 691 x 319 = 220429 in all.
TEST_F(ConvertPictureTest, GivesEveryColumnButTheFirstTheSameWholeNumberOfSamples)
{
    struct Case {
        const char* name;
        int width;
        double durationS;
        int samplesPerColumn;
        int total;
    };
    // The count is cut, not rounded. On paper 5.1 s make 224910 samples, but the double nearest to
    // 5.1 lies just below it, so 224909 are expected. A duration too short for one sample per
    // column gives an empty sound without an error.
    const Case cases[] = {
        {"2 pixels, 5 s: one ramp", 2, 5.0, 220500, 220500},
        {"320 pixels, 5 s: the remainder is dropped", 320, 5.0, 691, 220429},
        {"3 pixels, 1 s", 3, 1.0, 22050, 44100},
        {"5.1 typed", 2, ReadTypedSetting("5.1", '.'), 224909, 224909},
        // In double precision the product would round up to 5 samples.
        {"just under 5 samples", 2, std::nextafter(5.0 / 44100.0, 0.0), 4, 4},
        {"fewer samples than columns", 320, 0.001, 0, 0},
        {"no duration", 320, 0.0, 0, 0},
        {"negative zero", 2, -0.0, 0, 0},
    };
    UseSlots({{kRed, 440.0}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Picture.SetSize(c.width, 1, kRed);
        const ConversionResult result = Convert(c.durationS);
        ASSERT_FALSE(result.Error) << *result.Error;
        EXPECT_EQ(result.SamplesPerColumn, c.samplesPerColumn);
        EXPECT_EQ(result.Samples.size(), static_cast<std::size_t>(c.total));
        EXPECT_FALSE(result.Stopped);
    }
}

TEST(RowGain, FallsByTheRangeOnAPowerScaleOverTheHeight)
{
    struct Case {
        int row;
        int height;
        double rangeDb;
        double expected;
        // A tolerance of 0 asks for the exact double. Row 219 alone has an expected value rounded
        // to five digits, and 5e-11 is half a unit of its last digit.
        double tolerance;
    };
    // The gain is 10 to the power of -rangeDb x row / height / 10. Row 110 of 220 at 60 dB gives
    // 10^-3, and row 1 of 2 at -20 dB gives 10^1, so a negative range makes lower rows louder.
    const Case cases[] = {
        {0, 220, 60.0, 1.0, 0.0},
        {110, 220, 60.0, 0.001, 0.0},
        {219, 220, 60.0, 1.0648e-6, 5e-11},
        // The divisor is the height, not the height less one.
        {1, 2, 60.0, 0.001, 0.0},
        {219, 220, 0.0, 1.0, 0.0},
        {1, 2, -20.0, 10.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " of " << c.height << ", " << c.rangeDb << " dB");
        EXPECT_NEAR(RowGain(c.row, c.height, c.rangeDb), c.expected, c.tolerance);
    }
}

// With the range equal to the height, t is -row; the exponent must be the double nearest to
// -row / 10, which a product with the double 0.1 misses for these rows.
TEST(RowGain, TakesTheNearestDoubleToATenthOfTAsExponent)
{
    // For row 7 the division gives the double nearest to 0.7, while 7 x 0.1 gives
    // 0.7000000000000001.
    for (int row : {6, 7, 23, 41, 58}) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        EXPECT_EQ(RowGain(row, 50, 50.0), std::pow(10.0, -row / 10.0));
    }
}

TEST(PhaseStep, IsTheNearestDoubleToTheFrequencyTimesTwoPiOverTheSampleRate)
{
    struct Case {
        double frequencyHz;
        // Written in hexadecimal to give every bit, as the comparison is exact. 22050 Hz is half
        // the sample rate, so its step is pi. 8000 Hz is 8 x 1000 Hz, so the two differ in the
        // exponent alone, by 3.
        double expected;
    };
    // Worked out exactly with 2 pi taken as the double 6.283185307179586.
    const Case cases[] = {
        {440.0, 0x1.00c6938f15e29p-4},
        {1000.0, 0x1.23ca61dcc76a3p-3},
        {8000.0, 0x1.23ca61dcc76a3p+0},
        {22050.0, 0x1.921fb54442d18p+1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frequencyHz << " Hz");
        EXPECT_EQ(PhaseStep(c.frequencyHz), c.expected);
    }
}

// 0.01 s is 441 samples, so the two steps between three columns get 220 each and one sample is
// dropped. The checks look at both ends of each block, where the gain is known exactly, and then
// hold all samples under a limit.
TEST_F(ConvertPictureTest, GlidesEachToneFromOneColumnsGainsToTheNext)
{
    struct Case {
        const char* name;
        double rangeDb;
        double column1; // the sum of the gains of rows 0, 110 and 219
        double column2; // the gain of row 110
    };
    const Case cases[] = {
        {"60 dB", 60.0, 1.0 + 0.001 + RowGain(219, 220, 60.0), 0.001},
        {"0 dB: every pixel adds 1", 0.0, 3.0, 1.0},
    };
    m_Picture.SetSize(3, 220);
    Paint(1, kRed, {0, 110, 219});
    Paint(2, kRed, {110});
    UseSlots({{kRed, 440.0}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ConversionResult result = Convert(0.01, c.rangeDb);
        ASSERT_FALSE(result.Error) << *result.Error;
        const int n = result.SamplesPerColumn;
        ASSERT_EQ(n, 220);
        const std::vector<double> tone = ToneValues(440.0, 2 * n);
        // Column 0 is black: the first block rises from silence to column 1 at its last sample,
        // the second starts there and ends at column 2.
        EXPECT_EQ(result.Samples[0], 0.0f);
        // A block reaches its target at index n - 1, not n, so the next block begins with the same
        // gain instead of one step further on.
        EXPECT_EQ(result.Samples[n - 1], static_cast<float>(tone[n - 1] * c.column1));
        EXPECT_EQ(result.Samples[n], static_cast<float>(tone[n] * c.column1));
        EXPECT_EQ(result.Samples[2 * n - 1], static_cast<float>(tone[2 * n - 1] * c.column2));
        // Column 1 is the loudest in both cases, so no sample may exceed the tone at that gain.
        // The factor leaves room for rounding to float.
        for (int k = 0; k < 2 * n; ++k)
            ASSERT_LE(std::fabs(result.Samples[k]), std::fabs(tone[k]) * c.column1 * (1 + 1e-6)) << "sample " << k;
    }
}

TEST_F(ConvertPictureTest, AToneGlidesToSilenceWhereItsColourDoesNotSound)
{
    struct Case {
        const char* name;
        TColor lastColumn;
    };
    const Case cases[] = {
        {"black", kBlack},
        {"a colour without a slot", kOrange},
        {"a disabled colour", kGreen},
        {"the colour of a slot that is not in use", kBlueTone},
    };
    // Slot 2 is left black, as a slot the census did not fill: black pixels still add nothing.
    UseSlots({{kRed, 440.0}, {kGreen, 660.0}, {kBlack, 330.0}});
    // Must follow UseSlots, which enables each slot it lists.
    m_Table.Tones[1].Enabled = 0;
    // Slot 3 lies beyond the count of 3 set above. It has a colour, a frequency and perhaps an
    // enabled flag, but blue pixels must still be silent.
    m_Table.Tones[3].Color = kBlueTone;
    m_Table.Tones[3].Freq = 550.0;
    // The gain of a column that is red in all four rows, added from row 0 down. The steady samples
    // are compared exactly, and another order of addition could change the last bit.
    const double amplitude = 1.0 + RowGain(1, 4, 60.0) + RowGain(2, 4, 60.0) + RowGain(3, 4, 60.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Picture.SetSize(3, 4);
        PaintColumn(0, kRed);
        PaintColumn(1, kRed);
        PaintColumn(2, c.lastColumn);
        const ConversionResult result = Convert(0.01);
        ASSERT_FALSE(result.Error) << *result.Error;
        const int n = result.SamplesPerColumn;
        const std::vector<double> tone = ToneValues(440.0, 2 * n);
        TAmplitudeRamp ramp;
        // A block of n samples has n - 1 steps between its first and its last, so At(0) is the
        // gain it starts from and At(n - 1) the one it ends on.
        ramp.Init(n - 1);
        for (int k = 0; k < n; ++k)
            ASSERT_EQ(result.Samples[k], static_cast<float>(tone[k] * amplitude)) << "steady sample " << k;
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(result.Samples[n + i], tone[n + i] * static_cast<double>(ramp.At(i, 0.0, amplitude)), 1e-6)
                << "gliding sample " << i;
        EXPECT_EQ(result.Samples[2 * n - 1], 0.0f);
    }
}

TEST_F(ConvertPictureTest, APictureWithoutASoundingColourGivesSilenceOfTheFullLength)
{
    struct Case {
        const char* name;
        std::function<void(ColorTable&)> setUp;
    };
    const Case cases[] = {
        {"all colours disabled", [](ColorTable& table) { table.Tones[0].Enabled = table.Tones[1].Enabled = 0; }},
        {"no colour in the table", [](ColorTable& table) { table.ColorCount = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Picture.SetSize(4, 3, kRed);
        Paint(2, kGreen, {0, 1});
        UseSlots({{kRed, 440.0}, {kGreen, 660.0}});
        // Runs after UseSlots, which has just undone the previous case: without that the slots
        // would still be disabled when the second case comes to empty the table.
        c.setUp(m_Table);
        const ConversionResult result = Convert(0.1);
        ASSERT_FALSE(result.Error) << *result.Error;
        // 0.1 s is 4410 samples, 1470 for each of the three steps between four columns, so nothing
        // is dropped.
        ASSERT_EQ(result.Samples.size(), 4410u);
        for (std::size_t k = 0; k < result.Samples.size(); ++k)
            ASSERT_EQ(result.Samples[k], 0.0f) << "sample " << k;
    }
}

// A colour belongs to the lowest slot that holds it, whether or not that slot is enabled. The
// first half compares with a table of one slot, the second expects silence.
TEST_F(ConvertPictureTest, OfTwoSlotsWithTheSameColourTheLowerOneSounds)
{
    m_Picture.SetSize(3, 2, kRed);
    UseSlots({{kRed, 440.0}});
    const ConversionResult alone = Convert(0.01);

    UseSlots({{kRed, 440.0}, {kRed, 880.0}});
    m_Table.Tones[1].Enabled = 0;
    const ConversionResult upperDisabled = Convert(0.01);
    EXPECT_EQ(upperDisabled.Samples, alone.Samples);

    // Now the lower slot is off and the upper one on. Red still belongs to slot 0, so slot 1 must
    // not take over.
    m_Table.Tones[0].Enabled = 0;
    m_Table.Tones[1].Enabled = 1;
    const ConversionResult lowerDisabled = Convert(0.01);
    ASSERT_EQ(lowerDisabled.Samples.size(), alone.Samples.size());
    for (float sample : lowerDisabled.Samples)
        ASSERT_EQ(sample, 0.0f);
}

TEST_F(ConvertPictureTest, AsksForProgressBeforeAndForAStopAfterEveryColumn)
{
    m_Picture.SetSize(4, 2, kRed);
    UseSlots({{kRed, 440.0}});
    std::string calls;
    // The callbacks are given by position: the progress call first, then the question whether to
    // stop.
    const ConversionResult result = Convert(0.03, 60.0,
                                            {[&] { calls += 'P'; },
                                             [&] {
                                                 calls += 'S';
                                                 return false;
                                             }});
    ASSERT_FALSE(result.Error) << *result.Error;
    EXPECT_EQ(calls, "PSPSPSPS");
    EXPECT_FALSE(result.Stopped);
}

// A stop after column c leaves the c steps that lead up to it. The rest of the sound keeps its
// place but is silent, so the length never tells whether a conversion was stopped.
TEST_F(ConvertPictureTest, AStopKeepsTheFullLengthWithSilenceWhereItDidNotGet)
{
    m_Picture.SetSize(5, 3, kRed);
    Paint(2, kGreen, {1});
    Paint(3, kBlack, {0, 2});
    UseSlots({{kRed, 440.0}, {kGreen, 523.25}});
    const ConversionResult full = Convert(0.04);
    ASSERT_FALSE(full.Error) << *full.Error;
    const int n = full.SamplesPerColumn;

    // Takes in both ends: after column 0 no step is finished, and after column 4, the last one,
    // the sound is complete.
    for (int lastColumn : {0, 1, 3, 4}) {
        SCOPED_TRACE(testing::Message() << "stop after column " << lastColumn);
        int columns = 0;
        int questions = 0;
        const ConversionResult stopped =
            Convert(0.04, 60.0, {[&] { ++columns; }, [&] { return questions++ == lastColumn; }});
        ASSERT_FALSE(stopped.Error) << *stopped.Error;
        EXPECT_EQ(columns, lastColumn + 1);
        // A stop asked for after the last column cuts nothing off, so the result does not count as
        // stopped.
        EXPECT_EQ(stopped.Stopped, lastColumn < 4);
        ASSERT_EQ(stopped.Samples.size(), full.Samples.size());
        // 0.04 s is 1764 samples, 441 for each of four steps. A stop after column 3 keeps 1323
        // samples equal to the full conversion's, followed by 441 zeros.
        const std::size_t reached = static_cast<std::size_t>(lastColumn) * n;
        for (std::size_t k = 0; k < stopped.Samples.size(); ++k)
            ASSERT_EQ(stopped.Samples[k], k < reached ? full.Samples[k] : 0.0f) << "sample " << k;
    }
}

// Each case spoils one thing and expects the whole message, so a changed wording must be changed
// here as well.
TEST_F(ConvertPictureTest, RefusesWhatItCannotConvertAndSaysWhatToChange)
{
    struct Case {
        const char* name;
        int width;
        int height;
        double durationS;
        double rangeDb;
        std::function<void(ColorTable&)> setUp;
        std::string error;
        // False for the one refusal that shows only once gains are added up: at -1000 dB the
        // lowest of 220 rows has a gain of about 10^99, far more than a float holds.
        bool refusedBeforeReading = true;
    };
    const auto unchanged = [](ColorTable&) {};
    // One sample per column is refused, although none at all is accepted as an empty sound. 30000
    // pixels and 1 s give 44100 / 29999, cut to 1; 3 pixels and 3 samples give 3 / 2, also cut to
    // 1.
    const Case cases[] = {
        {"an empty picture", 0, 0, 5.0, 60.0, unchanged,
         "The picture is empty: open a picture at least 2 pixels wide."},
        {"one column", 1, 10, 5.0, 60.0, unchanged,
         "The picture is 1 pixel wide: open a picture at least 2 pixels wide."},
        {"a negative height", 2, -1, 5.0, 60.0, unchanged,
         "The picture has the impossible size of 2 x -1 pixels: open another picture."},
        {"a negative duration", 320, 10, -1.0, 60.0, unchanged,
         "The duration is negative: type a duration of 0 s or more."},
        {"a duration of a few negative samples", 2, 10, -0.0001, 60.0, unchanged,
         "The duration is negative: type a duration of 0 s or more."},
        {"no number as duration", 320, 10, kNaN, 60.0, unchanged,
         "The duration is not a number: type a duration in seconds, such as 5."},
        {"too long a duration", 320, 10, 50000.0, 60.0, unchanged,
         "The duration is too long: a sound holds at most 2147483647 samples, so the longest duration is 48695.77 s."},
        {"an endless duration", 2, 10, kInfinity, 60.0, unchanged,
         "The duration is too long: a sound holds at most 2147483647 samples, so the longest duration is 48695.77 s."},
        {"one sample per column", 30000, 1, 1.0, 60.0, unchanged,
         "The picture is 30000 pixels wide: a duration of at least 1.37 s is needed (2 samples per column)."},
        {"one sample per column, few columns", 3, 1, 3 / 44100.0, 60.0, unchanged,
         "The picture is 3 pixels wide: a duration of at least 0.01 s is needed (2 samples per column)."},
        {"no number as range", 320, 10, 5.0, kNaN, unchanged,
         "The range is not a number: type a range in decibels, such as 60."},
        {"an endless range", 320, 10, 5.0, kInfinity, unchanged,
         "The range is infinite: type a range in decibels, such as 60."},
        {"an endless negative range", 320, 10, 5.0, -kInfinity, unchanged,
         "The range is infinite: type a range in decibels, such as 60."},
        {"a range too far below 0 dB", 2, 220, 0.01, -1000.0, unchanged,
         "The range makes the sound too loud to hold: type a range nearer to 0 dB.", false},
        {"a tone without a frequency", 320, 10, 5.0, 60.0, [](ColorTable& table) { table.Tones[1].Freq = kInfinity; },
         "The tone of slot 1 has no finite frequency: give it a frequency in Hz."},
        {"a disabled tone without a frequency", 320, 10, 5.0, 60.0,
         [](ColorTable& table) {
             // Being disabled does not excuse a slot in use: its frequency must be finite even
             // though it would not sound.
             table.Tones[1].Freq = kNaN;
             table.Tones[1].Enabled = 0;
         },
         "The tone of slot 1 has no finite frequency: give it a frequency in Hz."},
        {"more colours than slots", 320, 10, 5.0, 60.0, [](ColorTable& table) { table.ColorCount = 33; },
         "The colour table cannot hold 33 colours: it has 32 slots."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A bitmap cannot have a negative size, so it is made with 0 instead, while the converter
        // below still gets the case's own numbers.
        m_Picture.SetSize(std::max(c.width, 0), std::max(c.height, 0), kRed);
        UseSlots({{kRed, 440.0}, {kGreen, 660.0}});
        c.setUp(m_Table);
        int calls = 0;
        const ConversionResult result =
            ConvertPicture(m_Picture.Canvas(), c.width, c.height, m_Table, c.durationS, c.rangeDb,
                           {[&] { ++calls; }, [&] { return false; }});
        EXPECT_TRUE(result.Error);
        // Error is optional, and comparing it with a string is false when it is empty, so this
        // needs no check before it.
        EXPECT_EQ(result.Error, c.error);
        EXPECT_TRUE(result.Samples.empty());
        if (c.refusedBeforeReading) {
            EXPECT_EQ(calls, 0) << "a refusal before the conversion reads no column";
        }
    }
}

TEST(PlanConversion, TheDurationsItAdvisesWork)
{
    ColorTable table;
    struct Case {
        int width;
        const char* typed;
        bool ok;
    };
    // The advised durations are rounded to hundredths, and these cases try both sides. 30000
    // pixels need 2 x 29999 = 59998 samples: 1.37 s give 60417, 1.36 s only 59976. At the top,
    // 2147483647 / 44100 is 48695.774..., so 48695.77 s fit and 48695.78 s do not.
    const Case cases[] = {
        {30000, "1.37", true},
        {30000, "1.36", false},
        {3, "0.01", true},
        {2, "48695.77", true},
        {2, "48695.78", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " pixels wide, " << c.typed << " s");
        const ConversionPlan plan = PlanConversion(c.width, 1, table, ReadTypedSetting(c.typed, '.'), 60.0);
        EXPECT_EQ(plan.Ok(), c.ok) << plan.Error.value_or("");
        if (plan.Ok()) {
            EXPECT_GE(plan.SamplesPerColumn, 2);
        }
    }
}

// The longest duration that can be typed gives 2147483436 samples: 2 for each of 1073741718 columns.
TEST(PlanConversion, APictureTooWideForAnySoundIsToldSo)
{
    // Only the plan is made, so no bitmap of this width is needed. 30000 s are 1323000000 samples,
    // just 1 for each step.
    const ConversionPlan plan = PlanConversion(1073741720, 1, ColorTable{}, 30000.0, 60.0);
    EXPECT_TRUE(plan.Error);
    EXPECT_EQ(plan.Error, "The picture is 1073741720 pixels wide: no sound is long enough for 2 samples per column, "
                          "open a picture at most 1073741719 pixels wide.");
    const ConversionPlan widest = PlanConversion(1073741719, 1, ColorTable{}, ReadTypedSetting("48695.77", '.'), 60.0);
    EXPECT_FALSE(widest.Error) << *widest.Error;
    EXPECT_EQ(widest.SamplesPerColumn, 2);
}

TEST_F(ConvertPictureTest, TheSamePictureAndSettingsGiveTheSameSamplesBitForBit)
{
    const TColor colors[] = {kBlack, kRed, kGreen, kBlueTone, kOrange};
    m_Picture.SetSize(40, 30);
    // A small generator with a fixed start, so the picture is the same in every run. Unsigned
    // arithmetic wraps round by definition, and the shift takes higher bits because the lowest
    // ones of such a generator repeat after few steps.
    unsigned state = 12345;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            state = state * 1103515245u + 12345u;
            m_Picture.SetPixel(x, y, colors[(state >> 16) % 5]);
        }
    }
    // Orange gets no slot and black never sounds, so the tones also have gaps and gains that
    // change from column to column.
    UseSlots({{kRed, 440.0}, {kGreen, 554.37}, {kBlueTone, 659.26}});
    const ConversionResult first = Convert(0.5);
    const ConversionResult second = Convert(0.5);
    ASSERT_FALSE(first.Error) << *first.Error;
    ASSERT_EQ(first.Samples.size(), second.Samples.size());
    EXPECT_EQ(std::memcmp(first.Samples.data(), second.Samples.data(), first.Samples.size() * sizeof(float)), 0);
    // Two silent sounds would be equal as well, so one sample in the middle must show that
    // something sounded.
    EXPECT_NE(first.Samples[first.Samples.size() / 2], 0.0f);
}

} // namespace
