#pragma once

#include "Sound.h"
#include "formats/wav/WaveFormat.h"
#include "formats/wav/WaveSamples.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

// A sound: signed 16-bit samples with the wave format that describes them, saved to and
// loaded from WAV files. The window shows it with its waveform view (app/TWaveformView).
class TControl;

class WaveSignal {
public:
    WaveSignal() = default;
    virtual ~WaveSignal();
    WaveSignal(const WaveSignal&) = delete;
    WaveSignal& operator=(const WaveSignal&) = delete;

    // Replaces format, samples and count from a WAV file (a name ending in ".wav" or ".wave").
    // Nothing when it did; otherwise nothing changed, and the text is the message that says why
    // (empty when there is nothing to say: no name, a cancelled channel question, a file of
    // another name that holds WAV chunks).
    std::optional<std::string> LoadFile(const char* fileName);
    // Writes a 16-bit PCM WAV file; the message with the reason when the file was not written
    // completely, which leaves an earlier file of that name as it was.
    std::optional<std::string> SaveFile(const char* fileName) const;
    void UpdateHint(TControl* control);
    // A buffer of count silent samples; the format stays. False for a negative count (nothing
    // changes), while the device plays the buffer (nothing changes), or when the buffer cannot
    // be allocated (the object is left empty).
    virtual bool SetLength(int count);

    // Takes SampleCount() values from data, scaled so that the largest magnitude becomes 32767,
    // and sets the format to 16-bit PCM at rate. False when every value is 0: the samples stay.
    bool FillFromFloats(const float* data, int rate, short channels);
    // The same scale with triangular dither (TpdfDither) added before rounding to the nearest
    // step, which leaves no trace of the sound in its rounding error; one sequence from its
    // start, so the same values are always dithered alike.
    bool FillFromFloatsDithered(const float* data, int rate, short channels);
    // The factor by which FillFromFloats scales these values: 32767 over their peak, in single
    // precision where it holds it; 0 when every value is 0.
    static double FullScaleFactor(const float* data, int count);
    // Holds a copy of the sound's samples in its format; false (the object left empty) when
    // the buffer cannot be allocated or the device plays the present one.
    bool TakeSound(const Sound& sound);
    // A copy of the samples in their format.
    Sound ToSound() const;

    const short* Samples() const { return m_pSamples.get(); }
    int SampleCount() const { return m_nSamples; }
    const WaveFormat& Format() const { return m_Format; }
    // A new object has no format until the first fill or load.
    bool HasFormat() const { return m_Format.FormatTag != 0; }
    bool IsPlaying() const { return m_bPlaying; }

protected:
    using SampleBuffer = WaveSampleBuffer;

    // count zeroed samples, or null when they cannot be allocated.
    static SampleBuffer AllocateSamples(int count);
    void ReplaceSamples(SampleBuffer samples, int count);

    SampleBuffer m_pSamples; // null until the first SetLength or Load
    int m_nSamples = 0;
    // True while the output device plays m_pSamples (PlayableWaveSignal): the buffer must then
    // stay as it is.
    bool m_bPlaying = false;
    WaveFormat m_Format;     // all zero until the first fill or load

private:
    std::string LoadOtherKind(const std::string& name);
};
