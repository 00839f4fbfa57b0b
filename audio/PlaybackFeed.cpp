#include "PlaybackFeed.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Restarts of a loop and jumps kept for SoundFrameAt: far more than a server holds ahead of what is heard.
constexpr std::size_t kMostMarks = 256;

short SampleOf(const PlaybackSound& sound, long frame, unsigned channels, unsigned channel)
{
    if (!sound.Samples || frame < 0 || frame >= sound.Frames)
        return 0;
    return sound.Samples[frame * channels + channel];
}

} // namespace

PlaybackFeed::PlaybackFeed(unsigned rate, unsigned channels)
    : m_nChannels(std::max(channels, 1u)),
      m_nCrossfadeFrames(std::max(1L, static_cast<long>(rate) * PlaybackStream::kCrossfadeMs / 1000))
{
}

void PlaybackFeed::Start(PlaybackSound sound, long fromFrame, bool loop)
{
    Clear();
    m_nNext = std::clamp(fromFrame, 0L, std::max(sound.Frames, 0L));
    m_nLength = sound.Frames;
    m_Sound = std::move(sound);
    m_bLoop = loop;
    m_Marks.push_back({0, m_nNext});
}

void PlaybackFeed::Replace(PlaybackSound sound)
{
    if (Finished())
        return;
    m_Pending = std::move(sound);
    m_bPending = true;
}

bool PlaybackFeed::Jump(long frame)
{
    if (Finished())
        return false;
    if (!m_bPending)
        m_Pending = m_Sound;
    m_bPending = true;
    m_nPendingFrame = std::max(frame, 0L);
    return true;
}

void PlaybackFeed::Clear()
{
    m_Sound = {};
    m_Pending = {};
    m_Fading = {};
    m_bPending = false;
    m_nPendingFrame = -1;
    m_nFadeDone = 0;
    m_nFadeNext = 0;
    m_nNext = 0;
    m_nProduced = 0;
    m_nLength = 0;
    m_Marks.clear();
}

long PlaybackFeed::Produce(short* to, long count)
{
    long made = 0;
    while (made < count) {
        if (m_bPending)
            TakeReplacement();
        if (!m_Fading.Samples && m_Sound.Samples && m_nNext >= m_Sound.Frames) {
            if (m_bLoop && m_Sound.Frames > 0)
                Restart();
            else
                m_Sound = {};
        }
        if (Finished())
            break;
        made += ProduceRun(to + made * m_nChannels, count - made);
    }
    return made;
}

// Copies frames of the sound, or during a crossfade mixes the old sound into the new one with
// weights that move linearly from the old to the new one.
long PlaybackFeed::ProduceRun(short* to, long count)
{
    if (!m_Fading.Samples) {
        const long run = std::min(count, m_Sound.Frames - m_nNext);
        std::memcpy(to, m_Sound.Samples.get() + m_nNext * m_nChannels, run * m_nChannels * sizeof(short));
        m_nNext += run;
        m_nProduced += run;
        return run;
    }
    const long run = std::min(count, m_nCrossfadeFrames - m_nFadeDone);
    for (long i = 0; i < run; ++i) {
        const double weight = double(m_nFadeDone + i + 1) / double(m_nCrossfadeFrames + 1);
        for (unsigned c = 0; c < m_nChannels; ++c) {
            const double mixed = (1 - weight) * SampleOf(m_Fading, m_nFadeNext + i, m_nChannels, c) +
                                 weight * SampleOf(m_Sound, m_nNext + i, m_nChannels, c);
            to[i * m_nChannels + c] = static_cast<short>(std::clamp(std::lround(mixed), -32768L, 32767L));
        }
    }
    m_nFadeDone += run;
    m_nFadeNext += run;
    m_nNext += run;
    m_nProduced += run;
    if (m_nFadeDone >= m_nCrossfadeFrames)
        m_Fading = {};
    return run;
}

// A replacement during a crossfade fades in from the sound that was fading in. A jump goes on
// in the sound from another frame, which the frames heard from here on count from.
void PlaybackFeed::TakeReplacement()
{
    m_Fading = std::move(m_Sound);
    m_nFadeDone = 0;
    m_nFadeNext = m_nNext;
    m_Sound = std::move(m_Pending);
    m_Pending = {};
    m_bPending = false;
    m_nLength = m_Sound.Frames;
    if (m_nPendingFrame >= 0) {
        m_nNext = std::min(m_nPendingFrame, std::max(m_Sound.Frames, 0L));
        AddMark(m_nNext);
    }
    m_nPendingFrame = -1;
}

void PlaybackFeed::Restart()
{
    m_nNext = 0;
    AddMark(0);
}

void PlaybackFeed::AddMark(long frame)
{
    if (m_Marks.size() >= kMostMarks)
        m_Marks.erase(m_Marks.begin(), m_Marks.begin() + kMostMarks / 2);
    m_Marks.push_back({m_nProduced, frame});
}

long PlaybackFeed::SoundFrameAt(long written) const
{
    if (m_Marks.empty())
        return -1;
    auto after = std::upper_bound(m_Marks.begin(), m_Marks.end(), written,
                                  [](long value, const Mark& mark) { return value < mark.Written; });
    const Mark& mark = after == m_Marks.begin() ? m_Marks.front() : *(after - 1);
    return std::clamp(mark.Frame + std::max(written - mark.Written, 0L), 0L, std::max(m_nLength, 0L));
}
