/*
 * One mutex guards the waiting slot, the running flag and the running job's stop source; one
 * condition variable wakes both the worker and WaitUntilIdle. Post fills the slot; Serve empties
 * it on the worker thread and runs the job unlocked, so Post and Cancel need not wait for it.
 */
#include "FoldingWorker.h"

#include "SignalsBlocked.h"

#include <functional>
#include <utility>

namespace {

// Started with every signal blocked (TSignalsBlocked), which the thread keeps.
std::jthread StartBlocked(std::function<void(std::stop_token)> serve)
{
    const TSignalsBlocked blocked;
    return std::jthread(std::move(serve));
}

} // namespace

FoldingWorker::FoldingWorker() : m_Thread(StartBlocked([this](std::stop_token stop) { Serve(stop); })) {}

FoldingWorker::~FoldingWorker()
{
    Cancel();
    m_Thread.request_stop();
    m_Changed.notify_all();
    m_Thread.join();
}

void FoldingWorker::Post(Job job)
{
    {
        const std::lock_guard lock(m_Mutex);
        m_Waiting = std::move(job);
    }
    m_Changed.notify_all();
}

void FoldingWorker::Cancel()
{
    Job dropped;
    {
        const std::lock_guard lock(m_Mutex);
        dropped = std::move(m_Waiting);
        m_Waiting = nullptr;
        m_RunningStop.request_stop();
    }
    m_Changed.notify_all();
    // The dropped job's captures go here, outside the lock.
}

void FoldingWorker::WaitUntilIdle()
{
    std::unique_lock lock(m_Mutex);
    m_Changed.wait(lock, [this] { return !m_bRunning && !m_Waiting; });
}

void FoldingWorker::Serve(std::stop_token stop)
{
    std::unique_lock lock(m_Mutex);
    for (;;) {
        if (!m_Changed.wait(lock, stop, [this] { return static_cast<bool>(m_Waiting); }))
            return;
        Job job = std::move(m_Waiting);
        m_Waiting = nullptr;
        // A stop request cannot be withdrawn, so each job gets a fresh source; otherwise one
        // Cancel would stop every later job too.
        m_RunningStop = std::stop_source();
        const std::stop_token jobStop = m_RunningStop.get_token();
        m_bRunning = true;
        lock.unlock();
        job(jobStop);
        // Destroys the captures before the worker counts as idle, and outside the lock, so their
        // destructors may call Post.
        job = nullptr;
        lock.lock();
        m_bRunning = false;
        m_Changed.notify_all();
    }
}
