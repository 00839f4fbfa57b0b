#include "ResamplingThread.h"

#include "CodecLibraries.h"
#include "SoundFileFormat.h"
#include "core/SignalsBlocked.h"

#include <algorithm>
#include <memory>

namespace {

// soxr's high quality with its passband widened to 95 % of 22050 Hz: every tone up to 21 kHz
// keeps its level within 0.01 dB (Opus itself keeps 20 kHz), at a fortieth of the cost of
// libsamplerate's best sinc filter, which took 1.1 s of a 60 s sound's 2.45 s.
constexpr double kPassbandEnd = 0.95;

// Room for the resampled frames of one block and what the resampler still holds.
constexpr std::size_t kResampledRoom = 2 * kFramesPerWrite + 1024;

// Blocks resampled ahead of the encoder, at most.
constexpr std::size_t kBlocksAhead = 4;

const std::string kFailure = "cannot resample the sound for Opus: ";

using Resampler = std::unique_ptr<soxr, decltype(&::soxr_delete)>;

Resampler MakeResampler(int sampleRate, int outputRateHz, int channels, std::optional<std::string>& error)
{
    if (!OpenSoxrLibrary()) {
        error = kFailure + CannotLoadText(kSoxrModule);
        return Resampler(nullptr, nullptr);
    }
    soxr_quality_spec_t quality = Soxr().soxr_quality_spec(SOXR_HQ, 0);
    quality.passband_end = kPassbandEnd;
    const soxr_io_spec_t io = Soxr().soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    soxr_error_t failure = nullptr;
    Resampler resampler(Soxr().soxr_create(sampleRate, outputRateHz, static_cast<unsigned>(channels), &failure, &io,
                                           &quality, nullptr),
                        Soxr().soxr_delete);
    if (!resampler)
        error = kFailure + (failure ? failure : "no resampler");
    return resampler;
}

} // namespace

ResamplingThread::ResamplingThread(FloatSource source, std::size_t frames, int sampleRate, int channels,
                                   int outputRateHz)
    : m_Source(std::move(source)), m_nFrames(frames), m_nSampleRate(sampleRate), m_nChannels(channels),
      m_nOutputRateHz(outputRateHz), m_HandOff(kBlocksAhead)
{
    // The signals go to the program's own thread, which defers them while a file is written.
    const TSignalsBlocked blocked;
    m_Worker = std::thread([this] { Run(); });
}

ResamplingThread::~ResamplingThread()
{
    m_HandOff.EndTaking();
    m_Worker.join();
}

std::optional<std::vector<float>> ResamplingThread::Next()
{
    std::optional<std::vector<float>> block = m_HandOff.Take();
    if (!block && m_Thrown)
        std::rethrow_exception(m_Thrown);
    return block;
}

void ResamplingThread::Run()
{
    try {
        m_bComplete = ResampleAll();
    } catch (...) {
        m_Thrown = std::current_exception();
    }
    m_HandOff.EndGiving();
}

// A block of frames in at a time, whatever the resampler gives out handed on at once, and at
// the end what it still holds. (Handed a whole long sound at once, soxr grows its buffer by
// reallocating it again and again: ten minutes took 235 s under the sanitizers.)
bool ResamplingThread::ResampleAll()
{
    const Resampler resampler = MakeResampler(m_nSampleRate, m_nOutputRateHz, m_nChannels, m_Error);
    if (!resampler)
        return false;
    const std::size_t width = static_cast<std::size_t>(m_nChannels);
    std::vector<float> input(kFramesPerWrite * width);
    for (std::size_t done = 0; done < m_nFrames;) {
        const std::size_t count = std::min<std::size_t>(kFramesPerWrite, m_nFrames - done);
        if (!m_Source(input.data(), count * width))
            return false;
        for (std::size_t taken = 0; taken < count;) {
            std::size_t used = 0, made = 0;
            if (!Hand(resampler.get(), input.data() + taken * width, count - taken, used, made))
                return false;
            taken += used;
        }
        done += count;
    }
    for (std::size_t made = 1; made > 0;) {
        std::size_t unused = 0;
        if (!Hand(resampler.get(), nullptr, 0, unused, made))
            return false;
    }
    return true;
}

// Resamples frames from in (none: the end, which flushes the resampler) and hands on the
// frames made; false when the resampler fails or the encoder takes no more.
bool ResamplingThread::Hand(void* resampler, const float* in, std::size_t frames, std::size_t& used,
                            std::size_t& made)
{
    const std::size_t width = static_cast<std::size_t>(m_nChannels);
    std::vector<float> output(kResampledRoom * width);
    made = 0;
    if (soxr_error_t failure = Soxr().soxr_process(static_cast<soxr_t>(resampler), in, frames, in ? &used : nullptr,
                                            output.data(), kResampledRoom, &made)) {
        m_Error = kFailure + failure;
        return false;
    }
    if (made == 0)
        return true;
    output.resize(made * width);
    return m_HandOff.Give(std::move(output));
}
