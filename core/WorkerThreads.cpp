/*
 * Picks the thread count from the environment, falling back to the core count, capped at 256.
 */
#include "WorkerThreads.h"

#include <cstdlib>
#include <thread>

namespace {

constexpr int kMostWorkerThreads = 256;

int Cores()
{
    // The library returns 0 when it cannot tell.
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores < kMostWorkerThreads ? cores : kMostWorkerThreads);
}

} // namespace

int WorkerThreads()
{
    const char* text = std::getenv("SONOPIX_THREADS");
    if (!text || !*text)
        return Cores();
    char* end = nullptr;
    const long count = std::strtol(text, &end, 10);
    // Text left after the number, as in "8x", rejects it.
    if (*end != '\0' || count < 1 || count > kMostWorkerThreads)
        return Cores();
    return static_cast<int>(count);
}
