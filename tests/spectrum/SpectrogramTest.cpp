/*
 * Checks Spectrogram::Analyse with made-up sounds whose loudness, frequency and timing are known.
 * Sound builds the samples, Analyse passes them on, and the tests turn times and frequencies into
 * cells with FrameAt and RowAt before they read levels with Db. Both lookups can give -1, so a
 * test must choose times and frequencies inside the range. Levels are in dB relative to full
 * scale, with kFloorDb for silence.
 */
#include "spectrum/Spectrogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 44100;

struct Tone {
    double FrequencyHz = 0.0;
    double Amplitude = 0.0; // of full scale
};

// The parts of partS seconds each follow each other; the tones of a part sound together.
std::vector<short> Sound(const std::vector<std::vector<Tone>>& parts, double partS, int rate = kRate)
{
    // n starts again at 0 in each part, so each tone begins at phase 0. The amplitudes that sound
    // together must add up to no more than 1, or the value would not fit a short.
    const int partSamples = static_cast<int>(std::lround(partS * rate));
    std::vector<short> samples;
    for (const auto& tones : parts) {
        for (int n = 0; n < partSamples; ++n) {
            double value = 0.0;
            for (const Tone& tone : tones)
                value += tone.Amplitude * std::sin(2.0 * std::numbers::pi * tone.FrequencyHz * n / rate);
            samples.push_back(static_cast<short>(std::lround(value * 32767.0)));
        }
    }
    return samples;
}

Spectrogram Analyse(const std::vector<short>& samples, int rate = kRate, SpectrogramSettings settings = {})
{
    return Spectrogram::Analyse(samples.data(), static_cast<int>(samples.size()), rate, settings);
}

// On equal levels the lowest row wins, so a silent frame gives row 0.
int LoudestRow(const Spectrogram& spectrum, int frame)
{
    int loudest = 0;
    for (int row = 1; row < spectrum.Rows(); ++row) {
        if (spectrum.Db(frame, row) > spectrum.Db(frame, loudest))
            loudest = row;
    }
    return loudest;
}

// 440 Hz for the first second, 1000 Hz for the next, each at half of full scale (-6 dB).
const std::vector<short>& TwoTones()
{
    // Built at the first call and then only read, so several threads can share it.
    static const std::vector<short> sound = Sound({{{440.0, 0.5}}, {{1000.0, 0.5}}}, 1.0);
    return sound;
}

} // namespace

TEST(Spectrogram, ShowsEachToneAtItsFrequencyWhileItSounds)
{
    const Spectrogram spectrum = Analyse(TwoTones());
    ASSERT_FALSE(spectrum.Empty());
    struct Case {
        double timeS;
        double soundingHz;
        double silentHz;
    };
    // The times keep 0.1 s away from the change at 1 s and from both ends, so that a window sees
    // one tone only.
    const Case cases[] = {
        {0.1, 440.0, 1000.0}, {0.5, 440.0, 1000.0}, {0.9, 440.0, 1000.0},
        {1.1, 1000.0, 440.0}, {1.5, 1000.0, 440.0}, {1.9, 1000.0, 440.0},
    };
    const double halfScaleDb = 20.0 * std::log10(0.5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeS);
        const int frame = spectrum.FrameAt(c.timeS);
        // Stops here on -1, which must not go on to Db as a frame.
        ASSERT_GE(frame, 0);
        const int loudest = LoudestRow(spectrum, frame);
        EXPECT_NEAR(loudest, spectrum.RowAt(c.soundingHz), 1);
        // 512 rows from 16 to 22000 Hz are about 1.4 % apart, so 2 % allows little more than one
        // row.
        EXPECT_NEAR(spectrum.RowFrequency(loudest), c.soundingHz, c.soundingHz * 0.02);
        // A window may catch a bin up to half a bin off the tone, which costs at most 1.5 dB.
        EXPECT_NEAR(spectrum.Db(frame, loudest), halfScaleDb, 1.5);
        EXPECT_LT(spectrum.Db(frame, spectrum.RowAt(c.silentHz)), halfScaleDb - 60.0);
    }
}

TEST(Spectrogram, ChangesToneWhereTheSoundDoes)
{
    const Spectrogram spectrum = Analyse(TwoTones());
    const int low = spectrum.RowAt(440.0);
    const int high = spectrum.RowAt(1000.0);
    int firstHighFrame = -1;
    // The condition on firstHighFrame ends the search at the first frame where the higher tone is
    // louder.
    for (int frame = 0; frame < spectrum.Frames() && firstHighFrame < 0; ++frame) {
        if (spectrum.Db(frame, high) > spectrum.Db(frame, low))
            firstHighFrame = frame;
    }
    ASSERT_GE(firstHighFrame, 0);
    EXPECT_NEAR(firstHighFrame * spectrum.SecondsPerFrame(), 1.0, 0.03);
    EXPECT_DOUBLE_EQ(spectrum.DurationS(), 2.0);
}

TEST(Spectrogram, TellsApartTheLowestNotesHalfAnOctaveApart)
{
    // C0 and F#0, the two lowest tones of the default palette, 6.8 Hz apart.
    const Spectrogram spectrum = Analyse(Sound({{{16.352, 0.4}, {23.125, 0.4}}}, 2.0));
    const int frame = spectrum.FrameAt(1.0);
    const float c0 = spectrum.Db(frame, spectrum.RowAt(16.352));
    const float fSharp0 = spectrum.Db(frame, spectrum.RowAt(23.125));
    // The geometric mean, about 19.4 Hz, lies midway between the tones on the logarithmic axis. An
    // amplitude of 0.4 is about -8 dB, so the tones may lose some 4 dB, and the dip between them
    // must be 10 dB deep.
    const float between = spectrum.Db(frame, spectrum.RowAt(std::sqrt(16.352 * 23.125)));
    EXPECT_GT(c0, -12.0);
    EXPECT_GT(fSharp0, -12.0);
    EXPECT_LT(between, std::min(c0, fSharp0) - 10.0);
}

TEST(Spectrogram, KeepsHighNotesSharpInTime)
{
    // 4 kHz for 50 ms in the middle of silence: a long window would smear it over a third of a second.
    std::vector<short> sound = Sound({{{4000.0, 0.5}}}, 0.05);
    // Half a second of silence before and after puts the tone at 0.5 to 0.55 s. The checks look at
    // its middle and at 50 ms from either edge.
    sound.insert(sound.begin(), kRate / 2, 0);
    sound.insert(sound.end(), kRate / 2, 0);
    const Spectrogram spectrum = Analyse(sound);
    const int row = spectrum.RowAt(4000.0);
    EXPECT_GT(spectrum.Db(spectrum.FrameAt(0.525), row), -10.0);
    EXPECT_LT(spectrum.Db(spectrum.FrameAt(0.45), row), -60.0);
    EXPECT_LT(spectrum.Db(spectrum.FrameAt(0.60), row), -60.0);
}

TEST(Spectrogram, LeavesTheRowsAboveHalfTheSampleRateSilent)
{
    const int rate = 8000;
    const Spectrogram spectrum = Analyse(Sound({{{1000.0, 0.5}}}, 1.0, rate), rate);
    const int frame = spectrum.FrameAt(0.5);
    EXPECT_NEAR(LoudestRow(spectrum, frame), spectrum.RowAt(1000.0), 1);
    // Starts at 4100 Hz, a little above the limit of 4000, to stay clear of the row that contains
    // the limit itself.
    for (int row = spectrum.RowAt(4100.0); row < spectrum.Rows(); ++row)
        ASSERT_EQ(spectrum.Db(frame, row), Spectrogram::kFloorDb) << "row " << row;
}

TEST(Spectrogram, FindsAToneShorterThanOneTransform)
{
    // 0.02 s is 882 samples, or about nine periods of 440 Hz.
    const Spectrogram spectrum = Analyse(Sound({{{440.0, 1.0}}}, 0.02));
    ASSERT_FALSE(spectrum.Empty());
    EXPECT_NEAR(LoudestRow(spectrum, spectrum.FrameAt(0.01)), spectrum.RowAt(440.0), 1);
}

TEST(Spectrogram, IsEmptyWithoutSamplesAndAtTheFloorForSilence)
{
    const std::vector<short> none;
    EXPECT_TRUE(Analyse(none).Empty());
    EXPECT_EQ(Analyse(none).FrameAt(0.0), -1);
    // A rate of 0 or below gives an empty result just like a lack of samples, and no error.
    EXPECT_TRUE(Analyse(TwoTones(), 0).Empty());
    EXPECT_TRUE(Analyse(TwoTones(), -44100).Empty());

    const Spectrogram silence = Analyse(std::vector<short>(kRate, 0));
    // Silence still has frames; only their level is at the floor.
    ASSERT_FALSE(silence.Empty());
    EXPECT_EQ(silence.PeakDb(), Spectrogram::kFloorDb);
}

TEST(Spectrogram, AnalysesALongSoundInAtMostTheFramesAskedForCoveringItWhole)
{
    SpectrogramSettings settings;
    settings.MaxFrames = 1000;
    const std::vector<short> tenMinutes(600 * kRate, 1000);
    const Spectrogram spectrum = Analyse(tenMinutes, kRate, settings);
    EXPECT_LE(spectrum.Frames(), 1000);
    // Together with the next check this fixes the number of frames: they reach the end of the
    // sound, and the last one begins before it. At 1000 frames each would last 0.6 s.
    EXPECT_GE(spectrum.Frames() * spectrum.SecondsPerFrame(), 600.0);
    EXPECT_LT((spectrum.Frames() - 1) * spectrum.SecondsPerFrame(), 600.0);
    EXPECT_EQ(spectrum.FrameAt(599.99), spectrum.Frames() - 1);
    EXPECT_EQ(spectrum.FrameAt(600.0 + spectrum.SecondsPerFrame()), -1);
}

TEST(Spectrogram, GivesTheSameCellsOnOneThreadOrManyAndFromSeveralThreadsAtOnce)
{
    SpectrogramSettings single;
    single.Threads = 1;
    const Spectrogram reference = Analyse(TwoTones(), kRate, single);

    // Has its full size before the threads start, so the references stay valid and each thread
    // writes to its own element.
    std::vector<Spectrogram> results(6);
    {
        std::vector<std::jthread> threads;
        for (Spectrogram& result : results)
            threads.emplace_back([&result] { result = Analyse(TwoTones()); });
    }
    // The jthreads were joined at the end of the block above, so the results are complete. The
    // cells must be exactly equal, not just close, so dividing the work must not change the
    // arithmetic.
    for (const Spectrogram& result : results) {
        ASSERT_EQ(result.Frames(), reference.Frames());
        ASSERT_EQ(result.Rows(), reference.Rows());
        for (int frame = 0; frame < reference.Frames(); ++frame) {
            for (int row = 0; row < reference.Rows(); ++row)
                ASSERT_EQ(result.Db(frame, row), reference.Db(frame, row)) << frame << ", " << row;
        }
    }
}

TEST(Spectrogram, MissesNoShortSoundBetweenTheFramesOfALongOne)
{
    // A minute at 44100 samples per second makes frames of 1292 samples, far longer than the
    // 256 samples that a 4 kHz row is measured over. 15 ms of 4 kHz right between two frames'
    // middles must still show in its frame.
    std::vector<short> sound(60 * kRate, 0);
    // 2646000 samples in 2048 frames are 1291.99 each, rounded up to 1292. The ASSERT on
    // SecondsPerFrame below catches a change of this length, which would put the burst in the
    // wrong place.
    const int hop = 1292;
    // The burst begins 200 samples after the middle of frame 1000 and ends over 400 before the
    // middle of the next. A window of 256 samples around either middle reaches only 128 to each
    // side and would miss it.
    const int start = 1000 * hop + hop / 2 + 200;
    const std::vector<short> burst = Sound({{{4000.0, 0.5}}}, 0.015);
    std::copy(burst.begin(), burst.end(), sound.begin() + start);
    const Spectrogram spectrum = Analyse(sound);
    ASSERT_DOUBLE_EQ(spectrum.SecondsPerFrame(), static_cast<double>(hop) / kRate);
    // Looks up the frame by the middle of the burst, which still lies in frame 1000.
    const int frame = spectrum.FrameAt((start + burst.size() / 2.0) / kRate);
    EXPECT_GT(spectrum.Db(frame, spectrum.RowAt(4000.0)), -12.0);
}
