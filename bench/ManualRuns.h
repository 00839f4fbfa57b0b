#pragma once

#include <benchmark/benchmark.h>

#include <string>

// A benchmark that times itself (SetIterationTime), run once per repetition, with only the
// aggregates of the repetitions reported, in milliseconds.
template <class Function> void RegisterManualRuns(const std::string& name, int repetitions, Function function)
{
    benchmark::RegisterBenchmark(name.c_str(), function)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(repetitions)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
}
