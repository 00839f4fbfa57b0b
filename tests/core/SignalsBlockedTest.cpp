// The threads that the program starts take no signal: the signals that end the program go to
// the main thread, which holds them back while it finishes a file.

#include "core/FoldingWorker.h"
#include "core/ParallelWork.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <csignal>
#include <vector>

namespace {

bool TakesNoEndingSignal()
{
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        if (!sigismember(&mask, signal))
            return false;
    return true;
}

TEST(SignalsBlocked, EveryThreadOfAJobAndTheBackgroundWorkerBlockTheEndingSignals)
{
    ASSERT_FALSE(TakesNoEndingSignal()) << "the test's own thread takes them";
    constexpr int kParts = 8;
    std::vector<int> blocked(kParts, -1);
    RunInParallel(kParts, [&](int part) { blocked[part] = TakesNoEndingSignal() ? 1 : 0; });
    // Part 0 runs on the calling thread, whose mask stays as it was.
    EXPECT_EQ(blocked[0], 0);
    for (int part = 1; part < kParts; ++part)
        EXPECT_EQ(blocked[part], 1) << "part " << part;

    FoldingWorker worker;
    std::atomic<int> backgroundBlocked{-1};
    worker.Post([&](std::stop_token) { backgroundBlocked = TakesNoEndingSignal() ? 1 : 0; });
    worker.WaitUntilIdle();
    EXPECT_EQ(backgroundBlocked.load(), 1);
    EXPECT_FALSE(TakesNoEndingSignal()) << "starting them left the caller's mask as it was";
}

} // namespace
