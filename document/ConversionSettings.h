#pragma once

// What a conversion reads besides the picture and its tones, with the window's defaults.
// Duration and range are used as given: the faces round typed values to single precision.
struct ConversionSettings {
    double DurationS = 5.0;
    double RangeDb = 60.0;
    // Coarsen a picture of more than 32 colours when it is opened (not when it is converted).
    bool Downgrade = true;
    // The sound fades in and out over this many milliseconds at its ends (0: no fade).
    double FadeMs = 0.0;
    // Triangular dither before the rounding to 16 bits.
    bool Dither = false;

    bool operator==(const ConversionSettings&) const = default;
};
