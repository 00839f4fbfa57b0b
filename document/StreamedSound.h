#pragma once

#include "Conversion.h"
#include "Document.h"
#include "formats/soundfile/SoundFileKind.h"
#include "synth/ConversionStream.h"

#include <optional>
#include <string>
#include <vector>

// A conversion whose sound goes to its file as it is made, never held whole: the converter's
// way, so that its memory does not grow with the duration (an hour held whole took 924 MiB).
// The sound is made twice: once for its peak, which the scaling to full range needs before
// the first sample is written, and again as it is written (the synthesis costs under a second
// an hour). The file holds the bytes Document::SaveSound or SaveSoundAs write of the whole
// sound that Document::Convert makes of the same input.
class StreamedSound {
public:
    explicit StreamedSound(ConversionInput input);

    // Whether the input streams: a picture, the fast forms, and a sound that is planned and not
    // empty. The others go the whole way, which gives the refusals and the empty files.
    bool Ok() const;

    // The first pass, with the callbacks as Document::Convert calls them and the same report:
    // a stop leaves the rest of the sound silent, in this pass and the next.
    ConversionReport Measure(const ConversionCallbacks& callbacks = {});

    // Writes the measured sound: the program's 16-bit WAV when kind is nothing, else a file of
    // the kind as Document::SaveSoundAs writes it (highestToneHz as there), whole or not at all.
    std::optional<std::string> Save(const std::string& path, std::optional<SoundFileKind> kind,
                                    double highestToneHz);

private:
    std::optional<std::string> SaveWave(const std::string& path);
    std::optional<std::string> SaveEncoded(const std::string& path, SoundFileKind kind, double highestToneHz);
    // The next items values (whole frames), made into `to`.
    bool Fill(float* to, std::size_t items);

    ConversionInput m_Input;
    std::optional<ConversionStream> m_Stream;
    float m_Peak = 0.0f;
    bool m_bMeasured = false;
    std::vector<float> m_Block; // the values being scaled to 16 bits
};
