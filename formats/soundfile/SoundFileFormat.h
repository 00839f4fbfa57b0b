#pragma once

#include "SoundFileKind.h"

#include <sndfile.h>

#include <algorithm>
#include <span>

// libsndfile hands one write to the encoder in one piece, and its Ogg Vorbis writer crashes
// inside libvorbis on a piece of 48 s at 44100 Hz (libvorbis puts all it was given on the
// stack): every encoder gets the sound in blocks of this many frames, as the encoders' own
// programs feed them.
constexpr int kFramesPerWrite = 4096;

// libsndfile's format for the kind.
inline int FormatOf(SoundFileKind kind)
{
    switch (kind) {
    case SoundFileKind::Wav16:
        return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case SoundFileKind::WavFloat:
        return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    case SoundFileKind::Flac:
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case SoundFileKind::OggVorbis:
        return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case SoundFileKind::OggOpus:
        return SF_FORMAT_OGG | SF_FORMAT_OPUS;
    case SoundFileKind::Mp3:
        return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    case SoundFileKind::Wav24:
        return SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    case SoundFileKind::Flac24:
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
    }
    return 0;
}

// Writes the samples kFramesPerWrite at a time; false when a write falls short.
template <typename Sample>
inline bool WriteInBlocks(SNDFILE* sound, std::span<const Sample> samples,
                   sf_count_t (*write)(SNDFILE*, const Sample*, sf_count_t))
{
    const sf_count_t total = static_cast<sf_count_t>(samples.size());
    for (sf_count_t done = 0; done < total; done += kFramesPerWrite) {
        const sf_count_t count = std::min<sf_count_t>(kFramesPerWrite, total - done);
        if (write(sound, samples.data() + done, count) != count)
            return false;
    }
    return true;
}
