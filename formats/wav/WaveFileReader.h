#pragma once

#include "WaveFormat.h"

#include <cstdint>
#include <cstdio>

// How far into a file the format and data tags are looked for, in bytes.
constexpr int kWaveScanLimit = 8192;

struct TWaveScan {
    TWaveFormat Format;
    std::int32_t DataOffset = 0; // file offset of the first sample byte
    std::uint32_t DataSize = 0;  // 0: the file cannot be loaded
};

// Finds the format and the data chunk in the first kWaveScanLimit bytes of the file by a plain
// search for their tags, not a walk over the chunks. Returns the data size in bytes, or 0 when
// the file cannot be used. On success it fills format from the 18 bytes after the format tag's
// size field (bytes past the end of the file read as 0) and, when dataOffset is given, stores
// there the offset of the first sample byte.
std::uint32_t ScanWaveFile(const char* fileName, TWaveFormat& format, std::int32_t* dataOffset = nullptr);

// The same on a file opened for binary reading.
TWaveScan ScanWaveStream(std::FILE* file);

// Which bytes of a frame make one sample.
struct TSampleLayout {
    int SampleBytes = 2; // 1: unsigned 8-bit, 2: signed 16-bit little-endian
    int FrameBytes = 2;
    int Channel = 0;     // index of the sample within the frame
};

// Reads up to count frames from offset on and stores one 16-bit sample of each; stops at the
// end of the file or at an error and leaves the samples not read as they were.
void ReadWaveSamples(std::FILE* file, std::int32_t offset, const TSampleLayout& layout, short* samples, int count);
