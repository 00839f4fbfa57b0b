#include "WorkerThreads.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sched.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kMostWorkerThreads = 256;

// The cores this process may run on: its CPU affinity (taskset, a container's CPU set), which
// can be far fewer than the machine has; more threads than those only wait for each other.
int AllowedCores()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    int cores = 0;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        cores = CPU_COUNT(&allowed);
    if (cores <= 0)
        cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, kMostWorkerThreads);
}

int OnlineCores()
{
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(std::min<long>(online, kMostWorkerThreads)) : AllowedCores();
}

// The tasks of other work running now, without the thread that asks; nothing where the system
// does not say.
std::optional<int> OthersRunning()
{
    std::FILE* file = std::fopen("/proc/loadavg", "r");
    if (!file)
        return std::nullopt;
    char text[128] = {};
    const std::size_t length = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    const std::optional<int> running = RunningTasks(std::string_view(text, length));
    if (!running)
        return std::nullopt;
    return std::max(*running - 1, 0);
}

// Digits at the start of text, moved past; nothing without any.
std::optional<int> ReadCount(std::string_view& text)
{
    long long value = 0;
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9' && digits < 9)
        value = value * 10 + (text[digits++] - '0');
    if (digits == 0)
        return std::nullopt;
    text.remove_prefix(digits);
    return static_cast<int>(value);
}

} // namespace

std::optional<int> RunningTasks(std::string_view loadText)
{
    // Three load averages, then "running/existing".
    for (int field = 0; field < 3; ++field) {
        const std::size_t space = loadText.find(' ');
        if (space == std::string_view::npos || space == 0)
            return std::nullopt;
        loadText.remove_prefix(space + 1);
    }
    const std::optional<int> running = ReadCount(loadText);
    if (!running || loadText.empty() || loadText.front() != '/')
        return std::nullopt;
    loadText.remove_prefix(1);
    if (!ReadCount(loadText))
        return std::nullopt;
    return running;
}

int ThreadsForLoad(int allowedCores, int onlineCores, int othersRunning)
{
    const int allowed = std::max(allowedCores, 1);
    const int free = std::max(onlineCores, allowed) - std::max(othersRunning, 0);
    return std::clamp(free, 1, allowed);
}

int WorkerThreads()
{
    const char* text = std::getenv("SONOPIX_THREADS");
    if (text && *text) {
        char* end = nullptr;
        const long count = std::strtol(text, &end, 10);
        if (*end == '\0' && count >= 1 && count <= kMostWorkerThreads)
            return static_cast<int>(count);
    }
    const int allowed = AllowedCores();
    const std::optional<int> others = OthersRunning();
    return others ? ThreadsForLoad(allowed, OnlineCores(), *others) : allowed;
}
