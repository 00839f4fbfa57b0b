/*
 * Checks a curve that runs from a start value to a target over N steps as 3x^2 - 2x^3, with x =
 * i/N. Init fixes N, and At then evaluates index i for the two ends passed to it. The tests pin
 * exact ends and midpoints, long double results, the shape in between and a very large N.
 */
#include "synth/TAmplitudeRamp.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TAmplitudeRamp RampTo(int n)
{
    TAmplitudeRamp ramp;
    ramp.Init(n);
    return ramp;
}

TEST(TAmplitudeRamp, StartsAndEndsExactlyAndIsHalfwayInTheMiddle)
{
    struct Case {
        int n;
        int i;
        // At takes the target before the start: {1000, 500, -3.5, 0.25} falls from 0.25 to -3.5,
        // with its middle at -1.625.
        double target;
        double start;
        long double expected;
    };
    const Case cases[] = {
        {690, 0, 1.0, 0.0, 0.0L},    {690, 345, 1.0, 0.0, 0.5L},   {690, 690, 1.0, 0.0, 1.0L},
        {690, 690, 0.0, 1.0, 0.0L},  {1000, 0, -3.5, 0.25, 0.25L}, {1000, 1000, -3.5, 0.25, -3.5L},
        {1000, 500, -3.5, 0.25, -1.625L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "N " << c.n << ", i " << c.i << ", " << c.start << " -> " << c.target);
        EXPECT_EQ(RampTo(c.n).At(c.i, c.target, c.start), c.expected);
    }
}

TEST(TAmplitudeRamp, KeepsItsValueInExtendedPrecision)
{
    const TAmplitudeRamp ramp = RampTo(3);
    // For x = 1/3 the curve gives 3/9 - 2/27 = 7/27; where long double is wider, a result rounded
    // to double would not compare equal.
    EXPECT_EQ(ramp.At(1, 1.0, 0.0), 7.0L / 27.0L);
    EXPECT_EQ(ramp.At(2, 1.0, 0.0), 20.0L / 27.0L);
}

TEST(TAmplitudeRamp, GlidesSteadilyAndSymmetricallyBetweenItsEnds)
{
    const int n = 690;
    const double start = 0.8;
    const double target = 0.05;
    const TAmplitudeRamp ramp = RampTo(n);
    for (int i = 1; i <= n; ++i) {
        ASSERT_LT(ramp.At(i, target, start), ramp.At(i - 1, target, start)) << "sample " << i;
        ASSERT_NEAR(static_cast<double>(ramp.At(n - i, target, start)),
                    start + target - static_cast<double>(ramp.At(i, target, start)), 1e-15)
            << "sample " << i;
    }
    // Flat at both ends: the first and last steps are far smaller than the average one.
    const double averageStep = (start - target) / n;
    // The first step is about 3/N^2 of the span, so 3/690 = 1/230 of the average step; a straight
    // line would fail here.
    EXPECT_LT(static_cast<double>(ramp.At(0, target, start) - ramp.At(1, target, start)), averageStep / 100);
    EXPECT_LT(static_cast<double>(ramp.At(n - 1, target, start) - ramp.At(n, target, start)), averageStep / 100);
}

// The longest column a sound can have: 3N and 2i do not fit in 32 bits there.
TEST(TAmplitudeRamp, StaysTrueForTheLongestColumn)
{
    const int n = 2147483646;
    const TAmplitudeRamp ramp = RampTo(n);
    EXPECT_EQ(ramp.ThreeN, 6442450938.0);
    EXPECT_NEAR(static_cast<double>(ramp.At(n / 2, 1.0, 0.0)), 0.5, 1e-15);
    EXPECT_NEAR(static_cast<double>(ramp.At(n, 1.0, 0.0)), 1.0, 1e-15);
}

} // namespace
