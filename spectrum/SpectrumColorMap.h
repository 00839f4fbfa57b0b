#pragma once

#include <cstdint>

struct SpectrumRgb {
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;

    friend bool operator==(const SpectrumRgb&, const SpectrumRgb&) = default;
};

// The colour of a loudness level from 0 (quiet: dark violet) to 1 (loud: yellow) on a perceptual
// map whose lightness rises steadily, so that the picture reads the same in grey and to colour-blind
// eyes. Levels outside 0 ... 1 take the nearest end; a level that is no number counts as quiet.
SpectrumRgb SpectrumColor(double level);
