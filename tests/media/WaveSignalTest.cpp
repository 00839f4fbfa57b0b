/*
 * Checks how a WaveSignal turns float data into 16-bit samples, and how it manages its length,
 * format and hint. The order of calls matters: SetLength allocates silent samples, then
 * FillFromFloats reads that many floats, scales them so the largest magnitude becomes 32767, and
 * sets the format. A later SetLength silences the samples again but keeps the format.
 */
#include "media/WaveSignal.h"

#include "MediaTestSupport.h"
#include "platform/TControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

TEST(WaveSignalFill, NormalisesToThePeakByTruncation)
{
    struct Case {
        const char* name;
        std::vector<float> input;
        std::vector<short> expected;
    };
    // The scale is 32767 divided by the largest magnitude, and products are cut toward zero. With
    // peak 0.5 it is 65534, so -0.25 gives -16383.5 and is stored as -16383, and 0.1 gives 6553.4,
    // stored as 6553. A negative peak maps to -32767, so -32768 is not reached.
    const Case cases[] = {
        {"peak 0.5, scale 65534", {0.5f, -0.25f, 0.1f}, {32767, -16383, 6553}},
        {"negative peak 2.0, scale 16383.5", {1.0f, -2.0f}, {16383, -32767}},
        {"no negative value, the minimum stays 0", {0.25f, 0.5f}, {16383, 32767}},
        {"a single negative value", {-0.001f}, {-32767}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveSignal s;
        ASSERT_TRUE(s.SetLength(static_cast<int>(c.input.size())));
        EXPECT_TRUE(s.FillFromFloats(c.input.data(), 44100, 1));
        EXPECT_EQ(SamplesOf(s), c.expected);
    }
}

TEST(WaveSignalFill, APeakTooQuietForASinglePrecisionScaleStillNormalises)
{
    // 32767 / peak overflows a float below a peak of about 9.6e-35; powers of two keep the
    // double products exact, so the truncation toward zero shows.
    struct Case {
        const char* name;
        std::vector<float> input;
        std::vector<short> expected;
    };
    const float p120 = std::ldexp(1.0f, -120), p149 = std::ldexp(1.0f, -149);
    // Halves and quarters of the peak give 16383.5 and 8191.75 before truncation, so rounding to
    // nearest would fail with 16384 and 8192.
    const Case cases[] = {
        {"peak 2^-120", {p120, -p120 / 2, p120 / 4, 0.0f, -p120}, {32767, -16383, 8191, 0, -32767}},
        {"negative peak, the smallest subnormal float", {-p149, p149, 0.0f}, {-32767, 32767, 0}},
        {"peak 2^-126, the smallest normal float", {std::ldexp(1.0f, -126), -std::ldexp(1.0f, -128)}, {32767, -8191}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float peak = 0.0f;
        for (float v : c.input)
            peak = std::max(peak, std::fabs(v));
        // Guards the test data: a louder peak would pass with a float scale too and prove nothing
        // about the double one.
        ASSERT_FALSE(std::isfinite(32767.0f / peak)) << "the case must overflow the single-precision scale";
        WaveSignal s;
        ASSERT_TRUE(s.SetLength(static_cast<int>(c.input.size())));
        EXPECT_TRUE(s.FillFromFloats(c.input.data(), 44100, 1));
        EXPECT_EQ(SamplesOf(s), c.expected);
    }
}

TEST(WaveSignalFill, SetsSixteenBitPcmAtTheGivenRate)
{
    const float data[] = {0.5f};
    WaveSignal s;
    s.SetLength(1);
    // A length alone does not give the sound a format; only the fill does.
    ASSERT_FALSE(s.HasFormat());
    s.FillFromFloats(data, 44100, 1);
    EXPECT_TRUE(s.HasFormat());
    EXPECT_EQ(s.Format(), (WaveFormat{1, 1, 44100, 88200, 2, 16, 0}));

    // The channel count is written last; block align and byte rate stay those of one channel.
    s.FillFromFloats(data, 22050, 2);
    EXPECT_EQ(s.Format(), (WaveFormat{1, 2, 22050, 44100, 2, 16, 0}));
}

TEST(WaveSignalFill, SilenceReportsFalseAndKeepsTheSamplesZero)
{
    const std::vector<float> zeros(5, 0.0f);
    WaveSignal s;
    s.SetLength(5);
    // False means there was no peak to scale by, not that the call had no effect: the format is
    // still set, with 8000 * 2 = 16000 bytes per second.
    EXPECT_FALSE(s.FillFromFloats(zeros.data(), 8000, 1));
    EXPECT_EQ(SamplesOf(s), std::vector<short>(5, 0));
    EXPECT_EQ(s.Format(), (WaveFormat{1, 1, 8000, 16000, 2, 16, 0}));

    WaveSignal empty;
    // With a length of zero no float is read, so a null pointer is acceptable, and the format is
    // set all the same.
    EXPECT_FALSE(empty.FillFromFloats(nullptr, 44100, 1));
    EXPECT_TRUE(empty.HasFormat());
}

TEST(WaveSignalLength, GivesSilentSamplesAndKeepsTheFormat)
{
    const float data[] = {0.5f, -1.0f, 0.25f};
    WaveSignal s;
    s.SetLength(3);
    s.FillFromFloats(data, 11025, 1);

    EXPECT_TRUE(s.SetLength(4));
    EXPECT_EQ(SamplesOf(s), std::vector<short>(4, 0));
    EXPECT_EQ(s.Format().SamplesPerSec, 11025u);

    EXPECT_TRUE(s.SetLength(0));
    EXPECT_EQ(s.SampleCount(), 0);
    // Even with zero samples the pointer is not null, so callers cannot use it to detect an empty
    // sound.
    EXPECT_NE(s.Samples(), nullptr);
}

TEST(WaveSignalLength, RefusesANegativeCountAndChangesNothing)
{
    WaveSignal s;
    s.SetLength(7);
    const short* before = s.Samples();
    EXPECT_FALSE(s.SetLength(-1));
    EXPECT_EQ(s.SampleCount(), 7);
    // The same pointer shows that the refusal comes before any reallocation.
    EXPECT_EQ(s.Samples(), before);
}

TEST(WaveSignalLength, LeavesTheBufferAloneWhileTheDevicePlaysIt)
{
    TSettableWaveSignal s;
    s.SetLength(10);
    // A playing device still reads this buffer, so SetLength must refuse rather than free or move
    // it.
    const short* held = s.Samples();
    s.SetPlaying(true);
    EXPECT_FALSE(s.SetLength(20));
    EXPECT_EQ(s.Samples(), held);
    EXPECT_EQ(s.SampleCount(), 10);
    s.SetPlaying(false);
}

TEST(WaveSignalHint, TellsTheSampleCountOnTwoLines)
{
    WaveSignal s;
    TControl control;
    control.SetHint("old");
    control.SetShowHint(true);

    // With no samples the hint is switched off but its old text stays.
    s.UpdateHint(&control);
    EXPECT_FALSE(control.ShowHint());
    EXPECT_EQ(control.Hint(), "old");

    s.SetLength(220500);
    s.UpdateHint(&control);
    EXPECT_TRUE(control.ShowHint());
    EXPECT_EQ(control.Hint(), "220500 counts \nDouble click to see the spectrum");

    // A null control is accepted and ignored; the test passes by returning from the call.
    s.UpdateHint(nullptr);
}

} // namespace
