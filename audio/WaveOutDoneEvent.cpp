/*
 * Counts arrived and taken done messages under one mutex, so a message that comes before anyone
 * waits is kept for the next WaitForDone.
 */
#include "WaveOutDoneEvent.h"

void TWaveOutDoneEvent::PostWaveOutMessage(unsigned message)
{
    if (message != MM_WOM_DONE)
        return;
    std::lock_guard lock(m_Mutex);
    ++m_nArrived;
    m_Arrived.notify_all();
}

bool TWaveOutDoneEvent::WaitForDone(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_Mutex);
    if (!m_Arrived.wait_for(lock, timeout, [this] { return m_nArrived > m_nTaken; }))
        return false;
    ++m_nTaken;
    return true;
}

int TWaveOutDoneEvent::DoneCount() const
{
    std::lock_guard lock(m_Mutex);
    return m_nArrived;
}
