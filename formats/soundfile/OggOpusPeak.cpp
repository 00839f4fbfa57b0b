/*
 * Take queues the bytes as they are written, a worker thread feeds them to the decoder, and
 * Consume keeps the highest level. The mutex guards the queue, the length and the flags. The
 * decoder and the peak belong to the worker until Finish has joined it, and are read only then.
 */
#include "OggOpusPeak.h"

#include "core/SignalsBlocked.h"

#include <algorithm>
#include <cmath>

OggOpusPeak::OggOpusPeak(long long frames, int sampleRate)
    : m_Decoder([this](const float* values, int count) { Consume(values, count); }), m_nFrames(frames),
      m_nSampleRate(sampleRate)
{
    // The signals go to the program's own thread, which defers them while a file is written.
    const TSignalsBlocked blocked;
    m_Worker = std::thread([this] { Run(); });
}

OggOpusPeak::~OggOpusPeak()
{
    Finish();
}

void OggOpusPeak::Take(const void* bytes, std::size_t count, long long position)
{
    const auto* first = static_cast<const unsigned char*>(bytes);
    {
        const std::lock_guard lock(m_Mutex);
        // The decoder cannot go back, so one write away from the file's end stops the queueing for
        // good.
        if (position != m_nWritten)
            m_bOutOfOrder = true;
        m_nWritten = std::max(m_nWritten, position + static_cast<long long>(count));
        if (!m_bOutOfOrder)
            m_Queue.emplace_back(first, first + count);
    }
    m_Changed.notify_one();
}

std::optional<double> OggOpusPeak::Finish()
{
    if (m_Worker.joinable()) {
        {
            const std::lock_guard lock(m_Mutex);
            m_bDone = true;
        }
        m_Changed.notify_one();
        m_Worker.join();
    }
    if (m_bOutOfOrder || m_Decoder.Failed() || !m_Decoder.Ended())
        return std::nullopt;
    return m_Peak;
}

void OggOpusPeak::Run()
{
    for (;;) {
        std::vector<std::vector<unsigned char>> taken;
        {
            std::unique_lock lock(m_Mutex);
            m_Changed.wait(lock, [this] { return m_bDone || !m_Queue.empty(); });
            // Testing the queue and not m_bDone lets blocks queued before Finish be decoded first.
            if (m_Queue.empty())
                return;
            // Swapped out so that Take need not wait while they are decoded.
            taken.swap(m_Queue);
        }
        for (const std::vector<unsigned char>& bytes : taken)
            m_Decoder.Feed(bytes.data(), bytes.size());
    }
}

// As DecodedPeak reads: the sound's frames at the decoded rate, and no more.
void OggOpusPeak::Consume(const float* frames, int count)
{
    // The rate is known by the first call: 44100 frames at 44100 Hz are 48000 at 48 kHz.
    if (m_nLeft < 0)
        m_nLeft = static_cast<long long>(static_cast<double>(m_nFrames) * m_Decoder.RateHz() / m_nSampleRate);
    const long long used = std::min<long long>(count, m_nLeft);
    const int channels = m_Decoder.Channels();
    for (long long i = 0; i < used * channels; ++i)
        m_Peak = std::max(m_Peak, static_cast<double>(std::abs(frames[i])));
    m_nLeft -= used;
}
