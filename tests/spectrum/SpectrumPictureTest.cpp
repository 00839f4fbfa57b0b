/*
 * Draws spectrograms of synthetic tones and looks for each tone at the pixel where its time and
 * frequency belong. The helpers make a silent sound with one tone in it, analyse it, and translate
 * between frequencies, pixel rows and the brightest row of a column. Each drawing takes the
 * spectrogram's own peak as its loudest level, so the tone itself must reach the last colour of
 * the scale. The last test covers input that must give no pixels at all.
 */
#include "spectrum/SpectrumPicture.h"

#include "spectrum/Spectrogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int kRate = 44100;

// frequencyHz at half of full scale from startS for lengthS, in a sound of durationS.
std::vector<short> ToneIn(double durationS, double startS, double lengthS, double frequencyHz)
{
    std::vector<short> samples(static_cast<std::size_t>(durationS * kRate), 0);
    const auto first = static_cast<std::size_t>(startS * kRate);
    const auto end = static_cast<std::size_t>((startS + lengthS) * kRate);
    // A tone that would run past the end of the sound is cut off there.
    for (std::size_t n = first; n < end && n < samples.size(); ++n)
        samples[n] = static_cast<short>(std::lround(16383.0 * std::sin(2.0 * std::numbers::pi * frequencyHz * n / kRate)));
    return samples;
}

Spectrogram Analyse(const std::vector<short>& samples)
{
    return Spectrogram::Analyse(samples.data(), static_cast<int>(samples.size()), kRate);
}

double Lightness(const SpectrumRgb& c)
{
    return 0.2126 * c.Red + 0.7152 * c.Green + 0.0722 * c.Blue;
}

const SpectrumRgb& Pixel(const SpectrumPicture& picture, int x, int y)
{
    return picture.Pixels[static_cast<std::size_t>(y) * picture.Width + x];
}

int BrightestY(const SpectrumPicture& picture, int x)
{
    // Only a strictly lighter row replaces the current one, so the topmost of several equal rows
    // is returned.
    int brightest = 0;
    for (int y = 1; y < picture.Height; ++y) {
        if (Lightness(Pixel(picture, x, y)) > Lightness(Pixel(picture, x, brightest)))
            brightest = y;
    }
    return brightest;
}

// The pixel row of a frequency: the highest frequency at the top.
int YOf(const Spectrogram& spectrum, double frequencyHz, int height)
{
    // Position 1 on the axis gives row 0. Position 0 gives height itself, one row past the
    // picture, so callers must pass a frequency above the bottom of the axis.
    return static_cast<int>((1.0 - spectrum.Axis().PositionOf(frequencyHz)) * height);
}

} // namespace

TEST(SpectrumPicture, PutsTheToneAtItsTimeAndFrequencyWithHighFrequenciesOnTop)
{
    const Spectrogram spectrum = Analyse(ToneIn(2.0, 1.0, 1.0, 1000.0));
    const SpectrumPicture picture = SpectrumPicture::Draw(spectrum, 200, 100, spectrum.PeakDb(), 80.0f);
    ASSERT_EQ(picture.Pixels.size(), 200u * 100u);
    // Two seconds over 200 columns make 10 ms a column: column 150 lies at 1.5 s inside the tone,
    // column 50 at 0.5 s in the silence before it.
    EXPECT_NEAR(BrightestY(picture, 150), YOf(spectrum, 1000.0, 100), 1);
    EXPECT_EQ(Pixel(picture, 150, BrightestY(picture, 150)), SpectrumColor(1.0));
    EXPECT_EQ(Pixel(picture, 50, YOf(spectrum, 1000.0, 100)), SpectrumColor(0.0));
    EXPECT_EQ(Pixel(picture, 150, 0), SpectrumColor(0.0));
}

TEST(SpectrumPicture, KeepsAShortSoundWhenShrunk)
{
    // 20 ms of a ten-second sound, drawn 100 pixels wide: a fifth of a pixel column.
    const Spectrogram spectrum = Analyse(ToneIn(10.0, 5.03, 0.02, 4000.0));
    const SpectrumPicture picture = SpectrumPicture::Draw(spectrum, 100, 60, spectrum.PeakDb(), 80.0f);
    // A column spans 0.1 s, so column 50 runs from 5.0 to 5.1 s and holds the whole tone, which
    // lasts from 5.03 to 5.05 s.
    EXPECT_EQ(Pixel(picture, 50, BrightestY(picture, 50)), SpectrumColor(1.0));
    EXPECT_NEAR(BrightestY(picture, 50), YOf(spectrum, 4000.0, 60), 1);
}

TEST(SpectrumPicture, RepeatsCellsWhenLargerThanTheSpectrogram)
{
    const std::vector<short> sound = ToneIn(0.01, 0.0, 0.01, 440.0); // 441 frames of one sample
    SpectrogramSettings settings;
    settings.Rows = 16;
    const Spectrogram spectrum = Spectrogram::Analyse(sound.data(), static_cast<int>(sound.size()), kRate, settings);
    const SpectrumPicture picture = SpectrumPicture::Draw(spectrum, 1000, 64, spectrum.PeakDb(), 80.0f);
    ASSERT_EQ(picture.Pixels.size(), 1000u * 64u);
    // 64 pixel rows over 16 spectrogram rows make groups of four; the first and last pixel of a
    // group must match.
    for (int y = 0; y < 64; y += 4)
        EXPECT_EQ(Pixel(picture, 0, y), Pixel(picture, 0, y + 3)) << y;
}

TEST(SpectrumPicture, IsEmptyForNoSoundOrNoRoom)
{
    const Spectrogram spectrum = Analyse(ToneIn(1.0, 0.0, 1.0, 440.0));
    EXPECT_TRUE(SpectrumPicture::Draw(Spectrogram(), 100, 100, 0.0f, 80.0f).Pixels.empty());
    EXPECT_TRUE(SpectrumPicture::Draw(spectrum, 0, 100, 0.0f, 80.0f).Pixels.empty());
    EXPECT_TRUE(SpectrumPicture::Draw(spectrum, 100, -1, 0.0f, 80.0f).Pixels.empty());
    EXPECT_TRUE(SpectrumPicture::Draw(spectrum, 100, 100, 0.0f, 0.0f).Pixels.empty());
}
