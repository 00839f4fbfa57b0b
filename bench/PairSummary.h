#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

// Prints the usual table and remembers, for every benchmark named "PAIR/reference" or
// "PAIR/production", its time per iteration (the median of its repetitions when it has them),
// and for a production run measured beside its floor (counters floor_ms, ratio and the floor's
// parts, NAME_ms) the floor, so that the run can end with one line per pair and per floor:
//   census 24MP: reference 5200 ms, production 70 ms, 74x faster
//   job example 5s: production 8.15 ms, floor 4.09 ms (read 1.59 ms, write 2.64 ms), 1.99x the floor
class PairSummary : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    // The closing lines, in the order the pairs were first run.
    void PrintPairs() const;

private:
    struct Side {
        double Ms = 0.0;
        double PeakMiB = 0.0;
        double PixelsMiB = 0.0; // the picture's pixels, for a run that holds them
        bool FromMedian = false;
        double FloorMs = 0.0; // the floor measured beside it, 0 for none
        double Ratio = 0.0;   // the median of the runs' ratios to their floors
        double TargetRatio = 0.0; // the most the ratio may be, 0 for none
        double TargetMiB = 0.0;   // the most the peak memory may be, 0 for none
        std::vector<std::pair<std::string, double>> PartsMs; // the floor's parts, by counter name
    };
    struct Pair {
        Side Reference;
        Side Production;
    };
    void PrintFloors() const;
    void PrintTargets() const;

    std::vector<std::string> m_Order;
    std::map<std::string, Pair> m_Pairs;
};
