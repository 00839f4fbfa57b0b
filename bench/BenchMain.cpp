#include "Benchmarks.h"
#include "PairSummary.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <thread>

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RegisterCensusBenchmarks();
    RegisterConversionBenchmarks();
    RegisterJobBenchmarks();
    PairSummary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    summary.PrintPairs();
    std::printf("processors: %u\n", std::thread::hardware_concurrency());
    benchmark::Shutdown();
    return 0;
}
