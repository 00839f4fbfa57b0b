#include "WorkerThreads.h"

#include <cstdlib>
#include <sched.h>
#include <thread>

namespace {

constexpr int kMostWorkerThreads = 256;

// The cores this process may run on: its CPU affinity (taskset, a container's CPU set), which
// can be far fewer than the machine has; more threads than those only wait for each other.
int Cores()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    int cores = 0;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        cores = CPU_COUNT(&allowed);
    if (cores <= 0)
        cores = static_cast<int>(std::thread::hardware_concurrency());
    return cores <= 0 ? 1 : (cores < kMostWorkerThreads ? cores : kMostWorkerThreads);
}

} // namespace

int WorkerThreads()
{
    const char* text = std::getenv("SONOPIX_THREADS");
    if (!text || !*text)
        return Cores();
    char* end = nullptr;
    const long count = std::strtol(text, &end, 10);
    if (*end != '\0' || count < 1 || count > kMostWorkerThreads)
        return Cores();
    return static_cast<int>(count);
}
