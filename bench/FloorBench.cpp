#include "Benchmarks.h"
#include "BusyMachine.h"
#include "JobFiles.h"
#include "ManualRuns.h"
#include "ProgramRun.h"

#include "core/WorkerThreads.h"
#include "formats/bmp/BitmapReader.h"
#include "palette/ColorTable.h"
#include "palette/TColorTone.h"
#include "synth/ConversionPlan.h"
#include "synth/TAmplitudeRamp.h"
#include "synth/ToneBank.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Processes are timed one run at a time, and the summary takes the median of the repetitions:
// on a shared machine a single slow run says little.
constexpr int kRepetitions = 15;
constexpr int kLongSpanSamples = 2048;

struct JobCase {
    const char* name;
    std::string picture;
    int width;
    int height;
    double durationS;
};

// The WAV file the job writes: a 44-byte header and 16-bit samples.
long long WaveBytes(const JobCase& job)
{
    const ConversionPlan plan = PlanConversion(job.width, job.height, ColorTable{}, job.durationS, 60.0);
    return 44 + 2 * static_cast<long long>(plan.Total);
}

// A program run that must succeed, or the benchmark stops with the reason.
bool Run(benchmark::State& state, const std::vector<std::string>& arguments, double& seconds, double& peakMiB)
{
    const ProgramRun run = RunMeasured(arguments);
    if (!run.Ok) {
        state.SkipWithError((arguments[0] + " failed").c_str());
        return false;
    }
    seconds = run.Seconds;
    peakMiB = std::max(peakMiB, run.PeakMiB);
    return true;
}

// Writing alone: a file of the WAV's size from dd, flushed to the disk before dd exits, as the
// converter's save is.
bool WriteFloor(benchmark::State& state, const JobCase& job, double& seconds)
{
    double peakMiB = 0.0;
    const std::string path = Files().Directory / "floor.wav";
    return Run(state,
               {"/bin/dd", "if=/dev/zero", "of=" + path, "bs=" + std::to_string(WaveBytes(job)), "count=1",
                "conv=fsync", "status=none"},
               seconds, peakMiB);
}

// The synthesis kernel alone on all cores: every group of four tones stepped and mixed over the
// whole sound on a thread of its own, as far as there are cores, with nothing handed between
// them. A tone's steps follow each other, so no split of the work goes faster.
double KernelSeconds(int samples)
{
    ColorTable table;
    table.ColorCount = kColorTableSize;
    AssignNotes(6, table.Tones.data(), kColorTableSize);
    TAmplitudeRamp ramp;
    ramp.Init(kLongSpanSamples - 1);
    std::array<double, kColorTableSize> starts;
    starts.fill(1.0);
    const std::array<double, kColorTableSize> deltas{};
    const int groups = kColorTableSize / ToneBank::kLanes;
    const int threads = std::clamp(WorkerThreads(), 1, groups);
    const auto mixGroups = [&](int thread) {
        std::vector<double> sums(kLongSpanSamples);
        for (int group = thread; group < groups; group += threads) {
            ToneBank bank(table, group * ToneBank::kLanes, (group + 1) * ToneBank::kLanes);
            for (int done = 0; done < samples; done += kLongSpanSamples) {
                const int count = std::min(kLongSpanSamples, samples - done);
                bank.Mix(ColumnSpan{starts.data(), deltas.data(), 0, count, ramp.ThreeN, ramp.NCubed}, nullptr,
                         sums.data());
            }
            benchmark::DoNotOptimize(sums.data());
        }
    };
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> others;
    for (int thread = 1; thread < threads; ++thread)
        others.emplace_back(mixGroups, thread);
    mixGroups(0);
    for (std::thread& other : others)
        other.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Which parts a job's floor takes.
struct FloorParts {
    bool Decode = false;    // decoding the picture, else reading its file
    bool Synthesis = false; // the synthesis kernel on all cores
    bool Write = true;      // writing the WAV
};

// The floor of a job: reading its picture (decoding it, for a JPEG), the synthesis kernel on all
// cores and writing its WAV, as asked; each part also as a counter. False when a part failed.
bool MeasureFloor(benchmark::State& state, const JobCase& job, FloorParts parts, double& floorS)
{
    double readS = 0.0, writeS = 0.0, peakMiB = 0.0;
    if (!Run(state, {kFloorProgram, parts.Decode ? "decode" : "read", job.picture}, readS, peakMiB) ||
        (parts.Write && !WriteFloor(state, job, writeS)))
        return false;
    const double synthesisS = parts.Synthesis ? KernelSeconds(static_cast<int>((WaveBytes(job) - 44) / 2)) : 0.0;
    floorS = readS + synthesisS + writeS;
    state.counters[parts.Decode ? "decode_ms" : "read_ms"] = readS * 1e3;
    if (parts.Synthesis)
        state.counters["synthesis_ms"] = synthesisS * 1e3;
    if (parts.Write)
        state.counters["write_ms"] = writeS * 1e3;
    return true;
}

// The job as a process and its floor right after it, in pairs: on a shared machine the load
// changes from one second to the next, and the ratio of each pair ("ratio") is what the summary
// takes, as the median of the pairs.
void RunJobAndFloor(benchmark::State& state, const JobCase& job, FloorParts parts)
{
    const std::vector<std::string> arguments = {kConvertProgram, job.picture, "--duration",
                                                std::to_string(job.durationS), "-o", Files().Directory / "job.wav"};
    double peakMiB = 0.0;
    for (auto _ : state) {
        double jobS = 0.0, floorS = 0.0;
        if (!Run(state, arguments, jobS, peakMiB) || !MeasureFloor(state, job, parts, floorS))
            break;
        state.SetIterationTime(jobS);
        state.counters["floor_ms"] = floorS * 1e3;
        state.counters["ratio"] = jobS / floorS;
    }
    state.counters["peak_MiB"] = peakMiB;
}

template <class Function> void Register(const std::string& name, Function function)
{
    RegisterManualRuns(name, kRepetitions, function);
}

// A job's case, or the reason why it cannot run.
bool Ready(benchmark::State& state)
{
    if (Files().Error.empty())
        return true;
    state.SkipWithError(Files().Error.c_str());
    return false;
}

JobCase ExampleJob()
{
    const BitmapPixels example = ReadBitmapFile(SONOPIX_EXAMPLE_PICTURE);
    return {"job example 5s", SONOPIX_EXAMPLE_PICTURE, example.Width, example.Height, 5.0};
}

// The floors as the targets are set: the photo's job against decoding alone, the others against
// reading, the synthesis where it is the work, and writing.
void RegisterQuietJobs()
{
    Register("job 24MP JPEG 60s/production", [](benchmark::State& state) {
        if (Ready(state))
            RunJobAndFloor(state, {"job 24MP JPEG 60s", Files().Jpeg, 6000, 4000, 60.0}, {true, false, false});
    });
    Register("job 1080p bitmap 60s/production", [](benchmark::State& state) {
        if (Ready(state))
            RunJobAndFloor(state, {"job 1080p bitmap 60s", Files().Bitmap, 1920, 1080, 60.0}, {false, true, true});
    });
    Register("job example 5s/production", [](benchmark::State& state) {
        if (Ready(state))
            RunJobAndFloor(state, ExampleJob(), {false, false, true});
    });
}

// The same jobs and floors with another job on every core, each pair of runs in the same load.
void RegisterJobsAtLoad()
{
    Register("job 24MP JPEG 60s at load/production", [](benchmark::State& state) {
        const BusyMachine busy;
        if (Ready(state))
            RunJobAndFloor(state, {"job 24MP JPEG 60s", Files().Jpeg, 6000, 4000, 60.0}, {true, false, false});
        state.counters["other_jobs"] = busy.Jobs();
    });
    Register("job 1080p bitmap 60s at load/production", [](benchmark::State& state) {
        const BusyMachine busy;
        if (Ready(state))
            RunJobAndFloor(state, {"job 1080p bitmap 60s", Files().Bitmap, 1920, 1080, 60.0}, {false, true, true});
        state.counters["other_jobs"] = busy.Jobs();
    });
    Register("job example 5s at load/production", [](benchmark::State& state) {
        const BusyMachine busy;
        if (Ready(state))
            RunJobAndFloor(state, ExampleJob(), {false, false, true});
        state.counters["other_jobs"] = busy.Jobs();
    });
}

} // namespace

// The whole jobs beside their floors, on a quiet machine and at load.
void RegisterFloorBenchmarks()
{
    RegisterQuietJobs();
    RegisterJobsAtLoad();
}
