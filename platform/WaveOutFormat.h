#pragma once

#include <cstdint>

constexpr std::uint16_t kWaveOutFormatPcm = 1;

// The sample format an output device is opened for: interleaved linear PCM, unsigned 8-bit or
// signed 16-bit little-endian samples.
struct TWaveOutFormat {
    std::uint16_t FormatTag = 0;
    std::uint16_t Channels = 0;
    std::uint32_t SamplesPerSec = 0;
    std::uint16_t BitsPerSample = 0;

    int FrameBytes() const { return Channels * (BitsPerSample / 8); }
};
