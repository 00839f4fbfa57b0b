/*
 * Passes blocks between two threads through a bounded queue under one mutex. Both sides wait on
 * the same condition variable, so each change wakes all waiters and each rechecks its own
 * condition.
 */
#include "BlockHandOff.h"

bool BlockHandOff::Give(std::vector<float> block)
{
    {
        std::unique_lock lock(m_Mutex);
        m_Changed.wait(lock, [this] { return m_bTakingEnded || m_Blocks.size() < m_nMostWaiting; });
        if (m_bTakingEnded)
            return false;
        m_Blocks.push_back(std::move(block));
    }
    // Notified after the lock is released, so that the woken thread need not wait for it.
    m_Changed.notify_all();
    return true;
}

void BlockHandOff::EndGiving()
{
    {
        const std::lock_guard lock(m_Mutex);
        m_bGivingEnded = true;
    }
    m_Changed.notify_all();
}

std::optional<std::vector<float>> BlockHandOff::Take()
{
    std::optional<std::vector<float>> block;
    {
        std::unique_lock lock(m_Mutex);
        m_Changed.wait(lock, [this] { return m_bGivingEnded || !m_Blocks.empty(); });
        // Blocks still queued when the giver ended are handed out first.
        if (m_Blocks.empty())
            return std::nullopt;
        block = std::move(m_Blocks.front());
        m_Blocks.pop_front();
    }
    m_Changed.notify_all();
    return block;
}

void BlockHandOff::EndTaking()
{
    {
        const std::lock_guard lock(m_Mutex);
        m_bTakingEnded = true;
        m_Blocks.clear();
    }
    m_Changed.notify_all();
}
