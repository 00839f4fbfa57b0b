#pragma once

#include <cstdint>
#include <string>

constexpr std::uint16_t kWaveOutFormatPcm = 1;

// The sample format an output device is opened for: interleaved linear PCM, unsigned 8-bit or
// signed 16-bit little-endian samples.
struct TWaveOutFormat {
    std::uint16_t FormatTag = 0;
    std::uint16_t Channels = 0;
    std::uint32_t SamplesPerSec = 0;
    std::uint16_t BitsPerSample = 0;

    int FrameBytes() const { return Channels * (BitsPerSample / 8); }
    // For messages, such as "PCM, 16-bit, 1 channel(s), 44100 Hz".
    std::string Description() const
    {
        const std::string kind = FormatTag == kWaveOutFormatPcm ? "PCM" : "format " + std::to_string(FormatTag);
        return kind + ", " + std::to_string(BitsPerSample) + "-bit, " + std::to_string(Channels) + " channel(s), " +
               std::to_string(SamplesPerSec) + " Hz";
    }
};
