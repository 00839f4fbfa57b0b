/*
 * Builds a mix from three generated tones and has StemSplitter divide it again into one stem per
 * tone. The splitter is given the finished 16-bit samples, the scale that produced them and a
 * grid, and then takes the tones one after another through Next, with a flag on the last. The
 * central demand is exactness: the stems must add up to the mix without any rounding error, even
 * in float arithmetic and in either order.
 */
#include "music/StemSplitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Three tones as the conversion gives them and the mix the sound object makes of their sum.
struct Mix {
    std::vector<std::vector<float>> Tones;
    std::vector<short> Samples;
    // Factor from the summed tones to 16-bit samples, which the splitter needs to bring a single
    // tone to the same level.
    float Scale = 0.0f;
};

// The fixed seed repeats the same data on each run. Since every sine is 0 at i = 0, a count of 1
// would give a peak of 0 and no usable scale, so the count must be larger.
Mix MakeMix(int count)
{
    Mix mix;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> amplitude(-3.0f, 3.0f);
    for (int tone = 0; tone < 3; ++tone) {
        std::vector<float> samples(count);
        for (int i = 0; i < count; ++i)
            samples[i] = static_cast<float>(std::sin(0.01 * (tone + 1) * i)) * amplitude(random);
        mix.Tones.push_back(samples);
    }
    std::vector<float> sum(count);
    float peak = 0.0f;
    for (int i = 0; i < count; ++i) {
        double total = 0.0;
        for (const auto& tone : mix.Tones)
            total = tone[i] + total;
        sum[i] = static_cast<float>(total);
        peak = std::max(peak, std::fabs(sum[i]));
    }
    mix.Scale = 32767.0f / peak;
    // The cast cuts toward zero, so a sample can differ from the scaled sum by almost 1.
    for (float value : sum)
        mix.Samples.push_back(static_cast<short>(value * mix.Scale));
    return mix;
}

TEST(StemSplitter, StemsSumToTheMixExactlyOnTheirGridAndStayNearTheirTones)
{
    const Mix mix = MakeMix(5000);
    // Grid 1 allows whole sample steps, grid 256 steps of 1/256.
    for (int grid : {1, 256}) {
        SCOPED_TRACE(grid);
        StemSplitter splitter(mix.Samples, mix.Scale, grid);
        std::vector<std::vector<double>> stems;
        for (std::size_t tone = 0; tone < mix.Tones.size(); ++tone)
            stems.push_back(splitter.Next(mix.Tones[tone], tone + 1 == mix.Tones.size()));
        for (std::size_t i = 0; i < mix.Samples.size(); ++i) {
            // Summed as float, in either order, the stems give the mix.
            float forward = 0.0f, backward = 0.0f;
            for (std::size_t tone = 0; tone < stems.size(); ++tone) {
                const float value = static_cast<float>(stems[tone][i] / 32768.0);
                // Dividing by 32768 changes only the exponent. A float's 24 significant bits hold
                // steps of 1/256 up to a magnitude of 65536.
                ASSERT_EQ(value * 32768.0, stems[tone][i] * 1.0) << "a float holds the stem exactly";
                // On grid 256 a stem of 3.5 passes, as 3.5 * 256 = 896, while 3.501 would leave a
                // fraction.
                ASSERT_EQ(std::fmod(stems[tone][i] * grid, 1.0), 0.0) << "the stem lies on its grid";
                forward += value;
                backward += static_cast<float>(stems[stems.size() - 1 - tone][i] / 32768.0);
            }
            ASSERT_EQ(forward * 32768.0f, static_cast<float>(mix.Samples[i])) << i;
            ASSERT_EQ(backward * 32768.0f, static_cast<float>(mix.Samples[i])) << i;
            for (std::size_t tone = 0; tone < stems.size(); ++tone) {
                // Rounding on the grid, and the last stem also takes the mix's truncation.
                ASSERT_NEAR(stems[tone][i], mix.Tones[tone][i] * static_cast<double>(mix.Scale), 2.0) << i;
            }
        }
    }
}

// The only tone is also the last one, so its stem must equal the truncated samples with no error
// at all. The scale of 1000 keeps amplitudes of up to 3 well inside 16 bits.
TEST(StemSplitter, ASingleToneIsTheMixItself)
{
    const Mix mix = MakeMix(100);
    std::vector<short> alone;
    for (float value : mix.Tones[0])
        alone.push_back(static_cast<short>(value * 1000.0f));
    StemSplitter splitter(alone, 1000.0, 1);
    const std::vector<double> stem = splitter.Next(mix.Tones[0], true);
    for (std::size_t i = 0; i < alone.size(); ++i)
        EXPECT_EQ(stem[i], alone[i]);
}

} // namespace
