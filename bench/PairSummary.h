#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

// Prints the usual table and remembers, for every benchmark named "PAIR/reference",
// "PAIR/production" or "PAIR/floor", its time per iteration (the median of its repetitions when
// it has them), so that the run can end with one line per pair and per floor:
//   census 24MP: reference 5200 ms, production 70 ms, 74x faster
//   job example 5s: production 6.10 ms, floor 4.20 ms (read 0.9 ms, write 3.3 ms), 1.45x the floor
class PairSummary : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    // The closing lines, in the order the pairs were first run.
    void PrintPairs() const;

private:
    struct Side {
        double Ms = 0.0;
        double PeakMiB = 0.0;
        bool FromMedian = false;
        std::vector<std::pair<std::string, double>> PartsMs; // a floor's parts, by counter name
    };
    struct Pair {
        Side Reference;
        Side Production;
        Side Floor;
    };
    void PrintFloors() const;

    std::vector<std::string> m_Order;
    std::map<std::string, Pair> m_Pairs;
};
