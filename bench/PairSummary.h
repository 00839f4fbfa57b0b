#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Prints the usual table and remembers, for every benchmark named "PAIR/reference" or
// "PAIR/production", its time per iteration, so that the run can end with one line per pair:
//   census 24MP: reference 5200 ms, production 70 ms, 74x faster
class PairSummary : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    // The closing lines, in the order the pairs were first run.
    void PrintPairs() const;

private:
    struct Pair {
        double ReferenceMs = 0.0;
        double ProductionMs = 0.0;
        double ReferencePeakMiB = 0.0;
        double ProductionPeakMiB = 0.0;
    };
    std::vector<std::string> m_Order;
    std::map<std::string, Pair> m_Pairs;
};
