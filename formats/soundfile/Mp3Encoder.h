#pragma once

#include "SoundFileEncoder.h"

#include <span>

// MP3 through LAME itself rather than through libsndfile, which leaves LAME's lowpass where the
// bit rate puts it (17.5 kHz at the quality it asks for) and drops every tone above it.
// Full scale is 1.0; samples of two channels interleave.
class Mp3Encoder {
public:
    // lowpassHz 0 lets LAME choose; otherwise its lowpass starts there (LAME takes up to 20 kHz
    // from us).
    static EncodedSound Encode(std::span<const float> samples, int sampleRate, int channels, int lowpassHz);
    // The same bytes written into an open file (empty) as they are made, frames from the source.
    static std::optional<FileEncodingError> EncodeInto(int file, const SampleSource<float>& source, long long frames,
                                                       int sampleRate, int channels, int lowpassHz);

    static constexpr int kHighestLowpassHz = 20000;
};
