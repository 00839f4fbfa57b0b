#include "Benchmarks.h"
#include "JobFiles.h"
#include "ProgramRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The whole job as a user runs it through the reference code: decode, census with downgrade,
// 60 s with 32 tones, WAV. The production job is measured beside its floor (FloorBench.cpp).
void RunJob(benchmark::State& state, bool reference)
{
    const JobFiles& files = Files();
    if (!files.Error.empty()) {
        state.SkipWithError(files.Error.c_str());
        return;
    }
    std::vector<std::string> arguments = {kConvertProgram, files.Jpeg, "--duration", "60", "-o",
                                          files.Directory / "sound.wav"};
    if (reference)
        arguments.push_back("--reference");
    double peakMiB = 0.0;
    for (auto _ : state) {
        const ProgramRun run = RunMeasured(arguments);
        if (!run.Ok) {
            state.SkipWithError("sonopix-convert failed");
            break;
        }
        state.SetIterationTime(run.Seconds);
        peakMiB = std::max(peakMiB, run.PeakMiB);
    }
    state.counters["peak_MiB"] = peakMiB;
}

} // namespace

void RegisterJobBenchmarks()
{
    benchmark::RegisterBenchmark("job 24MP JPEG 60s/reference", [](benchmark::State& state) { RunJob(state, true); })
        ->UseManualTime()
        ->MinTime(2.0)
        ->Unit(benchmark::kMillisecond);
}
