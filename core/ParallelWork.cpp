#include "ParallelWork.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

void RunInParallel(int parts, const std::function<void(int part)>& work)
{
    std::vector<std::thread> threads;
    std::vector<int> leftOver;
    for (int part = 1; part < parts; ++part) {
        try {
            threads.emplace_back(work, part);
        } catch (const std::system_error&) {
            leftOver.push_back(part);
        }
    }
    if (parts > 0)
        work(0);
    for (const int part : leftOver)
        work(part);
    for (std::thread& thread : threads)
        thread.join();
}

PartRange RangeOfPart(long long count, int part, int parts, long long grain)
{
    const long long grains = (count + grain - 1) / grain;
    const long long first = std::min(count, grains * part / parts * grain);
    const long long end = part + 1 == parts ? count : std::min(count, grains * (part + 1) / parts * grain);
    return PartRange{first, end};
}
