#pragma once

#include "BlockHandOff.h"

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A sound resampled for Opus on a thread of its own, so that the resampling overlaps the
// encoding (soxr's high quality with its passband widened to 21 kHz): the blocks soxr gives,
// in order, a few at most waiting for the encoder.
class ResamplingThread {
public:
    // Fills `to` with the next `items` floats (whole frames, interleaved, full scale 1.0);
    // false when they cannot be had. Called on the resampler's thread only.
    using FloatSource = std::function<bool(float* to, std::size_t items)>;

    ResamplingThread(FloatSource source, std::size_t frames, int sampleRate, int channels, int outputRateHz);
    // Ends the thread, whether its blocks were all taken or not.
    ~ResamplingThread();
    ResamplingThread(const ResamplingThread&) = delete;
    ResamplingThread& operator=(const ResamplingThread&) = delete;

    // The next block of resampled floats, waiting for it; nothing after the last one, or when
    // the sound could not be resampled. Throws what the thread was thrown (std::bad_alloc).
    std::optional<std::vector<float>> Next();
    // Once Next gave nothing: whether every block came, else the resampler's message (none when
    // the source failed).
    bool Complete() const { return m_bComplete; }
    const std::optional<std::string>& Error() const { return m_Error; }

private:
    void Run();
    bool ResampleAll();
    bool Hand(void* resampler, const float* in, std::size_t frames, std::size_t& used, std::size_t& made);

    FloatSource m_Source;
    std::size_t m_nFrames = 0;
    int m_nSampleRate = 0;
    int m_nChannels = 1;
    int m_nOutputRateHz = 0;
    // Written by the thread before it ends giving, read once Next gave nothing.
    bool m_bComplete = false;
    std::optional<std::string> m_Error;
    std::exception_ptr m_Thrown;
    BlockHandOff m_HandOff;
    std::thread m_Worker;
};
