/*
 * Checks a sine generator that rotates the pair (Value, Quadrature) by a fixed angle instead of
 * calling sin for each sample. Init sets the pair to the amplitude times the sine and cosine of
 * the phase, and derives CosW and SinW from the step. Next returns the current Value and then
 * turns the pair backwards, so result k is amplitude * sin(phase - k * w). Since each call builds
 * on the previous pair, the tests look at long runs as well as single steps and their rounding.
 */
#include "synth/TToneOscillator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
// 440 Hz at 44100 samples per second.
const double kStep440 = 440.0 * 2.0 * kPi / 44100.0;

// Takes the oscillator by value, so the calls to Next advance a copy and leave the caller's state
// alone.
std::vector<double> FirstResults(TToneOscillator oscillator, int count)
{
    std::vector<double> results;
    for (int k = 0; k < count; ++k)
        results.push_back(oscillator.Next());
    return results;
}

TToneOscillator Started(double amplitude, double w, double phase)
{
    TToneOscillator oscillator;
    oscillator.Init(amplitude, w, phase);
    return oscillator;
}

TEST(TToneOscillator, GivesTheSineOfItsPhaseTurningBackwardsStepByStep)
{
    struct Case {
        const char* name;
        double amplitude;
        double w;
        double phase;
        std::vector<double> expected;
        // Applies to the short expected list. Zero demands exact equality, which holds for "no
        // step" because CosW = 1 and SinW = 0 leave Value unchanged.
        double tolerance;
    };
    const Case cases[] = {
        {"quarter turns", 1.0, kPi / 2, 0.0, {0.0, -1.0, 0.0, 1.0, 0.0}, 1e-15},
        {"440 Hz from phase 0", 1.0, kStep440, 0.0, {0.0, -0.0626483, -0.1250505}, 5e-8},
        {"440 Hz from a quarter turn, amplitude 2", 2.0, kStep440, kPi / 2, {2.0}, 0.0},
        {"no step", 0.5, 0.0, 1.0, std::vector<double>(5, std::sin(1.0) * 0.5), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> results = FirstResults(Started(c.amplitude, c.w, c.phase), 1000);
        for (std::size_t k = 0; k < c.expected.size(); ++k)
            EXPECT_NEAR(results[k], c.expected[k], c.tolerance) << "result " << k;
        // The step is arccos(CosW), a hair off w, so the phase drifts slowly.
        for (std::size_t k = 0; k < results.size(); ++k)
            ASSERT_NEAR(results[k], c.amplitude * std::sin(c.phase - static_cast<double>(k) * c.w), 1e-11 * c.amplitude)
                << "result " << k;
    }
}

TEST(TToneOscillator, TakesItsStepFromTheCosineAndANonNegativeSine)
{
    const TToneOscillator still = Started(1.0, 0.0, 0.0);
    EXPECT_EQ(still.CosW, 1.0);
    EXPECT_EQ(still.SinW, 0.0);
    // For 4.0 and 6.0, which lie between pi and 2 pi, sin(w) is negative and SinW holds its
    // magnitude.
    for (double w : {0.5, 2.0, 4.0, 6.0}) {
        SCOPED_TRACE(w);
        EXPECT_GE(Started(1.0, w, 0.0).SinW, 0.0);
        EXPECT_NEAR(Started(1.0, w, 0.0).SinW, std::fabs(std::sin(w)), 1e-15);
    }
}

// 1 - CosW^2 formed from the product rounded to 64 bits; in doubles the product would lose
// 11 more bits and the sines would end ...5bdp-4 and ...b91dp-7.
TEST(TToneOscillator, TakesItsSineFromOneMinusTheCosineSquaredInExtendedPrecision)
{
    struct Case {
        double frequencyHz;
        double cosW;
        double sinW;
    };
    const Case cases[] = {
        {440.0, 0x1.fefe87d5f3914p-1, 0x1.009b8777f35abp-4},
        {100.0, 0x1.fff2b26372f96p-1, 0x1.d2d95e3e0b951p-7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frequencyHz << " Hz");
        const TToneOscillator oscillator = Started(1.0, c.frequencyHz * 2.0 * kPi / 44100.0, 0.0);
        // SinW is derived from CosW, so its last bits can be compared only once the cosine matches
        // exactly.
        ASSERT_EQ(oscillator.CosW, c.cosW);
        EXPECT_EQ(oscillator.SinW, c.sinW);
    }
}

TEST(TToneOscillator, AStepBeyondHalfATurnSoundsAsItsAlias)
{
    const double w = 1.0;
    const std::vector<double> tone = FirstResults(Started(1.0, w, 0.3), 200);
    // 2 pi - w has the same cosine as w, and its negative sine becomes positive in SinW, so both
    // oscillators turn by the same step.
    const std::vector<double> alias = FirstResults(Started(1.0, 2.0 * kPi - w, 0.3), 200);
    for (std::size_t k = 0; k < tone.size(); ++k)
        ASSERT_NEAR(alias[k], tone[k], 1e-13) << "result " << k;
}

TEST(TToneOscillator, KeepsItsMagnitudeForASecondOf440Hz)
{
    TToneOscillator oscillator = Started(1.0, kStep440, 0.0);
    for (int k = 0; k < 44100; ++k)
        oscillator.Next();
    // A rotation keeps the length of the pair only while CosW^2 + SinW^2 is 1; an error there
    // would compound over 44100 calls.
    EXPECT_NEAR(std::hypot(oscillator.Value, oscillator.Quadrature), 1.0, 1e-12);
}

TEST(TToneOscillator, HandsOutTheQuadratureOfTheResultItReturns)
{
    TToneOscillator oscillator = Started(1.5, kStep440, 0.7);
    for (int k = 0; k < 5; ++k) {
        // Both fields are read before the call because Next overwrites them with the following
        // sample.
        const double expectedValue = oscillator.Value;
        const double expectedQuadrature = oscillator.Quadrature;
        // A value the oscillator cannot produce here, so an output that was never written shows
        // up.
        double quadrature = -99.0;
        EXPECT_EQ(oscillator.Next(&quadrature), expectedValue);
        EXPECT_EQ(quadrature, expectedQuadrature);
    }
    EXPECT_NEAR(oscillator.Quadrature, 1.5 * std::cos(0.7 - 5 * kStep440), 1e-14);
}

TEST(TToneOscillator, ANewOscillatorIsSilentForEver)
{
    TToneOscillator oscillator;
    for (int k = 0; k < 10; ++k) {
        double quadrature = -99.0;
        EXPECT_EQ(oscillator.Next(&quadrature), 0.0);
        EXPECT_EQ(quadrature, 0.0);
    }
}

// Plain double arithmetic would round (1 + 2^-30)^2 to 1 + 2^-29 before the cancellation and
// lose the 2^-60 that the extended product keeps.
TEST(TToneOscillator, FormsEachNewValueInExtendedPrecisionBeforeRounding)
{
    // The square is 1 + 2^-29 + 2^-60, which needs 61 significant bits: more than the 53 of a
    // double, within the 64 of the extended format.
    const double nearOne = 1.0 + std::ldexp(1.0, -30);
    const double expected = std::ldexp(1.0, -29) + std::ldexp(1.0, -60);

    TToneOscillator value;
    // The fields are set directly, not through Init, and form no true rotation. The new Value is
    // Value * CosW - Quadrature * SinW = nearOne^2 - 1, which leaves just the small terms.
    value.Value = nearOne;
    value.CosW = nearOne;
    value.Quadrature = 1.0;
    value.SinW = 1.0;
    value.Next();
    EXPECT_EQ(value.Value, expected);

    TToneOscillator quadrature;
    quadrature.Value = nearOne;
    quadrature.SinW = nearOne;
    // The new Quadrature is Quadrature * CosW + Value * SinW, so -1 cancels the leading 1 of
    // nearOne^2. It must use the old Value, not the one computed in the same call.
    quadrature.Quadrature = -1.0;
    quadrature.CosW = 1.0;
    quadrature.Next();
    EXPECT_EQ(quadrature.Quadrature, expected);
}

} // namespace
