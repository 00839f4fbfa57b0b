#pragma once

#include "ConversionSettings.h"
#include "media/Sound.h"
#include "palette/ColorTable.h"
#include "synth/ImageToSound.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

class LiveConversion;
class PictureSignal;

// Everything a conversion reads, taken from a document at one moment. The picture is shared,
// never written after its census, so a conversion may run on any thread while the document
// goes on changing. Take one from Document::Snapshot: a default-made one default-constructs
// its table, which takes notes from the process-wide note sequence (palette/TColorTone.h).
struct ConversionInput {
    std::shared_ptr<PictureSignal> Picture; // only read; null: nothing to convert
    ColorTable Table;
    ConversionSettings Settings;
    bool ReferenceForms = false; // the plain census and conversion, for benchmarking
    // Which state of the document this is: it grows with every change of the picture, the
    // tones or the settings, so that a result of an older snapshot can be told from the
    // latest one's.
    std::uint64_t Generation = 0;
};

struct ConvertedSound {
    std::optional<std::string> Error; // why there is no sound
    Sound Result;                     // 16-bit at 44100 Hz, normalised to full range; mono unless a colour is panned
    std::vector<float> Mix;           // the same sound as floats (faded), the source of deeper and lossy files
    bool Stopped = false;             // stopped early: the rest of the sound is silent
};

// Converts the input's picture into sound. Plain and free of shared state: callable off the
// window's thread, several at once, each calling its own callbacks from the thread it runs on.
ConvertedSound ConvertSnapshot(const ConversionInput& input, const ConversionCallbacks& callbacks = {});

// The same conversion through a live conversion, which keeps what the next change of the same
// picture can use again: the same sound in a part of the time. Nothing when stop was asked
// before the end. The plain forms (ReferenceForms) go the whole way.
std::optional<ConvertedSound> ConvertSnapshotLive(const ConversionInput& input, LiveConversion& live,
                                                  std::stop_token stop);
