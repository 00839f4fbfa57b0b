#pragma once

#include <functional>

// Runs work(0) ... work(parts - 1) at the same time, part 0 on the calling thread and each
// other on a thread of its own, and returns once all are done. A part whose thread cannot be
// started runs on the calling thread instead, so every part runs exactly once whatever happens.
// The parts must not throw.
void RunInParallel(int parts, const std::function<void(int part)>& work);

// The part of count items that part `part` of `parts` takes: [first, end), the items split
// evenly in whole multiples of `grain` (the last part takes the rest).
struct PartRange {
    long long First = 0;
    long long End = 0;
};
PartRange RangeOfPart(long long count, int part, int parts, long long grain = 1);
