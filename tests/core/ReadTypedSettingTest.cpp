/*
 * Checks that a typed number comes back as a double already rounded to single precision, so "5.1"
 * gives 5.099999904632568, and that the given separator decides whether "5,1" reads as 5.1 or
 * stops at 5.
 */
#include "core/NumberText.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(ReadTypedSetting, ReadsTheTextAsTheWindowDoesInSinglePrecision)
{
    // 1e39 is a finite double but lies beyond the largest float, about 3.4e38, so single precision
    // turns it into infinity.
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* text;
        char decimalSeparator;
        double expected;
    };
    const Case cases[] = {
        {"5.1", '.', 5.099999904632568},
        {"5,1", ',', 5.099999904632568},
        {"5,1", '.', 5.0},
        {"60", '.', 60.0},
        {"0.1", '.', 0.10000000149011612},
        {"seconds", '.', 0.0},
        {"1e39", '.', kInfinity},
        {"-1e39", '.', -kInfinity},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" with '" << c.decimalSeparator << "'");
        EXPECT_EQ(ReadTypedSetting(c.text, c.decimalSeparator), c.expected);
    }
}

} // namespace
