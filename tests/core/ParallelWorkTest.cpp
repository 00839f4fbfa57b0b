/*
 * Checks how work is split over threads and how many threads are used. RunInParallel must run each
 * part exactly once, and RangeOfPart must cut the items into ranges without gaps. WorkerThreads
 * takes its count from SONOPIX_THREADS if that is valid, and otherwise from the cores that are
 * free; ThreadsForLoad and RunningTasks are tested apart with fixed numbers. The WorkerThreads
 * tests change the environment and the thread's allowed cores, which the whole process or later
 * tests would feel, so they clear or restore them at the end.
 */
#include "core/ParallelWork.h"
#include "core/WorkerThreads.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

namespace {

// Runs parts parts and counts how often each ran.
std::vector<int> RunCounts(int parts)
{
    // The counters are atomic because parts run on several threads. The max keeps a negative count
    // from turning into a huge size.
    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(std::max(parts, 0)));
    RunInParallel(parts, [&](int part) { runs[part].fetch_add(1); });
    // Copied into plain ints, since a vector of atomics can be neither copied nor compared.
    std::vector<int> counts;
    for (const auto& count : runs)
        counts.push_back(count.load());
    return counts;
}

// The kept threads take passes of changing sizes one after the other, from several threads at
// once and from inside a part: each part of each pass runs once, and none of another pass.
TEST(RunInParallel, EveryPartRunsExactlyOnceInPassesOfAnySize)
{
    // Sizes rise and fall from pass to pass, so a part left over from a larger pass would show up
    // in a smaller one. With 0 parts nothing runs and the result is empty.
    for (const int parts : {0, 1, 2, 15, 3, 40, 1, 7, 40, 2}) {
        SCOPED_TRACE(parts);
        EXPECT_EQ(RunCounts(parts), std::vector<int>(static_cast<std::size_t>(parts), 1));
    }
    // One entry for each thread, written by that thread alone and read after the join, so no lock
    // is needed.
    std::vector<std::vector<int>> fromThreads(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) {
                // Gives 2 to 10 parts, and in the same round a different number for each thread:
                // in round 5 they are 7, 8, 9 and 10.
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
    // The 3 outer parts each start a pass of 4, so 12 inner parts must run; the call would hang if
    // an inner pass waited for threads that the outer one keeps busy.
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
    // With 1 item and 4 parts, three ranges are empty. 63 items are less than one grain of 64, so
    // one part takes them all and the other gets none.
    const Case cases[] = {{0, 3, 1}, {1, 4, 1}, {10, 3, 1}, {1000, 7, 64}, {63, 2, 64}, {2500000, 15, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " items, " << c.parts << " parts, grain " << c.grain);
        long long next = 0;
        for (int part = 0; part < c.parts; ++part) {
            const PartRange range = RangeOfPart(c.count, part, c.parts, c.grain);
            // Each range must start where the last one ended, so an item left out or given twice
            // fails here.
            EXPECT_EQ(range.First, next);
            EXPECT_LE(range.First, range.End);
            // The end of the items need not lie on a grain: 1000 is 15 * 64 + 40.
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
    // If the query fails the set stays empty and the count is 0, which the caller raises to 1.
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
        int expected; // 0: not a count, so the cores that are free decide
    } cases[] = {{"1", 1}, {"2", 2}, {"256", 256}, {"0", 0}, {"257", 0}, {"-3", 0}, {"4x", 0}, {"", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The last argument 1 replaces the value that the previous row set.
        setenv("SONOPIX_THREADS", c.text, 1);
        if (c.expected) {
            // A valid count is taken as it is, even 256 on a machine with fewer cores.
            EXPECT_EQ(WorkerThreads(), c.expected);
        } else {
            EXPECT_GE(WorkerThreads(), 1);
            EXPECT_LE(WorkerThreads(), cores);
        }
    }
    unsetenv("SONOPIX_THREADS");
}

// However busy the machine, a job never has more threads than the cores it may run on; with one
// core it has one.
TEST(WorkerThreads, WithoutTheEnvironmentTheyAreAtMostTheCoresTheProcessMayRunOn)
{
    unsetenv("SONOPIX_THREADS");
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    // The numbers of the allowed cores may have gaps and need not start at 0, so they are
    // collected before a smaller set is built from them.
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
        // The 0 stands for the calling thread, so WorkerThreads sees the smaller set when called
        // from here.
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        EXPECT_GE(WorkerThreads(), 1);
        EXPECT_LE(WorkerThreads(), static_cast<int>(count));
    }
    // Puts the first set back, so later tests in this process get all their cores again.
    ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_GE(WorkerThreads(), 1);
    EXPECT_LE(WorkerThreads(), static_cast<int>(cores.size()));
}

TEST(WorkerThreads, TheyAreTheCoresThatOtherWorkLeavesFree)
{
    // The result is the online cores minus the others, at most allowed and at least 1: with 4
    // allowed, 16 online and 13 others it is 3. A negative count of others is taken as 0. Online
    // counts as no fewer than allowed, so 8 allowed, 4 online and 1 other give 8 - 1 = 7.
    const struct {
        const char* name;
        int allowed, online, others, expected;
    } cases[] = {
        {"a quiet machine", 15, 15, 0, 15},
        {"half of it busy", 15, 15, 7, 8},
        {"one core left", 15, 15, 14, 1},
        {"another job on every core", 15, 15, 15, 1},
        {"more work than cores", 15, 15, 40, 1},
        {"fewer cores allowed than are free", 4, 16, 2, 4},
        {"fewer cores allowed, most of the machine busy", 4, 16, 13, 3},
        {"one core, quiet", 1, 1, 0, 1},
        {"one core, busy", 1, 8, 8, 1},
        {"a count of others below nothing", 6, 6, -2, 6},
        {"fewer cores online than allowed", 8, 4, 1, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ThreadsForLoad(c.allowed, c.online, c.others), c.expected);
    }
}

TEST(WorkerThreads, TheRunningTasksAreReadFromTheLoadLine)
{
    // The lines have the form of /proc/loadavg, where the fourth field is running/total: 3/812
    // gives 3. A count of 0 is a valid answer and differs from nullopt, which stands for a line
    // that cannot be read.
    const struct {
        const char* text;
        std::optional<int> expected;
    } cases[] = {
        {"0.52 0.61 0.70 3/812 4242\n", 3},
        {"14.98 15.02 14.10 17/1030 99\n", 17},
        {"0.00 0.00 0.00 0/1 1", 0},
        {"0.52 0.61 0.70 3 4242", std::nullopt},
        {"0.52 0.61 0.70 /812 4242", std::nullopt},
        {"0.52 0.61 3/812", std::nullopt},
        {"0.52 0.61 0.70 x/812 4242", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RunningTasks(c.text), c.expected);
    }
}

} // namespace
