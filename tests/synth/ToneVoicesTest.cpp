#include "core/TBitmap.h"
#include "core/TCanvas.h"
#include "palette/ColorTable.h"
#include "synth/ImageToSound.h"
#include "synth/ToneVoices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr TColor kRed = MakeColor(255, 0, 0);
constexpr TColor kBlue = MakeColor(0, 0, 255);

// One second of one colour at a steady loudness (a picture of two columns, one row).
ConversionResult SteadyTone(double frequencyHz, ToneTimbre timbre, double pan = 0.0)
{
    TBitmap picture;
    picture.SetSize(2, 1, kRed);
    ColorTable table;
    table.ColorCount = 1;
    table.Tones[0].Color = kRed;
    table.Tones[0].Freq = frequencyHz;
    table.Tones[0].Timbre = timbre;
    table.Tones[0].Pan = pan;
    return ConvertPicture(picture.Canvas(), 2, 1, table, 1.0, 60.0);
}

// The level of one frequency in dB (an amplitude of 1 is 0 dB), through a four-term
// Blackman-Harris window, whose side lobes lie 92 dB down: a component 100 Hz away leaks
// nothing measurable into it.
double LevelDb(const std::vector<float>& samples, double frequencyHz)
{
    const std::size_t n = samples.size();
    double re = 0.0, im = 0.0, windowSum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = 2.0 * std::numbers::pi * i / (n - 1);
        const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        const double phase = 2.0 * std::numbers::pi * frequencyHz * i / kSampleRate;
        re += w * samples[i] * std::cos(phase);
        im += w * samples[i] * std::sin(phase);
        windowSum += w;
    }
    return 20.0 * std::log10(2.0 * std::hypot(re, im) / windowSum + 1e-300);
}

std::vector<float> Channel(const ConversionResult& result, int channel)
{
    std::vector<float> samples;
    for (std::size_t i = channel; i < result.Samples.size(); i += result.Channels)
        samples.push_back(result.Samples[i]);
    return samples;
}

struct SeriesCase {
    ToneTimbre timbre;
    bool oddOnly;
    int power; // the n-th harmonic's amplitude is 1 / n^power of the fundamental's
};

// 2950 Hz has seven harmonics below 22050 Hz. The eighth (23600 Hz) and those above would fold
// to 20500, 17550, 14600 ... Hz, none of them near a harmonic.
TEST(ToneVoices, PeriodicTimbresHaveTheirSeriesAndNothingWhereAHarmonicWouldFold)
{
    constexpr double kF = 2950.0;
    for (const SeriesCase& c : {SeriesCase{ToneTimbre::Sawtooth, false, 1}, SeriesCase{ToneTimbre::Square, true, 1},
                                SeriesCase{ToneTimbre::Triangle, true, 2}}) {
        SCOPED_TRACE(std::string(TimbreName(c.timbre)));
        const ConversionResult result = SteadyTone(kF, c.timbre);
        ASSERT_FALSE(result.Error);
        ASSERT_EQ(result.Channels, 1);
        const double fundamental = LevelDb(result.Samples, kF);
        for (int n = 2; n * kF < kSampleRate / 2; ++n) {
            SCOPED_TRACE(n);
            const double level = LevelDb(result.Samples, n * kF) - fundamental;
            if (c.oddOnly && n % 2 == 0)
                EXPECT_LT(level, -90.0);
            else
                EXPECT_NEAR(level, -20.0 * c.power * std::log10(n), 0.05);
        }
        for (int n = 8; n < 30; ++n) {
            double folded = std::fmod(n * kF, kSampleRate);
            folded = folded > kSampleRate / 2 ? kSampleRate - folded : folded;
            SCOPED_TRACE(folded);
            EXPECT_LT(LevelDb(result.Samples, folded) - fundamental, -90.0);
        }
    }
}

TEST(ToneVoices, NoiseFillsAThirdOfAnOctaveAroundItsToneAndNoLine)
{
    constexpr double kF = 1000.0;
    const ConversionResult result = SteadyTone(kF, ToneTimbre::Noise);
    ASSERT_FALSE(result.Error);
    const double low = kF * std::exp2(-1.0 / 6.0), high = kF * std::exp2(1.0 / 6.0);
    double inside = 0.0, outside = 0.0, loudestLine = -1e9;
    for (double f = 500.0; f <= 2000.0; f += 5.0) {
        const double power = std::pow(10.0, LevelDb(result.Samples, f) / 10.0);
        (f > low - 10.0 && f < high + 10.0 ? inside : outside) += power;
        loudestLine = std::max(loudestLine, LevelDb(result.Samples, f));
    }
    EXPECT_GT(inside, 1000.0 * outside);
    // A sine of the same amplitude would stand at -0 dB; the band's power is shared out.
    EXPECT_LT(loudestLine, -10.0);
}

TEST(ToneVoices, PanFollowsTheEqualPowerLawAndItsEndsLeaveTheOtherChannelSilent)
{
    for (const double pan : {-1.0, -0.5, 0.0, 0.3, 1.0}) {
        SCOPED_TRACE(pan);
        const std::array<double, 2> gains = PanGains(pan);
        EXPECT_NEAR(gains[0] * gains[0] + gains[1] * gains[1], 1.0, 1e-15);
    }
    EXPECT_EQ(PanGains(-1.0)[1], 0.0);
    EXPECT_EQ(PanGains(1.0)[0], 0.0);
    EXPECT_NEAR(PanGains(0.0)[0], std::sqrt(0.5), 1e-15);

    // Two colours, one hard left and one half right: the right channel holds only the second.
    TBitmap picture;
    picture.SetSize(40, 2, kRed);
    for (int x = 0; x < 40; ++x)
        picture.SetPixel(x, 1, kBlue);
    ColorTable table;
    table.ColorCount = 2;
    table.Tones[0].Color = kBlue;
    table.Tones[0].Freq = 440.0;
    table.Tones[0].Pan = 0.5;
    table.Tones[1].Color = kRed;
    table.Tones[1].Freq = 3000.0;
    table.Tones[1].Pan = -1.0;
    const ConversionResult stereo = ConvertPicture(picture.Canvas(), 40, 2, table, 1.0, 0.0);
    ASSERT_EQ(stereo.Channels, 2);
    const std::vector<float> left = Channel(stereo, 0), right = Channel(stereo, 1);
    const std::array<double, 2> half = PanGains(0.5);
    EXPECT_LT(LevelDb(right, 3000.0), -140.0);
    EXPECT_NEAR(LevelDb(left, 3000.0), 0.0, 0.01);
    EXPECT_NEAR(LevelDb(left, 440.0), 20.0 * std::log10(half[0]), 0.01);
    EXPECT_NEAR(LevelDb(right, 440.0), 20.0 * std::log10(half[1]), 0.01);
}

TEST(ToneVoices, ACentredSineTableStaysThePlainMonoMix)
{
    ColorTable table;
    table.ColorCount = 3;
    EXPECT_FALSE(NeedsVoices(table));
    table.Tones[5].Pan = 1.0; // beyond the used slots
    table.Tones[5].Timbre = ToneTimbre::Noise;
    EXPECT_FALSE(NeedsVoices(table));
    table.Tones[2].Timbre = ToneTimbre::Square;
    EXPECT_TRUE(NeedsVoices(table));
    EXPECT_FALSE(IsStereo(table));
    table.Tones[1].Pan = -0.01;
    EXPECT_TRUE(IsStereo(table));
}

} // namespace
