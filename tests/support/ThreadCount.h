#pragma once

#include <string>

// Sets SONOPIX_THREADS, the number of threads a job may use, while it lives.
class ThreadCount {
public:
    explicit ThreadCount(int threads);
    ~ThreadCount();
    ThreadCount(const ThreadCount&) = delete;
    ThreadCount& operator=(const ThreadCount&) = delete;

    // The counts the tests run with: one thread, two, and all the machine has (at least three).
    static const int kCounts[3];
};
