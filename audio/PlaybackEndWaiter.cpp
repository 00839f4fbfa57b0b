/*
 * Queues the ends told on the output's thread and hands them out in order of arrival; one mutex
 * guards both sides.
 */
#include "PlaybackEndWaiter.h"

void PlaybackEndWaiter::PlaybackEnded(const PlaybackEnd& end)
{
    std::lock_guard lock(m_Mutex);
    m_Ends.push_back(end);
    m_Arrived.notify_all();
}

std::optional<PlaybackEnd> PlaybackEndWaiter::WaitForEnd(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_Mutex);
    if (!m_Arrived.wait_for(lock, timeout, [this] { return m_Ends.size() > m_nTaken; }))
        return std::nullopt;
    // Taken ends stay stored, because EndCount counts them too.
    return m_Ends[m_nTaken++];
}

int PlaybackEndWaiter::EndCount() const
{
    std::lock_guard lock(m_Mutex);
    return static_cast<int>(m_Ends.size());
}
