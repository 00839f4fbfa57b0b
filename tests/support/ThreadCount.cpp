/*
 * Puts the thread count into the process's environment and removes the variable afterwards,
 * whatever it held before.
 */
#include "ThreadCount.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

ThreadCount::ThreadCount(int threads)
{
    setenv("SONOPIX_THREADS", std::to_string(threads).c_str(), 1);
}

ThreadCount::~ThreadCount()
{
    unsetenv("SONOPIX_THREADS");
}

const int ThreadCount::kCounts[3] = {1, 2, static_cast<int>(std::max(3u, std::thread::hardware_concurrency()))};
