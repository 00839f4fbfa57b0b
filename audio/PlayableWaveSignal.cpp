#include "PlayableWaveSignal.h"

#include <algorithm>
#include <string>
#include <cstdio>

namespace {

void ReportPlaybackProblem(const std::string& line)
{
    std::fprintf(stderr, "Sound output: %s\n", line.c_str());
}

} // namespace

bool PlayableWaveSignal::Play(PlaybackListener* listener, std::function<bool()> keepWaiting)
{
    if (m_bPlaying)
        return true;
    m_bFailed = false;
    if (!HasFormat() || m_Format.FormatTag != 1 || m_Format.Channels < 1 || m_Format.Channels > 2) {
        ReportPlaybackProblem("cannot play sound of " + std::to_string(m_Format.Channels) + " channel(s) in format " +
                              std::to_string(m_Format.FormatTag));
        return false;
    }
    std::string error;
    m_pStream = PlaybackStream::Create({m_Format.SamplesPerSec, m_Format.Channels, listener, std::move(keepWaiting)}, error);
    if (!m_pStream) {
        if (!error.empty())
            ReportPlaybackProblem(error);
        return false;
    }
    // The samples stay the sound's own: they are kept while it plays, and the output reads
    // nothing of them once stopped.
    const PlaybackSound sound{std::shared_ptr<const short[]>(m_pSamples.get(), [](const short*) {}),
                              m_nSamples / m_Format.Channels};
    m_nPlay = m_pStream->Play(sound, 0, false);
    m_bPlaying = true;
    return true;
}

bool PlayableWaveSignal::Finish(const PlaybackEnd& end)
{
    if (!m_bPlaying || end.Play != m_nPlay)
        return false;
    if (end.What == PlaybackEnd::Kind::Failed) {
        ReportPlaybackProblem(end.Reason);
        m_bFailed = true;
    }
    Stop();
    return true;
}

void PlayableWaveSignal::Stop()
{
    m_pStream.reset();
    m_bPlaying = false;
}

int PlayableWaveSignal::HeardSampleCount() const
{
    const long frame = m_bPlaying ? m_pStream->HeardFrame() : -1;
    return frame < 0 ? -1 : static_cast<int>(frame) * std::max<int>(m_Format.Channels, 1);
}
