#pragma once

#include "SoundFileKind.h"

#include <span>
#include <string>

typedef struct sf_private_tag SNDFILE;

// A sound file (mono unless told) written through libsndfile into an open file, block by block, so that a
// long sound needs no copy of itself in memory. The kind must take the sample rate as it is (no
// Opus at 44100 Hz). The bytes are those SoundFileEncoder::Encode gives for the whole sound.
class SoundFileStream {
public:
    SoundFileStream() = default;
    ~SoundFileStream();
    SoundFileStream(const SoundFileStream&) = delete;
    SoundFileStream& operator=(const SoundFileStream&) = delete;

    // Writes into file, which stays open and the caller's; false when libsndfile refuses.
    bool Open(int file, SoundFileKind kind, int sampleRate, int channels = 1);
    bool Write(std::span<const short> samples);
    // Full scale is 1.0.
    bool Write(std::span<const float> samples);
    // Finishes the file's header; false when that fails.
    bool Close();
    // Why the last call returned false.
    const std::string& Error() const { return m_Error; }

private:
    bool Fail(const std::string& what);

    SNDFILE* m_pSound = nullptr;
    SoundFileKind m_Kind = SoundFileKind::Wav16;
    std::string m_Error;
};
