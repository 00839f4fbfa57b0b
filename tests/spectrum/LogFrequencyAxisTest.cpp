/*
 * Checks the mapping between frequencies and positions on a logarithmic axis, and the rows that
 * Spectrogram lays over such an axis. Both directions are tested, together with the values at and
 * beyond the ends.
 */
#include "spectrum/LogFrequencyAxis.h"
#include "spectrum/Spectrogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(LogFrequencyAxis, SpacesOctavesEvenlyFromTheLowestToTheHighestFrequency)
{
    const LogFrequencyAxis axis(16.0, 16384.0); // ten octaves
    struct Case {
        double frequencyHz;
        double position;
    };
    // The position is log2(f / 16) / 10, so 512 Hz, five octaves up, is at 0.5. Values beyond the
    // ends go on past 0 and 1 and are not clamped.
    const Case cases[] = {
        {16.0, 0.0}, {32.0, 0.1}, {512.0, 0.5}, {16384.0, 1.0}, {8.0, -0.1}, {32768.0, 1.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequencyHz);
        EXPECT_NEAR(axis.PositionOf(c.frequencyHz), c.position, 1e-12);
        EXPECT_NEAR(axis.FrequencyAt(c.position), c.frequencyHz, c.frequencyHz * 1e-12);
    }
    EXPECT_EQ(axis.PositionOf(0.0), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(axis.PositionOf(-5.0), -std::numeric_limits<double>::infinity());
}

TEST(LogFrequencyAxis, RowsOfTheSpectrumSpanTheAxisWithoutGaps)
{
    std::vector<short> samples(1000, 0);
    const Spectrogram spectrum = Spectrogram::Analyse(samples.data(), 1000, 44100);
    struct Case {
        double frequencyHz;
        int row;
    };
    // The lower end belongs to the axis, 22000 Hz does not. The geometric mean is the middle, row
    // 256 of 512.
    const Case cases[] = {
        {16.0, 0},
        {std::nextafter(16.0, 0.0), -1},
        {std::sqrt(16.0 * 22000.0), 256},
        {21999.0, 511},
        {22000.0, -1},
        {0.0, -1},
        {std::numeric_limits<double>::quiet_NaN(), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequencyHz);
        EXPECT_EQ(spectrum.RowAt(c.frequencyHz), c.row);
    }
    for (int row = 0; row < spectrum.Rows(); ++row)
        ASSERT_EQ(spectrum.RowAt(spectrum.RowFrequency(row)), row);
}
