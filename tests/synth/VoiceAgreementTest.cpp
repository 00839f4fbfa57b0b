/*
 * Compares ConvertPicture with ConvertPictureReference on tables that use pans and timbres. Each
 * VoicedScore paints a picture and fills a table, and Convert then runs both forms on the same
 * inputs with its own count of columns for the stop. The results must agree in channels, length
 * and stop state before their samples are compared, first as floats relative to the reference's
 * peak and then as 16-bit sound made by SixteenBits.
 */
#include "tests/support/AgreementPictures.h"

#include "core/TBitmap.h"
#include "core/TCanvas.h"
#include "media/WaveSignal.h"
#include "palette/ColorTable.h"
#include "synth/ImageToSound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

// Colours in patches with random tones (some beyond half the sample rate, where they fold),
// some disabled; the set-up then gives pans and timbres.
void Patches(TBitmap& picture, ColorTable& table, int width, int height, int colors, std::uint32_t seed)
{
    std::mt19937 random(seed);
    // Four extra colours are drawn and the first four dropped, which leaves exactly one for each
    // slot used.
    std::vector<TColor> palette = RandomColors(colors + 4, random);
    palette.erase(palette.begin(), palette.begin() + 4);
    PaintPatches(picture, width, height, palette, seed);
    // The base tones stay under 22050 Hz, half of the 44100 Hz rate; it is harmonics that can pass
    // it, such as the third of a 12000 Hz tone at 36000 Hz.
    std::uniform_real_distribution<double> frequency(20.0, 12000.0);
    table.ColorCount = colors;
    for (int slot = 0; slot < colors; ++slot) {
        table.Tones[slot].Color = palette[slot];
        table.Tones[slot].Freq = frequency(random);
        // About one slot in six is off, so a case that relies on a certain slot sounding has to
        // enable it itself.
        table.Tones[slot].Enabled = random() % 6 != 0;
    }
}

struct VoicedScore {
    const char* name;
    std::function<void(TBitmap&, ColorTable&)> setUp;
    // The count expected of both forms: 2 as soon as a used slot is panned off the centre,
    // otherwise 1.
    int channels;
    double durationS = 1.0;
    // Compared with a count that starts at 0, so -1 never matches and the conversion runs to its
    // end.
    int stopAfterColumn = -1;
};

const std::vector<VoicedScore>& VoicedScores()
{
    static const std::vector<VoicedScore> scores = {
        {"sines panned from left to right", [](TBitmap& p, ColorTable& t) {
             Patches(p, t, 120, 40, 12, 1);
             // Slot 0 lands at -1 and slot 11 at 1. The 2.0 keeps the division in floating point;
             // in integers the steps between would be lost.
             for (int slot = 0; slot < 12; ++slot)
                 t.Tones[slot].Pan = -1.0 + 2.0 * slot / 11;
         }, 2},
        {"every timbre, centred: one channel", [](TBitmap& p, ColorTable& t) {
             Patches(p, t, 120, 40, 10, 2);
             for (int slot = 0; slot < 10; ++slot)
                 t.Tones[slot].Timbre = kTimbres[slot % kTimbreCount];
         }, 1},
        {"low saws: hundreds of harmonics in many banks", [](TBitmap& p, ColorTable& t) {
             Patches(p, t, 60, 20, 3, 3);
             for (int slot = 0; slot < 3; ++slot) {
                 // Gives 30, 50 and 70 Hz. A sawtooth has every harmonic, so about 734, 440 and
                 // 314 of them lie below 22050 Hz.
                 t.Tones[slot].Freq = 30.0 + 20.0 * slot;
                 t.Tones[slot].Timbre = ToneTimbre::Sawtooth;
             }
         }, 1, 0.5},
        {"timbres and pans together, 32 colours", [](TBitmap& p, ColorTable& t) {
             Patches(p, t, 200, 60, 32, 4);
             std::mt19937 random(4);
             for (int slot = 0; slot < 32; ++slot) {
                 t.Tones[slot].Timbre = kTimbres[random() % kTimbreCount];
                 t.Tones[slot].Pan = std::uniform_real_distribution<double>(-1.0, 1.0)(random);
             }
         }, 2},
        {"a disabled colour panned: still stereo", [](TBitmap& p, ColorTable& t) {
             Patches(p, t, 50, 10, 3, 5);
             // Patches may have switched this slot off; turned on, it makes sure there is sound,
             // as the test demands a peak above zero.
             t.Tones[0].Enabled = 1;
             t.Tones[2].Enabled = 0;
             // The only pan in the table sits on a disabled slot, so this fails if the channel
             // count looks at enabled slots alone.
             t.Tones[2].Pan = 0.5;
         }, 2},
        {"stereo stopped halfway", [](TBitmap& p, ColorTable& t) {
             Patches(p, t, 100, 20, 6, 6);
             t.Tones[0].Pan = 1.0;
             t.Tones[1].Timbre = ToneTimbre::Square;
         }, 2, 1.0, 50},
        {"long columns: chunks of a column", [](TBitmap& p, ColorTable& t) {
             // Four columns leave three gaps for 2 s, which is 29400 samples in each.
             Patches(p, t, 4, 8, 4, 7);
             t.Tones[3].Pan = -0.25;
             t.Tones[1].Timbre = ToneTimbre::Triangle;
         }, 2, 2.0},
    };
    return scores;
}

// Taking the type from ConvertPicture lets either form be passed, and both must keep the same
// signature.
ConversionResult Convert(decltype(&ConvertPicture) convert, TBitmap& picture, const ColorTable& table,
                         const VoicedScore& score)
{
    int column = 0;
    ConversionCallbacks callbacks;
    // Answers true a single time: with 50, the 51st question is the one that stops. The counter is
    // local, so each conversion counts from 0 again.
    callbacks.ShouldStop = [&] { return column++ == score.stopAfterColumn; };
    return convert(picture.Canvas(), picture.Width(), picture.Height(), table, score.durationS, 60.0, callbacks);
}

std::vector<short> SixteenBits(const ConversionResult& result)
{
    WaveSignal sound;
    // Counts the samples of all channels together, so a stereo sound has twice as many as its
    // frames.
    const int count = static_cast<int>(result.Samples.size());
    if (count == 0 || !sound.SetLength(count))
        return {};
    sound.FillFromFloats(result.Samples.data(), 44100, static_cast<short>(result.Channels));
    // Copied out because the sound and its buffer end with this function.
    return std::vector<short>(sound.Samples(), sound.Samples() + count);
}

// The voices' banks round each product and sum to a double where the plain form keeps extended
// precision: the same sound to the last bits, at most a rare 16-bit step apart.
TEST(VoiceAgreement, PansAndTimbresGiveTheReferenceSamplesInBothForms)
{
    for (const VoicedScore& score : VoicedScores()) {
        SCOPED_TRACE(score.name);
        TBitmap picture;
        ColorTable table;
        score.setUp(picture, table);
        const ConversionResult reference = Convert(ConvertPictureReference, picture, table, score);
        const ConversionResult fast = Convert(ConvertPicture, picture, table, score);
        // The message is evaluated only when the check fails, and then Error holds a value to
        // print.
        ASSERT_FALSE(reference.Error) << *reference.Error;
        ASSERT_FALSE(fast.Error) << *fast.Error;
        EXPECT_EQ(reference.Channels, score.channels);
        EXPECT_EQ(fast.Channels, score.channels);
        EXPECT_EQ(fast.Stopped, reference.Stopped);
        ASSERT_EQ(fast.Samples.size(), reference.Samples.size());
        ASSERT_EQ(fast.Samples.size() % score.channels, 0u);
        double peak = 0.0;
        double largest = 0.0;
        for (std::size_t i = 0; i < fast.Samples.size(); ++i) {
            peak = std::max(peak, std::abs(static_cast<double>(reference.Samples[i])));
            largest = std::max(largest, std::abs(static_cast<double>(fast.Samples[i]) - reference.Samples[i]));
        }
        // Two silent results would agree without proving anything, and the ratio below would
        // divide by zero.
        ASSERT_GT(peak, 0.0);
        // A millionth of the peak is about 0.03 of a step at 32767. That can still carry a sample
        // across a rounding border, hence the one step allowed below.
        EXPECT_LT(largest / peak, 1e-6);
        const std::vector<short> fastSound = SixteenBits(fast);
        const std::vector<short> referenceSound = SixteenBits(reference);
        ASSERT_EQ(fastSound.size(), referenceSound.size());
        for (std::size_t i = 0; i < fastSound.size(); ++i)
            ASSERT_LE(std::abs(fastSound[i] - referenceSound[i]), 1) << "sample " << i;
    }
}

} // namespace
