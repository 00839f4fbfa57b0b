#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

// A thread of its own that runs the latest job handed to it. A job that comes while another
// runs waits, and a later one takes its place: changes that come faster than the work are
// folded together, the latest one wins and none is queued behind another. The running job is
// let finish, so that a stream of changes still gives a result every job's time; Cancel and
// destruction ask it to stop through its stop token.
class FoldingWorker {
public:
    using Job = std::function<void(std::stop_token stop)>;

    FoldingWorker();
    // Cancels, then waits for the running job to return.
    ~FoldingWorker();
    FoldingWorker(const FoldingWorker&) = delete;
    FoldingWorker& operator=(const FoldingWorker&) = delete;

    // Runs job after the running one, in place of any job still waiting.
    void Post(Job job);
    // Drops the waiting job and asks the running one to stop; returns at once.
    void Cancel();
    // Returns once no job runs or waits (for tests and for shutting down in order).
    void WaitUntilIdle();

private:
    void Serve(std::stop_token stop);

    std::mutex m_Mutex;
    std::condition_variable_any m_Changed;
    Job m_Waiting;                 // empty when none waits
    bool m_bRunning = false;
    std::stop_source m_RunningStop; // the running job's
    std::jthread m_Thread;          // last: started once the rest is ready, joined first
};
