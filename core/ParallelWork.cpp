#include "ParallelWork.h"

#include "SignalsBlocked.h"

#include <algorithm>
#include <csignal>
#include <atomic>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>
#include <pthread.h>

namespace {

// Threads kept for the parts of RunInParallel: starting a thread costs some tens of
// microseconds, and a job shares out a dozen passes over all cores, which would start hundreds.
// The workers sleep between passes. One pass at a time uses them; another that comes meanwhile
// (from another thread, or from inside a part) starts threads of its own.
class WorkerPool {
public:
    static WorkerPool& Shared()
    {
        // Never destroyed: its threads sleep until the process ends.
        static WorkerPool* pool = new WorkerPool;
        return *pool;
    }

    // Runs the parts 1 ... parts-1 on the pool's workers and part 0 here; false, having run
    // nothing, when the pool is busy or cannot have enough workers.
    bool Run(int parts, const std::function<void(int part)>& work)
    {
        bool idle = false;
        if (!m_bBusy.compare_exchange_strong(idle, true, std::memory_order_acquire))
            return false;
        if (!EnsureWorkers(parts - 1)) {
            m_bBusy.store(false, std::memory_order_release);
            return false;
        }
        m_pWork = &work;
        m_nDone.store(0, std::memory_order_relaxed);
        // Only the workers this pass needs are woken, each on its own word.
        for (int worker = 0; worker < parts - 1; ++worker) {
            Worker& w = *m_Workers[worker];
            w.Pass.fetch_add(1, std::memory_order_release);
            w.Pass.notify_one();
        }
        work(0);
        for (int done = m_nDone.load(std::memory_order_acquire); done < parts - 1;
             done = m_nDone.load(std::memory_order_acquire))
            m_nDone.wait(done, std::memory_order_acquire);
        m_pWork = nullptr;
        m_bBusy.store(false, std::memory_order_release);
        return true;
    }

private:
    struct alignas(64) Worker {
        std::atomic<int> Pass{0}; // the passes it was given
    };

    bool EnsureWorkers(int count)
    {
        // The workers start with every signal blocked and keep them so: a signal is for the
        // thread that holds it back while it finishes a file, and a worker that took it instead
        // would end the program in the middle of the file.
        const TSignalsBlocked blocked;
        bool started = true;
        try {
            while (static_cast<int>(m_Workers.size()) < count) {
                m_Workers.push_back(std::make_unique<Worker>());
                const int part = static_cast<int>(m_Workers.size());
                std::thread(&WorkerPool::Serve, this, part, m_Workers.back().get()).detach();
            }
        } catch (const std::system_error&) {
            m_Workers.pop_back();
            started = false;
        }
        return started;
    }

    // A worker takes the same part of every pass it is given.
    void Serve(int part, Worker* worker)
    {
        for (int seen = 0;; ++seen) {
            worker->Pass.wait(seen, std::memory_order_acquire);
            (*m_pWork)(part);
            m_nDone.fetch_add(1, std::memory_order_acq_rel);
            m_nDone.notify_one();
        }
    }

    std::atomic<bool> m_bBusy{false}; // a pass is running, from any thread
    std::vector<std::unique_ptr<Worker>> m_Workers;
    const std::function<void(int)>* m_pWork = nullptr;
    std::atomic<int> m_nDone{0};
};

// Without the pool: a thread of its own for each part but the first.
void RunOnNewThreads(int parts, const std::function<void(int part)>& work)
{
    std::vector<std::thread> threads;
    std::vector<int> leftOver;
    {
        const TSignalsBlocked blocked; // in the threads started here only
        for (int part = 1; part < parts; ++part) {
            try {
                threads.emplace_back(work, part);
            } catch (const std::system_error&) {
                leftOver.push_back(part);
            }
        }
    }
    work(0);
    for (const int part : leftOver)
        work(part);
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace

void RunInParallel(int parts, const std::function<void(int part)>& work)
{
    if (parts <= 0)
        return;
    if (parts == 1) {
        work(0);
        return;
    }
    if (!WorkerPool::Shared().Run(parts, work))
        RunOnNewThreads(parts, work);
}

PartRange RangeOfPart(long long count, int part, int parts, long long grain)
{
    const long long grains = (count + grain - 1) / grain;
    const long long first = std::min(count, grains * part / parts * grain);
    const long long end = part + 1 == parts ? count : std::min(count, grains * (part + 1) / parts * grain);
    return PartRange{first, end};
}
