/*
 * Holds the loudness colour scale to its dark violet and yellow ends and to two colours between
 * them, with levels past an end, and no number, landing on an end. A second walk in steps of a
 * thousandth checks that lightness does not fall by more than rounding explains.
 */
#include "spectrum/SpectrumColorMap.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

double Lightness(const SpectrumRgb& c)
{
    return 0.2126 * c.Red + 0.7152 * c.Green + 0.0722 * c.Blue;
}

} // namespace

TEST(SpectrumColor, RunsFromDarkVioletToYellowAndClampsBeyond)
{
    const SpectrumRgb quiet{0x44, 0x01, 0x54};
    const SpectrumRgb loud{0xFD, 0xE7, 0x25};
    struct Case {
        double level;
        SpectrumRgb colour;
    };
    const Case cases[] = {
        {0.0, quiet},
        {-3.0, quiet},
        {std::numeric_limits<double>::quiet_NaN(), quiet},
        {-std::numeric_limits<double>::infinity(), quiet},
        {1.0, loud},
        {7.0, loud},
        {std::numeric_limits<double>::infinity(), loud},
        {5.0 / 9.0, {0x1F, 0x9E, 0x89}},
        {0.5, {0x23, 0x90, 0x8C}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(SpectrumColor(c.level), c.colour);
    }
}

TEST(SpectrumColor, GrowsLighterWithEveryStepOfLoudness)
{
    double previous = -1.0;
    for (int step = 0; step <= 1000; ++step) {
        const double lightness = Lightness(SpectrumColor(step / 1000.0));
        // Each channel is rounded to a whole number, which may cost half a unit of lightness.
        ASSERT_GE(lightness, previous - 0.5) << "step " << step;
        previous = lightness;
    }
    // The ends lie about 200 apart, 21.2 for the violet and 221.7 for the yellow. Without this
    // check a scale of one constant colour would pass the loop.
    EXPECT_GT(Lightness(SpectrumColor(1.0)), Lightness(SpectrumColor(0.0)) + 150.0);
}
