#pragma once

#include "WaveFormat.h"

#include <cstdint>
#include <cstdio>

// A data chunk of either size runs to the end of the file: writers that cannot seek back to
// fill in the size (ffmpeg writing to a pipe) leave one of them there.
constexpr std::uint32_t kDataSizeUnknown = 0xFFFFFFFF;
constexpr std::uint32_t kDataSizeUnset = 0;

struct TWaveScan {
    TWaveFormat Format;
    // Integer PCM: format tag 1, or the extensible form whose subformat is PCM.
    bool Pcm = false;
    std::int32_t DataOffset = 0; // file offset of the first sample byte
    std::uint32_t DataSize = 0;  // 0: the file cannot be loaded
};

// Walks the chunks of a RIFF WAVE file from its start (a 4-byte id, a 4-byte size, the body
// and a pad byte after an odd size) to the first "fmt " and the first "data" chunk. Returns
// the data size in bytes, or 0 when the file cannot be used. On success it fills format from
// the first 18 bytes of the format chunk's body (bytes past the end of the file read as 0)
// and, when dataOffset is given, stores there the offset of the first sample byte.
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
