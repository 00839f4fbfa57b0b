#pragma once

#include <benchmark/benchmark.h>

#include <string>

// A benchmark that times itself (each run one iteration, its time set by the run), repeated
// and reported as the aggregates of its repetitions, in milliseconds.
template <class Function> void RegisterManualRuns(const std::string& name, int repetitions, Function function)
{
    benchmark::RegisterBenchmark(name.c_str(), function)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(repetitions)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
}
