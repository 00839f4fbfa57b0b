#include "AlsaPlaybackWorker.h"

#include <algorithm>

namespace {

// How far the heard position is carried forward by the clock between two reports of the device,
// so that a cursor moves smoothly yet never runs far ahead of a device that has stopped.
constexpr std::chrono::milliseconds kLongestGuess(50);

} // namespace

AlsaPlaybackWorker::AlsaPlaybackWorker(const PlaybackStream::Settings& settings)
    : m_Settings(settings), m_Feed(settings.Rate, settings.Channels)
{
    m_Player.SetReport([this](const std::string& line) {
        std::lock_guard lock(m_Mutex);
        m_Failure = line;
    });
}

void AlsaPlaybackWorker::Run(std::promise<std::optional<std::string>> opened)
{
    const std::optional<std::string> error = m_Player.Open(m_Settings.Rate, m_Settings.Channels);
    opened.set_value(error);
    if (!error) {
        for (std::uint64_t play = WaitForPlay(); play != 0; play = WaitForPlay()) {
            const TPlayOutcome outcome = PlayOne(play);
            // Told before the device is silenced: a device that stopped answering may hold the
            // silencing call for good. The file plugin writes its last frames only on silencing.
            if (outcome == TPlayOutcome::Failed)
                Ended(play, outcome);
            m_Player.Silence();
            if (outcome == TPlayOutcome::Played)
                Ended(play, outcome);
        }
        m_Player.Close();
    }
    MarkFinished();
}

std::uint64_t AlsaPlaybackWorker::Play(PlaybackSound sound, long fromFrame, bool loop)
{
    std::lock_guard lock(m_Mutex);
    m_nPlay = PlaybackStream::NextPlayNumber();
    m_Feed.Start(std::move(sound), fromFrame, loop);
    m_bPlaying = true;
    m_nHeard = 0;
    m_nShown = 0;
    m_bAdvancing = false;
    m_Changed.notify_all();
    return m_nPlay;
}

void AlsaPlaybackWorker::Replace(PlaybackSound sound)
{
    std::lock_guard lock(m_Mutex);
    if (m_bPlaying)
        m_Feed.Replace(std::move(sound));
}

bool AlsaPlaybackWorker::Jump(long frame)
{
    std::lock_guard lock(m_Mutex);
    return m_bPlaying && m_Feed.Jump(frame);
}

void AlsaPlaybackWorker::SetLooping(bool loop)
{
    std::lock_guard lock(m_Mutex);
    if (m_bPlaying)
        m_Feed.SetLooping(loop);
}

void AlsaPlaybackWorker::Stop()
{
    std::lock_guard lock(m_Mutex);
    m_bPlaying = false;
    m_Feed.Clear();
    m_Changed.notify_all();
}

long AlsaPlaybackWorker::HeardFrame() const
{
    std::lock_guard lock(m_Mutex);
    if (!m_bPlaying)
        return -1;
    double heard = static_cast<double>(std::max(m_nHeard, 0L));
    if (m_bAdvancing) {
        const auto since = std::min<TClock::duration>(TClock::now() - m_HeardAt, kLongestGuess);
        heard += std::chrono::duration<double>(since).count() * m_Settings.Rate;
    }
    // A report that falls short of a guess must not move the position back.
    m_nShown = std::max(m_nShown, std::min(static_cast<long>(heard), m_Feed.Produced()));
    return m_Feed.SoundFrameAt(m_nShown);
}

void AlsaPlaybackWorker::Close()
{
    std::lock_guard lock(m_Mutex);
    m_bClosing = true;
    m_bPlaying = false;
    m_Feed.Clear();
    m_Changed.notify_all();
}

bool AlsaPlaybackWorker::WaitUntilFinished(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_Mutex);
    return m_Changed.wait_for(lock, timeout, [this] { return m_bFinished; });
}

// 0 once the output is closing.
std::uint64_t AlsaPlaybackWorker::WaitForPlay()
{
    std::unique_lock lock(m_Mutex);
    m_Changed.wait(lock, [this] { return m_bPlaying || m_bClosing; });
    return m_bClosing ? 0 : m_nPlay;
}

TPlayOutcome AlsaPlaybackWorker::PlayOne(std::uint64_t play)
{
    return m_Player.Play([&](short* to, long count) { return Fetch(play, to, count); },
                         [&] { return KeepPlaying(play); }, [&](long heard) { NoteHeard(play, heard); });
}

long AlsaPlaybackWorker::Fetch(std::uint64_t play, short* to, long count)
{
    std::lock_guard lock(m_Mutex);
    if (!m_bPlaying || m_nPlay != play)
        return -1;
    return m_Feed.Produce(to, count);
}

bool AlsaPlaybackWorker::KeepPlaying(std::uint64_t play) const
{
    std::lock_guard lock(m_Mutex);
    return m_bPlaying && m_nPlay == play && !m_bClosing;
}

void AlsaPlaybackWorker::NoteHeard(std::uint64_t play, long frames)
{
    std::lock_guard lock(m_Mutex);
    if (m_nPlay != play)
        return;
    m_bAdvancing = frames > m_nHeard;
    m_nHeard = frames;
    m_HeardAt = TClock::now();
}

// Told under the lock, so that an end never reaches a listener that Close has let go, and only
// for the Play that still plays. Listeners only pass it on, so this cannot wait for the owner.
void AlsaPlaybackWorker::Ended(std::uint64_t play, TPlayOutcome outcome)
{
    std::lock_guard lock(m_Mutex);
    if (!m_bPlaying || m_nPlay != play || m_bClosing)
        return;
    m_bPlaying = false;
    m_Feed.Clear();
    const bool failed = outcome == TPlayOutcome::Failed;
    if (m_Settings.Listener)
        m_Settings.Listener->PlaybackEnded(
            {failed ? PlaybackEnd::Kind::Failed : PlaybackEnd::Kind::Played, failed ? m_Failure : std::string(), play});
}

void AlsaPlaybackWorker::MarkFinished()
{
    std::lock_guard lock(m_Mutex);
    m_bFinished = true;
    m_Changed.notify_all();
}
