#pragma once

#include "Conversion.h"
#include "Document.h"
#include "formats/soundfile/SoundFileKind.h"
#include "synth/ConversionStream.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A conversion whose sound goes to its file as it is made, never held whole: the converter's
// way, so that its memory does not grow with the duration (an hour held whole took 924 MiB).
// A long sound is made twice: once for its peak, which the scaling to full range needs before
// the first sample is written, and again as it is written (the synthesis costs under a second
// an hour); a sound of up to 32 MiB of floats (three minutes in mono) is kept from the first
// pass instead. The file holds the bytes Document::SaveSound or SaveSoundAs write of the whole
// sound that Document::Convert makes of the same input.
class StreamedSound {
public:
    // A sound of up to mostHeldValues samples is kept from the first pass.
    static constexpr long long kMostHeldValues = 1 << 23;
    explicit StreamedSound(ConversionInput input, long long mostHeldValues = kMostHeldValues);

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

    // The measured sound's peak magnitude, before it is scaled.
    float Peak() const { return m_Peak; }
    // The measured sound's 16-bit samples as its WAV file holds them, the next items values at
    // each call from the first on: for further files made of the same sound. The function
    // keeps what it makes them with; it must not outlive this sound, nor run beside Save.
    std::function<bool(short* to, std::size_t items)> Samples16();

private:
    class PieceSupply;
    struct SampleReader;

    std::optional<std::string> SaveWave(const std::string& path);
    std::optional<std::string> SaveEncoded(const std::string& path, SoundFileKind kind, double highestToneHz);

    ConversionInput m_Input;
    std::optional<ConversionStream> m_Stream;
    float m_Peak = 0.0f;
    bool m_bMeasured = false;
    std::vector<float> m_Block; // the values being scaled to 16 bits
    long long m_nMostHeldValues = kMostHeldValues;
    std::vector<float> m_Held;  // the whole sound from the first pass, when it is short
};

// The sound's pieces made on a thread of their own (itself mixing on the threads it may use)
// while the caller's thread takes the pieces made before: the synthesis and the encoding
// overlap. A few pieces wait at most.
class StreamedSound::PieceSupply {
public:
    // The pieces come from the stream, or from held, the whole sound, when it is not empty.
    PieceSupply(ConversionStream& stream, const std::vector<float>& held);
    ~PieceSupply();
    PieceSupply(const PieceSupply&) = delete;
    PieceSupply& operator=(const PieceSupply&) = delete;

    // Makes the sound again from its first frame.
    void Restart();
    // The next items values (whole frames); false when they could not be made.
    bool Fill(float* to, std::size_t items);

private:
    static constexpr int kPieces = 3;

    void Stop();
    void Make();

    ConversionStream& m_Stream;
    const std::vector<float>& m_Held;
    std::size_t m_nHeldTaken = 0;
    std::vector<std::vector<float>> m_Pieces;
    std::vector<long long> m_Values;   // how many values each holds
    long long m_nMade = 0;             // pieces made since the start
    long long m_nTaken = 0;            // pieces taken whole
    std::size_t m_nOffset = 0;         // values taken of the piece being taken
    bool m_bEnd = false;               // the maker made the last piece
    bool m_bFailed = false;
    bool m_bStopping = false;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::thread m_Maker;
};
