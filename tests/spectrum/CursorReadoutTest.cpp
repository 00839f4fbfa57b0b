/*
 * Checks the cursor text: time, frequency and, above 0 Hz, the nearest note.
 */
#include "spectrum/CursorReadout.h"

#include <gtest/gtest.h>

TEST(CursorReadout, ShowsTimeFrequencyAndTheNearestNote)
{
    struct Case {
        double timeS;
        double frequencyHz;
        char separator;
        const char* text;
    };
    // The separator replaces both decimal points. A4 gives way to A#4 half a semitone up, at 440 *
    // 2^(1/24), about 452.9 Hz.
    const Case cases[] = {
        {1.25, 440.0, '.', "1.25 s  440.0 Hz  A4"},
        {0.0, 16.352, ',', "0,00 s  16,4 Hz  C0"},
        {59.996, 21999.96, '.', "60.00 s  22000.0 Hz  F10"},
        {3.0, 452.0, '.', "3.00 s  452.0 Hz  A4"},
        {3.0, 454.0, '.', "3.00 s  454.0 Hz  A#4"},
        {0.5, 0.0, '.', "0.50 s  0.0 Hz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CursorReadout(c.timeS, c.frequencyHz, c.separator), c.text);
    }
}
