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
    if (!m_bPlaying)
        m_bLoop = false;
    return Start(listener, std::move(keepWaiting), 0);
}

bool PlayableWaveSignal::PlayFrom(PlaybackListener* listener, long fromFrame, bool loop)
{
    if (!m_bPlaying)
        m_bLoop = loop;
    return Start(listener, {}, fromFrame);
}

bool PlayableWaveSignal::Start(PlaybackListener* listener, std::function<bool()> keepWaiting, long fromFrame)
{
    if (m_bPlaying)
        return true;
    m_bFailed = false;
    if (!HasFormat() || m_Format.FormatTag != 1 || m_Format.Channels < 1 || m_Format.Channels > 2) {
        ReportPlaybackProblem("cannot play sound of " + std::to_string(m_Format.Channels) + " channel(s) in format " +
                              std::to_string(m_Format.FormatTag));
        return false;
    }
    PlaybackStream::Opening opening =
        PlaybackStream::Create({m_Format.SamplesPerSec, m_Format.Channels, listener, std::move(keepWaiting)});
    if (opening.Error) {
        if (!opening.Error->empty())
            ReportPlaybackProblem(*opening.Error);
        return false;
    }
    m_pStream = std::move(opening.Stream);
    m_nPlay = m_pStream->Play(ShareSamples(), fromFrame, m_bLoop);
    m_bPlaying = true;
    return true;
}

// Playing anew starts a new stream, with a short gap: only in the last moments of a sound that
// does not loop, which the output already holds whole.
bool PlayableWaveSignal::JumpTo(long fromFrame)
{
    if (!m_bPlaying)
        return false;
    if (!m_pStream->Jump(fromFrame))
        m_nPlay = m_pStream->Play(ShareSamples(), fromFrame, m_bLoop);
    return true;
}

void PlayableWaveSignal::SetLooping(bool loop)
{
    m_bLoop = loop;
    if (m_bPlaying)
        m_pStream->SetLooping(loop);
}

bool PlayableWaveSignal::ContinuePlaying(PlayableWaveSignal& other)
{
    if (m_bPlaying || !other.m_bPlaying || !HasFormat() || m_Format.FormatTag != 1 ||
        m_Format.SamplesPerSec != other.m_Format.SamplesPerSec || m_Format.Channels != other.m_Format.Channels)
        return false;
    m_pStream = std::move(other.m_pStream);
    m_nPlay = other.m_nPlay;
    m_bLoop = other.m_bLoop;
    m_bFailed = false;
    m_pStream->Replace(ShareSamples());
    m_bPlaying = true;
    // The output may read other's samples until the crossfade is over: they move into the
    // holder the output shares, and other is left stopped and empty.
    *other.m_pHandedOver = std::move(other.m_pSamples);
    other.m_pHandedOver.reset();
    other.m_nSamples = 0;
    other.m_bPlaying = false;
    return true;
}

// The samples stay the sound's own while it keeps them: the output reads nothing of them once
// stopped, and one that another sound took over hands them to the holder.
PlaybackSound PlayableWaveSignal::ShareSamples()
{
    m_pHandedOver = std::make_shared<WaveSampleBuffer>();
    return {std::shared_ptr<const short[]>(m_pHandedOver, m_pSamples.get()), m_nSamples / m_Format.Channels};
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
