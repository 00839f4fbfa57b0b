#pragma once

#include "WaveFormat.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

// The three containers of WAV data that are read: RIFF (little-endian), RIFX (the same with
// every number big-endian, samples included) and RF64 (RIFF whose 32-bit sizes are 0xFFFFFFFF,
// the real ones standing in a "ds64" chunk, for files past 4 GiB).
enum class WaveContainer { Riff, Rifx, Rf64 };

// Where a file's format and samples are, or why they cannot be found.
struct WaveScan {
    WaveContainer Container = WaveContainer::Riff;
    // The first 18 bytes of the format chunk's body, as numbers of this machine; bytes past the
    // end of the file read as 0.
    WaveFormat Format;
    std::uint64_t FormatBodySize = 0;
    // Integer PCM: format tag 1, or the extensible form whose subformat is PCM.
    bool Pcm = false;
    std::uint64_t DataOffset = 0; // file offset of the first sample byte
    // The data chunk's size, capped at what the file holds: a size that promises more (a cut
    // recording; sox writing to a pipe leaves 0x7FFFF000) is not believed.
    std::uint64_t DataSize = 0;
    // Why the file is no WAV file to load; none when both chunks were found.
    std::optional<std::string> Refusal;

    bool Found() const { return !Refusal; }
};

// Walks the chunks of a WAV file from its start (a 4-byte id, a 4-byte size, the body and a pad
// byte after an odd size) to the first "fmt " and the first "data" chunk. The size of the form
// is not trusted. A data size of 0xFFFFFFFF, or of 0 where no chunk follows, as programs writing
// to a pipe leave it, runs to the end of the file; a data size of 0 before another chunk (a LIST
// after an empty data chunk) is an empty data chunk.
WaveScan ScanWaveStream(std::FILE* file);
// The same on a named file; a missing file, a folder or a special file is refused with its reason.
WaveScan ScanWave(const std::string& fileName);

// The reader's old interface, for the MP3 step: the data size in bytes (at most 0xFFFFFFFF), or 0
// when the file cannot be used or holds no samples. On success it fills format and, when
// dataOffset is given, the offset of the first sample byte (below 2^31).
std::uint32_t ScanWaveFile(const char* fileName, WaveFormat& format, std::int32_t* dataOffset = nullptr);

// Which bytes of a frame make one sample.
struct SampleLayout {
    int SampleBytes = 2; // 1: unsigned 8-bit, 2: signed 16-bit
    int FrameBytes = 2;
    int Channel = 0;     // index of the sample within the frame
    bool BigEndian = false;
};

// Reads up to count frames from offset on and stores one 16-bit sample of each; stops at the
// end of the file or at an error and leaves the samples not read as they were.
void ReadWaveSamples(std::FILE* file, std::uint64_t offset, const SampleLayout& layout, short* samples, int count);
