#include "core/ParallelWork.h"
#include "core/WorkerThreads.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// Runs parts parts and counts how often each ran.
std::vector<int> RunCounts(int parts)
{
    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(std::max(parts, 0)));
    RunInParallel(parts, [&](int part) { runs[part].fetch_add(1); });
    std::vector<int> counts;
    for (const auto& count : runs)
        counts.push_back(count.load());
    return counts;
}

// The kept threads take passes of changing sizes one after the other, from several threads at
// once and from inside a part: each part of each pass runs once, and none of another pass.
TEST(RunInParallel, EveryPartRunsExactlyOnceInPassesOfAnySize)
{
    for (const int parts : {0, 1, 2, 15, 3, 40, 1, 7, 40, 2}) {
        SCOPED_TRACE(parts);
        EXPECT_EQ(RunCounts(parts), std::vector<int>(static_cast<std::size_t>(parts), 1));
    }
    std::vector<std::vector<int>> fromThreads(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) {
                const std::vector<int> counts = RunCounts(2 + (round + t) % 9);
                if (counts != std::vector<int>(counts.size(), 1))
                    fromThreads[t] = counts;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const std::vector<int>& failed : fromThreads)
        EXPECT_TRUE(failed.empty()) << "a pass ran its parts other than once each";

    std::atomic<int> inner{0};
    RunInParallel(3, [&](int) { RunInParallel(4, [&](int) { inner.fetch_add(1); }); });
    EXPECT_EQ(inner.load(), 12);
}

TEST(RangeOfPart, PartsCoverTheItemsInOrderOnWholeGrains)
{
    struct Case {
        long long count;
        int parts;
        long long grain;
    };
    const Case cases[] = {{0, 3, 1}, {1, 4, 1}, {10, 3, 1}, {1000, 7, 64}, {63, 2, 64}, {2500000, 15, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " items, " << c.parts << " parts, grain " << c.grain);
        long long next = 0;
        for (int part = 0; part < c.parts; ++part) {
            const PartRange range = RangeOfPart(c.count, part, c.parts, c.grain);
            EXPECT_EQ(range.First, next);
            EXPECT_LE(range.First, range.End);
            if (range.End < c.count)
                EXPECT_EQ(range.End % c.grain, 0);
            next = range.End;
        }
        EXPECT_EQ(next, c.count);
    }
}

// The cores this thread may run on.
int AllowedCores()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    return CPU_COUNT(&allowed);
}

TEST(WorkerThreads, TheEnvironmentChoosesAnyCountFromOneTo256)
{
    const int cores = std::max(1, AllowedCores());
    const struct {
        const char* text;
        int expected;
    } cases[] = {{"1", 1}, {"2", 2}, {"256", 256}, {"0", cores}, {"257", cores}, {"-3", cores},
                 {"4x", cores}, {"", cores}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        setenv("SONOPIX_THREADS", c.text, 1);
        EXPECT_EQ(WorkerThreads(), c.expected);
    }
    unsetenv("SONOPIX_THREADS");
    EXPECT_EQ(WorkerThreads(), cores);
}

TEST(WorkerThreads, WithoutTheEnvironmentTheyAreTheCoresTheProcessMayRunOn)
{
    unsetenv("SONOPIX_THREADS");
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    std::vector<int> cores;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed))
            cores.push_back(cpu);
    }
    // As taskset -c leaves a job: one core, then two where there are two.
    for (std::size_t count = 1; count <= std::min<std::size_t>(2, cores.size()); ++count) {
        SCOPED_TRACE(count);
        cpu_set_t some;
        CPU_ZERO(&some);
        for (std::size_t n = 0; n < count; ++n)
            CPU_SET(cores[n], &some);
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        EXPECT_EQ(WorkerThreads(), static_cast<int>(count));
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(WorkerThreads(), static_cast<int>(cores.size()));
}

} // namespace
