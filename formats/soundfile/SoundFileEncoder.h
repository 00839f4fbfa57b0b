#pragma once

#include "SoundFileKind.h"
#include "core/FileError.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A sound's samples handed over in order: fills `to` with the next `items` samples (whole
// frames, interleaved). False when they cannot be had, which ends the encoding without a file.
template <typename Sample> using SampleSource = std::function<bool(Sample* to, std::size_t items)>;
using ByteObserver = std::function<void(const void* bytes, std::size_t count, long long position)>;

// Why an encoding written into an open file left no file: a failed write's error number (the
// file system's reason, such as ENOSPC), which comes first, else the encoder's message.
struct FileEncodingError {
    std::optional<FileError> Write;
    std::string Message;
};

// The failure of an encoding whose writes gave writeError (0 for none) and whose encoder gave
// error; nothing when neither failed.
std::optional<FileEncodingError> EncodingFailure(int writeError, std::optional<std::string> error);

struct EncodedSound {
    std::vector<unsigned char> Bytes; // the whole file
    std::optional<std::string> Error; // why there is none
    bool Ok() const { return !Error; }
};

// Encodes a sound into a file's bytes in memory through libsndfile, so that the file itself can
// be written whole or not at all. Opus takes no 44100 Hz: its sound is resampled to 48000 Hz
// first (soxr, keeping every tone up to 21 kHz). Samples of several channels interleave frame
// by frame.
class SoundFileEncoder {
public:
    // 16-bit samples, as the sound object holds them.
    static EncodedSound Encode(SoundFileKind kind, std::span<const short> samples, int sampleRate, int channels = 1);
    // Full scale is 1.0; a float WAV keeps every value exactly, beyond full scale too.
    // compressionLevel, 0 (best) to 1, is libsndfile's; below 0 it keeps its own.
    static EncodedSound Encode(SoundFileKind kind, std::span<const float> samples, int sampleRate, int channels = 1,
                               double compressionLevel = -1.0);
    // 24-bit samples (-8388608 ... 8388607) for Wav24 and Flac24.
    static EncodedSound Encode24(SoundFileKind kind, std::span<const int> samples, int sampleRate, int channels);
    // The largest magnitude that libsndfile decodes from a file's bytes (full scale 1.0) within
    // the length of the sound encoded (frames at sampleRate), or nothing when it cannot read
    // them. (Past the end its Opus reader gives the last packet's padding, which players
    // trim.)
    static std::optional<double> DecodedPeak(const std::vector<unsigned char>& bytes, long long frames,
                                             int sampleRate);
    // The same encodings written into an open file (read and write, empty) as they are made,
    // items samples from the source, instead of into memory: the same bytes.
    static std::optional<FileEncodingError> EncodeInto(int file, SoundFileKind kind, const SampleSource<short>& source,
                                                       long long items, int sampleRate, int channels);
    // observer, when given, sees every write first: its bytes and where in the file they go.
    static std::optional<FileEncodingError> EncodeInto(int file, SoundFileKind kind, const SampleSource<float>& source,
                                                       long long items, int sampleRate, int channels,
                                                       double compressionLevel = -1.0,
                                                       const ByteObserver& observer = {});
    static std::optional<FileEncodingError> Encode24Into(int file, SoundFileKind kind, const SampleSource<int>& source,
                                                         long long items, int sampleRate, int channels);
    // DecodedPeak of an open file's bytes, read as they lie in the file.
    static std::optional<double> DecodedPeak(int file, long long frames, int sampleRate);
    // Why this system writes no file of the kind, or nothing when it does: a library that the
    // kind needs cannot be loaded (libsndfile; soxr for Opus, LAME for MP3; without libogg or
    // libopus an Opus file's peak is read back through libsndfile), or this libsndfile lacks
    // the format.
    static std::optional<std::string> CannotWrite(SoundFileKind kind);
};
