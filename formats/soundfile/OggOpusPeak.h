#pragma once

#include "OggOpusDecoder.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// The peak that SoundFileEncoder::DecodedPeak finds in an Ogg Opus file, found while the file
// is written: its bytes are handed over as the encoder writes them, and a thread of its own
// decodes them (OggOpusDecoder) beside the encoding instead of after it.
class OggOpusPeak {
public:
    // frames and sampleRate as DecodedPeak takes them: the frames of the sound before it was
    // resampled, and its rate.
    OggOpusPeak(long long frames, int sampleRate);
    ~OggOpusPeak();
    OggOpusPeak(const OggOpusPeak&) = delete;
    OggOpusPeak& operator=(const OggOpusPeak&) = delete;

    // The bytes written at position in the file, which grows from its start.
    void Take(const void* bytes, std::size_t count, long long position);
    // Waits for the decoding: DecodedPeak's peak of the file written, or nothing when it must
    // be read back by libsndfile after all (a write out of order, a stream not understood).
    std::optional<double> Finish();

private:
    void Run();
    void Consume(const float* frames, int count);

    OggOpusDecoder m_Decoder;
    long long m_nFrames = 0;
    int m_nSampleRate = 0;
    long long m_nLeft = -1;       // the frames still to look at, once the rate is known
    double m_Peak = 0.0;
    long long m_nWritten = 0;     // the file's length so far
    bool m_bOutOfOrder = false;
    bool m_bDone = false;
    std::vector<std::vector<unsigned char>> m_Queue;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::thread m_Worker;
};
