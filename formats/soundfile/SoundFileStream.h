#pragma once

#include "SoundFileKind.h"

#include <optional>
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

    // Each step gives the message when it fails ("cannot write KIND: reason").
    // Writes into file, which stays open and the caller's; fails when libsndfile refuses.
    std::optional<std::string> Open(int file, SoundFileKind kind, int sampleRate, int channels = 1);
    std::optional<std::string> Write(std::span<const short> samples);
    // Full scale is 1.0.
    std::optional<std::string> Write(std::span<const float> samples);
    // Finishes the file's header.
    std::optional<std::string> Close();

private:
    std::string Failure(const std::string& what) const;

    SNDFILE* m_pSound = nullptr;
    SoundFileKind m_Kind = SoundFileKind::Wav16;
};
