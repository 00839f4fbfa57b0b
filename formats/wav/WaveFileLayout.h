#pragma once

#include "WaveFormat.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

constexpr int kWaveHeaderSize = 44;
// Samples per write when saving; the odd number is the one the file format has always used.
constexpr int kSamplesPerPiece = 32678;

using WaveHeader = std::array<std::uint8_t, kWaveHeaderSize>;
// Takes one piece of the file; returns false when it could not be written.
using ByteSink = std::function<bool(const void* bytes, std::size_t size)>;

// The 44-byte header of a PCM file holding nSamples samples in the given format. Byte rate
// and block align are computed from the channels and bits, not taken from the format.
WaveHeader MakeWaveHeader(const WaveFormat& format, int nSamples);

// Hands the header and then the samples, in pieces of at most kSamplesPerPiece, to sink;
// stops at the first piece that fails and returns false.
bool WriteWaveFile(const WaveFormat& format, const short* samples, int nSamples, const ByteSink& sink);
