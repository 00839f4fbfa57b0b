/*
 * Checks how FoldingWorker treats jobs posted while another runs: one job runs, at most one waits,
 * and a newer one takes the place of the waiting one. Each test holds the first job with HeldJob,
 * waits until it has started, and then posts, cancels or destroys the worker. Ran records which
 * jobs ran and in what order.
 */
#include "core/FoldingWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The names of the jobs that ran, in order, from the worker's thread.
class Ran {
public:
    // Called on the worker's thread while the test's thread may read the names, hence the lock.
    void Add(const std::string& name)
    {
        const std::lock_guard lock(m_Mutex);
        m_Names.push_back(name);
    }
    // Returns a copy made under the lock, so the caller can compare it while jobs still add names.
    std::vector<std::string> Names()
    {
        const std::lock_guard lock(m_Mutex);
        return m_Names;
    }

private:
    std::mutex m_Mutex;
    std::vector<std::string> m_Names;
};

// A first job that runs until it is let go or asked to stop; started is set once it runs.
FoldingWorker::Job HeldJob(Ran& ran, std::promise<void>& started, std::shared_future<void> release,
                           std::atomic<bool>* stopped = nullptr)
{
    // ran, started and stopped are used by reference or pointer and must outlive the job; release
    // is copied, since the parameter is gone by the time the job runs.
    return [&ran, &started, release, stopped](std::stop_token stop) {
        started.set_value();
        // Waits in steps of 1 ms so that it notices a stop request as well as the release.
        while (release.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
            if (stop.stop_requested()) {
                if (stopped)
                    *stopped = true;
                break;
            }
        }
        // Recorded after a stop too, so "held" in the names does not tell how the job ended.
        ran.Add("held");
    };
}

TEST(FoldingWorker, JobsThatComeWhileOneRunsAreFoldedIntoTheLatest)
{
    Ran ran;
    FoldingWorker worker;
    std::promise<void> started, release;
    std::atomic<bool> stopped{false};
    worker.Post(HeldJob(ran, started, release.get_future().share(), &stopped));
    // Without this wait the held job might not have started and could itself be replaced by
    // "second".
    started.get_future().wait();
    for (const char* name : {"second", "third", "fourth"})
        worker.Post([&ran, name](std::stop_token) { ran.Add(name); });
    release.set_value();
    worker.WaitUntilIdle();
    EXPECT_EQ(ran.Names(), (std::vector<std::string>{"held", "fourth"}));
    EXPECT_FALSE(stopped) << "a newer job stopped the running one";
}

TEST(FoldingWorker, CancelStopsTheRunningJobAndDropsTheWaitingOne)
{
    Ran ran;
    FoldingWorker worker;
    // never is not fulfilled, so only a stop request can end the held job.
    std::promise<void> started, never;
    std::atomic<bool> stopped{false};
    worker.Post(HeldJob(ran, started, never.get_future().share(), &stopped));
    started.get_future().wait();
    worker.Post([&ran](std::stop_token) { ran.Add("dropped"); });
    worker.Cancel();
    worker.WaitUntilIdle();
    EXPECT_TRUE(stopped);
    // A stop request left over from Cancel would show here as "stopped at once".
    worker.Post([&ran](std::stop_token stop) { ran.Add(stop.stop_requested() ? "stopped at once" : "after"); });
    worker.WaitUntilIdle();
    EXPECT_EQ(ran.Names(), (std::vector<std::string>{"held", "after"}));
}

TEST(FoldingWorker, DestructionStopsTheRunningJobAndWaitsForIt)
{
    Ran ran;
    std::atomic<bool> stopped{false};
    std::promise<void> started, never;
    {
        // The worker is destroyed at the end of this block, before the objects its jobs refer to,
        // with one job running and one waiting.
        FoldingWorker worker;
        worker.Post(HeldJob(ran, started, never.get_future().share(), &stopped));
        started.get_future().wait();
        worker.Post([&ran](std::stop_token) { ran.Add("never"); });
    }
    EXPECT_TRUE(stopped);
    EXPECT_EQ(ran.Names(), (std::vector<std::string>{"held"}));
}

} // namespace
