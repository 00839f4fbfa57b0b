#include "PairSummary.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* kPeakCounter = "peak_MiB";

// Three significant digits, as a person reads a duration.
std::string Milliseconds(double ms)
{
    char text[32];
    std::snprintf(text, sizeof text, ms >= 100 ? "%.0f ms" : ms >= 10 ? "%.1f ms" : ms >= 1 ? "%.2f ms" : "%.3f ms", ms);
    return text;
}

} // namespace

void PairSummary::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.error_occurred || run.run_type != Run::RT_Iteration)
            continue;
        const std::string name = run.benchmark_name();
        const std::size_t slash = name.find('/');
        if (slash == std::string::npos)
            continue;
        const std::string pair = name.substr(0, slash);
        const std::string side = name.substr(slash + 1, name.find('/', slash + 1) - slash - 1);
        if (side != "reference" && side != "production")
            continue;
        if (std::find(m_Order.begin(), m_Order.end(), pair) == m_Order.end())
            m_Order.push_back(pair);
        // Times come per iteration in the benchmark's unit; milliseconds are wanted here.
        const double ms = run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                          benchmark::GetTimeUnitMultiplier(run.time_unit);
        const auto peak = run.counters.find(kPeakCounter);
        const double peakMiB = peak == run.counters.end() ? 0.0 : static_cast<double>(peak->second);
        Pair& entry = m_Pairs[pair];
        (side == "reference" ? entry.ReferenceMs : entry.ProductionMs) = ms;
        (side == "reference" ? entry.ReferencePeakMiB : entry.ProductionPeakMiB) = peakMiB;
    }
}

void PairSummary::PrintPairs() const
{
    std::printf("\n");
    for (const std::string& name : m_Order) {
        const Pair& pair = m_Pairs.at(name);
        if (pair.ReferenceMs <= 0.0 || pair.ProductionMs <= 0.0)
            continue;
        std::printf("%s: reference %s, production %s, %.0fx faster\n", name.c_str(),
                    Milliseconds(pair.ReferenceMs).c_str(), Milliseconds(pair.ProductionMs).c_str(),
                    pair.ReferenceMs / pair.ProductionMs);
    }
    for (const std::string& name : m_Order) {
        const Pair& pair = m_Pairs.at(name);
        if (pair.ReferencePeakMiB > 0.0 && pair.ProductionPeakMiB > 0.0)
            std::printf("%s peak memory: reference %.0f MiB, production %.0f MiB\n", name.c_str(),
                        pair.ReferencePeakMiB, pair.ProductionPeakMiB);
    }
    std::fflush(stdout);
}
