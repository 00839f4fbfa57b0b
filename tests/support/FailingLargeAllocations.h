#pragma once

#include <atomic>
#include <cstddef>

// A test program that compiles FailingLargeAllocations.cpp in replaces operator new: while
// g_FailAt is above 0, the g_FailAt-th allocation of at least kLargeBytes (counted in
// g_LargeAllocations) fails, so that a test can run out of memory at each large allocation in
// turn instead of at whatever the machine has.
constexpr std::size_t kLargeBytes = 64 * 1024;
extern std::atomic<int> g_FailAt;
extern std::atomic<int> g_LargeAllocations;
