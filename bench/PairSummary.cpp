/*
 * Sorts finished benchmark runs into pairs by name and prints closing lines that compare them. The
 * library hands over batches of runs through ReportRuns, which files each time and its counters
 * under the reference or production side of a pair. PrintPairs reads what was gathered, so it
 * belongs after the last batch; it calls PrintFloors and PrintTargets between its own lines. A
 * name enters m_Order and m_Pairs together, so the lookups with at() find their entry, and a
 * figure still at 0 means it was not measured.
 */
#include "PairSummary.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* kPeakCounter = "peak_MiB";

// Three significant digits, as a person reads a duration.
std::string Milliseconds(double ms)
{
    // The format is chosen before rounding: 8.154 gives "8.15 ms" and 40.94 gives "40.9 ms", but
    // 99.96 gives "100.0 ms". From 1000 up the whole number is printed, so 5200 keeps four digits.
    char text[32];
    std::snprintf(text, sizeof text, ms >= 100 ? "%.0f ms" : ms >= 10 ? "%.1f ms" : ms >= 1 ? "%.2f ms" : "%.3f ms", ms);
    return text;
}

} // namespace

void PairSummary::ReportRuns(const std::vector<Run>& runs)
{
    // The base class prints the usual table; without this call the override would replace it.
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        // Mean, deviation and other aggregates are passed over, as their counters would overwrite
        // the median's. A failed run leaves no trace, so a pair that only failed gets no closing
        // line.
        if (run.error_occurred || (run.run_type != Run::RT_Iteration && !median))
            continue;
        const std::string name = run.run_name.str();
        const std::size_t slash = name.find('/');
        if (slash == std::string::npos)
            continue;
        const std::string pair = name.substr(0, slash);
        // The library appends its own parts to the name. In "mix FLAC 60s/production/iterations:1"
        // the slashes are at 12 and 23, so the side is the 10 characters from 13. Without a second
        // slash the length is huge and substr stops at the end of the name.
        const std::string side = name.substr(slash + 1, name.find('/', slash + 1) - slash - 1);
        // A benchmark registered without a side can still get here through the appended parts,
        // with a side such as "iterations:1".
        if (side != "reference" && side != "production")
            continue;
        // The map sorts by name, so the order of first appearance is kept separately.
        if (std::find(m_Order.begin(), m_Order.end(), pair) == m_Order.end())
            m_Order.push_back(pair);
        Pair& entry = m_Pairs[pair];
        Side& measured = side == "reference" ? entry.Reference : entry.Production;
        // Once a median is stored, a single repetition can't replace it. Before that, each
        // repetition overwrites the one before.
        if (measured.FromMedian && !median)
            continue;
        // Times come per iteration in the benchmark's unit; milliseconds are wanted here.
        measured.Ms = run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                      benchmark::GetTimeUnitMultiplier(run.time_unit);
        measured.FromMedian = median;
        // The parts are appended, not assigned, so those of an earlier run must go first. The
        // other figures keep their old value when a run lacks the counter.
        measured.PartsMs.clear();
        // The counters come sorted by name, which gives PartsMs its order. The test for the "_ms"
        // ending must stay last: "floor_ms" has that ending too and would otherwise be listed as a
        // part of itself.
        for (const auto& [counter, value] : run.counters) {
            if (counter == kPeakCounter)
                measured.PeakMiB = static_cast<double>(value);
            else if (counter == "pixels_MiB")
                measured.PixelsMiB = static_cast<double>(value);
            else if (counter == "floor_ms")
                measured.FloorMs = static_cast<double>(value);
            else if (counter == "ratio")
                measured.Ratio = static_cast<double>(value);
            else if (counter == "target_ratio")
                measured.TargetRatio = static_cast<double>(value);
            else if (counter == "target_MiB")
                measured.TargetMiB = static_cast<double>(value);
            else if (counter.size() > 3 && counter.substr(counter.size() - 3) == "_ms")
                measured.PartsMs.emplace_back(counter.substr(0, counter.size() - 3), static_cast<double>(value));
        }
    }
}

void PairSummary::PrintPairs() const
{
    std::printf("\n");
    for (const std::string& name : m_Order) {
        const Pair& pair = m_Pairs.at(name);
        // A time of 0 means that side did not run; skipping it also keeps the division below
        // sound. With 5200 ms and 70 ms the factor is 74.3, printed as 74x.
        if (pair.Reference.Ms <= 0.0 || pair.Production.Ms <= 0.0)
            continue;
        std::printf("%s: reference %s, production %s, %.0fx faster\n", name.c_str(),
                    Milliseconds(pair.Reference.Ms).c_str(), Milliseconds(pair.Production.Ms).c_str(),
                    pair.Reference.Ms / pair.Production.Ms);
    }
    PrintFloors();
    for (const std::string& name : m_Order) {
        const Pair& pair = m_Pairs.at(name);
        if (pair.Production.TargetMiB > 0.0)
            continue; // in PrintTargets
        // The fullest comparison the figures allow wins: both sides, then production against its
        // pixels, then production alone.
        if (pair.Reference.PeakMiB > 0.0 && pair.Production.PeakMiB > 0.0)
            std::printf("%s peak memory: reference %.0f MiB, production %.0f MiB\n", name.c_str(),
                        pair.Reference.PeakMiB, pair.Production.PeakMiB);
        else if (pair.Production.PeakMiB > 0.0 && pair.Production.PixelsMiB > 0.0)
            std::printf("%s peak memory: production %.0f MiB, pixels %.0f MiB, %.2fx the pixels\n", name.c_str(),
                        pair.Production.PeakMiB, pair.Production.PixelsMiB,
                        pair.Production.PeakMiB / pair.Production.PixelsMiB);
        else if (pair.Production.PeakMiB > 0.0)
            std::printf("%s peak memory: production %.0f MiB\n", name.c_str(), pair.Production.PeakMiB);
    }
    PrintTargets();
    std::fflush(stdout);
}

// Each target beside what was measured in this run, and whether it is met:
//   mix FLAC 60s target: 1.30x the floor, measured 1.21x, met
//   sound 1h wav memory target: 72 MiB (64 MiB and the picture), measured 21 MiB, met
void PairSummary::PrintTargets() const
{
    for (const std::string& name : m_Order) {
        const Side& production = m_Pairs.at(name).Production;
        // The unrounded figures are compared, and equality counts as met. A ratio of 1.304 against
        // 1.30 is therefore printed as 1.30x and NOT met.
        if (production.TargetRatio > 0.0 && production.Ratio > 0.0)
            std::printf("%s target: %.2fx the floor, measured %.2fx, %s\n", name.c_str(), production.TargetRatio,
                        production.Ratio, production.Ratio <= production.TargetRatio ? "met" : "NOT met");
        // The words in brackets are fixed text, so they fit only a target_MiB computed as 64 plus
        // the picture's pixels.
        if (production.TargetMiB > 0.0 && production.PeakMiB > 0.0)
            std::printf("%s target: %.0f MiB (64 MiB and the picture), measured %.0f MiB, %s\n", name.c_str(),
                        production.TargetMiB, production.PeakMiB,
                        production.PeakMiB <= production.TargetMiB ? "met" : "NOT met");
    }
}

// The floor's parts in the order of their names, each job's ratio the median of its runs' ratios
// to the floor measured right after them.
void PairSummary::PrintFloors() const
{
    for (const std::string& name : m_Order) {
        const Side& production = m_Pairs.at(name).Production;
        if (production.FloorMs <= 0.0 || production.Ms <= 0.0)
            continue;
        std::string parts;
        // "read_ms" was stored as "read", so the parts come out as "read 1.59 ms, write 2.64 ms".
        for (const auto& [part, ms] : production.PartsMs)
            parts += (parts.empty() ? "" : ", ") + part + " " + Milliseconds(ms);
        // The stored ratio is printed, not the quotient of the two times on the line: a median of
        // ratios can differ from the ratio of two medians.
        std::printf("%s: production %s, floor %s (%s), %.2fx the floor\n", name.c_str(),
                    Milliseconds(production.Ms).c_str(), Milliseconds(production.FloorMs).c_str(), parts.c_str(),
                    production.Ratio);
    }
}
