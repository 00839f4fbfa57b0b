#pragma once

#include <cstdint>

constexpr std::uint16_t kWaveFormatPcm = 1;

// The wave format record: the 18 bytes at the start of a WAV file's format chunk, in the
// order in which they are stored there (little-endian on disk).
struct WaveFormat {
    std::uint16_t FormatTag = 0;
    std::uint16_t Channels = 0;
    std::uint32_t SamplesPerSec = 0;
    std::uint32_t AvgBytesPerSec = 0;
    std::uint16_t BlockAlign = 0;
    std::uint16_t BitsPerSample = 0;
    std::uint16_t ExtraSize = 0;

    bool operator==(const WaveFormat&) const = default;
};

constexpr int kWaveFormatSize = 18;

// 16-bit mono PCM at the given rate: what a conversion produces and what loading a file yields.
constexpr WaveFormat MonoPcm16Format(std::uint32_t samplesPerSec)
{
    return {kWaveFormatPcm, 1, samplesPerSec, 2 * samplesPerSec, 2, 16, 0};
}
