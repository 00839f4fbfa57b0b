/*
 * Serves two roles in one executable: given the measuring option first, it only measures the
 * command line that follows; otherwise it registers and runs the benchmarks and prints their
 * pairs.
 */
#include "Benchmarks.h"
#include "PairSummary.h"
#include "ProgramRun.h"

#include "core/WorkerThreads.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    // Started by the job benchmark to run and measure one command line.
    if (argc >= 2 && std::string(argv[1]) == kMeasureOption)
        return MeasureProgram(std::vector<std::string>(argv + 2, argv + argc));
    // Strips the library's own flags from argv, so whatever is left over is an error.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RegisterCensusBenchmarks();
    RegisterConversionBenchmarks();
    RegisterJobBenchmarks();
    RegisterFloorBenchmarks();
    RegisterOutputBenchmarks();
    RegisterSpectrumBenchmarks();
    RegisterLiveBenchmarks();
    PairSummary summary;
    // Replaces the library's default display reporter, so the pairs can be printed only after this
    // returns.
    benchmark::RunSpecifiedBenchmarks(&summary);
    summary.PrintPairs();
    std::printf("processors: %u, threads used: %d\n", std::thread::hardware_concurrency(), WorkerThreads());
    benchmark::Shutdown();
    return 0;
}
