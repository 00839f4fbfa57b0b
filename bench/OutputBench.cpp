#include "Benchmarks.h"
#include "BenchPictures.h"
#include "JobFiles.h"
#include "ManualRuns.h"
#include "ProgramRun.h"

#include "formats/bmp/BitmapWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

constexpr int kRepetitions = 7;
constexpr const char* kDuration = "60";

// A program run that must succeed, or the benchmark stops with the reason; adds its time.
bool Run(benchmark::State& state, const std::vector<std::string>& arguments, double& seconds, double& peakMiB)
{
    const ProgramRun run = RunMeasured(arguments);
    if (!run.Ok) {
        state.SkipWithError((arguments[0] + " failed").c_str());
        return false;
    }
    seconds += run.Seconds;
    peakMiB = std::max(peakMiB, run.PeakMiB);
    return true;
}

std::vector<std::string> ConvertArguments(const std::string& output)
{
    return {kConvertProgram, Files().Bitmap, "--duration", kDuration, "-o", output};
}

// The WAV of the job, which the encoders' own programs read.
const std::string& JobWave()
{
    static const std::string path = [] {
        const std::string wave = Files().Directory / "encoder-input.wav";
        RunMeasured(ConvertArguments(wave));
        return wave;
    }();
    return path;
}

// The mix written in a format by the converter, each run followed by the format's own encoder
// (its defaults) encoding the converter's WAV of the same sound: the floor of the whole job.
// targetRatio: the most the job may take, in multiples of the encoder alone.
void RunEncodedMix(benchmark::State& state, const std::string& extension, const std::string& encoder,
                   const std::vector<std::string>& encoderArguments, double targetRatio)
{
    if (!Files().Error.empty()) {
        state.SkipWithError(Files().Error.c_str());
        return;
    }
    const std::string input = JobWave();
    double peakMiB = 0.0;
    for (auto _ : state) {
        double jobS = 0.0, floorS = 0.0, unusedMiB = 0.0;
        std::vector<std::string> floor = {encoder};
        floor.insert(floor.end(), encoderArguments.begin(), encoderArguments.end());
        floor.push_back(input);
        floor.push_back(Files().Directory / ("floor." + extension));
        if (extension == "ogg" || extension == "flac")
            floor.insert(floor.end() - 1, "-o");
        if (!Run(state, ConvertArguments(Files().Directory / ("job." + extension)), jobS, peakMiB) ||
            !Run(state, floor, floorS, unusedMiB))
            break;
        state.SetIterationTime(jobS);
        state.counters["floor_ms"] = floorS * 1e3;
        state.counters[std::filesystem::path(encoder).filename().string() + "_ms"] = floorS * 1e3;
        state.counters["ratio"] = jobS / floorS;
        state.counters["target_ratio"] = targetRatio;
    }
    state.counters["peak_MiB"] = peakMiB;
}

// Writing the job's files alone: each of its size from dd, flushed to the disk before dd exits.
bool WriteFloor(benchmark::State& state, const std::string& folder, const std::string& mix, double& seconds)
{
    std::vector<std::string> paths = {mix};
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        paths.push_back(entry.path().string());
    double unusedMiB = 0.0;
    for (const std::string& path : paths) {
        const auto bytes = std::filesystem::file_size(path);
        if (!Run(state,
                 {"/bin/dd", "if=/dev/zero", "of=" + Files().Directory / "floor.wav", "bs=" + std::to_string(bytes),
                  "count=1", "conv=fsync", "status=none"},
                 seconds, unusedMiB))
            return false;
    }
    return true;
}

// The mix and its 32 stems of 60 s, each run followed by writing the same bytes with fsync.
void RunStems(benchmark::State& state, bool asFloat)
{
    if (!Files().Error.empty()) {
        state.SkipWithError(Files().Error.c_str());
        return;
    }
    const std::string folder = Files().Directory / "stems";
    const std::string mix = Files().Directory / "stems-mix.wav";
    std::vector<std::string> arguments = ConvertArguments(mix);
    arguments.insert(arguments.end(), {"--stems", folder});
    if (asFloat)
        arguments.push_back("--float");
    double peakMiB = 0.0;
    for (auto _ : state) {
        std::filesystem::remove_all(folder);
        double jobS = 0.0, floorS = 0.0;
        if (!Run(state, arguments, jobS, peakMiB) || !WriteFloor(state, folder, mix, floorS))
            break;
        state.SetIterationTime(jobS);
        state.counters["floor_ms"] = floorS * 1e3;
        state.counters["write_ms"] = floorS * 1e3;
        state.counters["ratio"] = jobS / floorS;
    }
    state.counters["peak_MiB"] = peakMiB;
}

// A 24-bit bitmap of 100 megapixels (a 300 MB file) converted for a second: its peak memory
// against its pixels, which are what it must hold.
void RunLargeBitmap(benchmark::State& state)
{
    constexpr int kWidth = 10000;
    constexpr int kHeight = 10000;
    const std::string path = Files().Directory / "large-100mp.bmp";
    {
        const BenchPicture picture = ThirtyTwoCellPicture(kWidth, kHeight);
        if (!WriteBitmapFile(path, kWidth, kHeight, picture.Pixels).Ok()) {
            state.SkipWithError("cannot write the 100-megapixel bitmap");
            return;
        }
    }
    double peakMiB = 0.0;
    for (auto _ : state) {
        double seconds = 0.0;
        if (!Run(state, {kConvertProgram, path, "--duration", "1", "-o", Files().Directory / "large.wav"}, seconds,
                 peakMiB))
            break;
        state.SetIterationTime(seconds);
    }
    const double pixelsMiB = static_cast<double>(kWidth) * kHeight * sizeof(TColor) / (1 << 20);
    state.counters["peak_MiB"] = peakMiB;
    state.counters["pixels_MiB"] = pixelsMiB;
    std::filesystem::remove(path);
}

// A long sound from the 1080p bitmap, written as the converter writes it: its peak memory
// beside the target of 64 MiB plus the picture's pixels, whatever the duration. One run: the
// figure is a size, not a time.
void RunLongSound(benchmark::State& state, int hours, const std::string& extension)
{
    if (!Files().Error.empty()) {
        state.SkipWithError(Files().Error.c_str());
        return;
    }
    const std::string output = Files().Directory / ("long." + extension);
    // 16-bit mono takes 318 MB an hour; the room for it and the temporary beside the target.
    constexpr double kBytesPerHour = 3600.0 * 44100.0 * 2.0;
    std::error_code error;
    const auto space = std::filesystem::space(std::filesystem::path(output).parent_path(), error);
    if (error || static_cast<double>(space.available) < 1.5 * hours * kBytesPerHour) {
        state.SkipWithError("not enough disk space for the long sound");
        return;
    }
    double peakMiB = 0.0;
    for (auto _ : state) {
        double seconds = 0.0;
        if (!Run(state, {kConvertProgram, Files().Bitmap, "--duration", std::to_string(hours * 3600), "-o", output},
                 seconds, peakMiB))
            break;
        state.SetIterationTime(seconds);
    }
    std::filesystem::remove(output);
    const double pixelsMiB = 1920.0 * 1080.0 * sizeof(TColor) / (1 << 20);
    state.counters["peak_MiB"] = peakMiB;
    state.counters["target_MiB"] = 64.0 + pixelsMiB;
}

// The 32 stems of a long sound from the 1080p bitmap (and their mix): their peak memory beside
// the same target as a long sound's. One run, as above.
void RunLongStems(benchmark::State& state, int minutes, const std::vector<std::string>& options, double bytesPerSample)
{
    if (!Files().Error.empty()) {
        state.SkipWithError(Files().Error.c_str());
        return;
    }
    const std::string folder = Files().Directory / "long-stems";
    const std::string mix = Files().Directory / "long-stems-mix.wav";
    const double bytes = 33.0 * minutes * 60.0 * 44100.0 * bytesPerSample;
    std::error_code error;
    const auto space = std::filesystem::space(std::filesystem::path(mix).parent_path(), error);
    if (error || static_cast<double>(space.available) < 1.5 * bytes) {
        state.SkipWithError("not enough disk space for the long stems");
        return;
    }
    std::vector<std::string> arguments = {kConvertProgram, Files().Bitmap, "--duration", std::to_string(minutes * 60),
                                          "-o", mix, "--stems", folder};
    arguments.insert(arguments.end(), options.begin(), options.end());
    double peakMiB = 0.0;
    for (auto _ : state) {
        double seconds = 0.0;
        std::filesystem::remove_all(folder);
        if (!Run(state, arguments, seconds, peakMiB))
            break;
        state.SetIterationTime(seconds);
    }
    std::filesystem::remove_all(folder);
    std::filesystem::remove(mix);
    const double pixelsMiB = 1920.0 * 1080.0 * sizeof(TColor) / (1 << 20);
    state.counters["peak_MiB"] = peakMiB;
    state.counters["target_MiB"] = 64.0 + pixelsMiB;
}

template <class Function> void Register(const std::string& name, Function function)
{
    RegisterManualRuns(name, kRepetitions, function);
}

} // namespace

void RegisterOutputBenchmarks()
{
    Register("mix Opus 60s/production", [](benchmark::State& state) {
        RunEncodedMix(state, "opus", "/usr/bin/opusenc", {"--quiet"}, 1.5);
    });
    Register("mix Ogg Vorbis 60s/production", [](benchmark::State& state) {
        RunEncodedMix(state, "ogg", "/usr/bin/oggenc", {"-Q"}, 1.5);
    });
    Register("mix FLAC 60s/production", [](benchmark::State& state) {
        RunEncodedMix(state, "flac", "/usr/bin/flac", {"-s", "-f"}, 1.3);
    });
    Register("mix MP3 60s/production", [](benchmark::State& state) {
        RunEncodedMix(state, "mp3", "/usr/bin/lame", {"--quiet"}, 1.3);
    });
    Register("bitmap 100MP 1s/production", [](benchmark::State& state) { RunLargeBitmap(state); });
    Register("stems 32 16-bit 60s/production", [](benchmark::State& state) { RunStems(state, false); });
    Register("stems 32 float 60s/production", [](benchmark::State& state) { RunStems(state, true); });
    for (const auto& [hours, extension] : std::vector<std::pair<int, std::string>>{{1, "wav"}, {1, "flac"}, {10, "wav"}}) {
        const std::string name = "sound " + std::to_string(hours) + "h " + extension + " memory/production";
        benchmark::RegisterBenchmark(name.c_str(),
                                     [hours, extension](benchmark::State& state) {
                                         RunLongSound(state, hours, extension);
                                     })
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    // 16-bit stems, and float ones of stereo voices with a fade: each slot made by its own
    // conversion.
    benchmark::RegisterBenchmark("stems 32 16-bit 20min memory/production",
                                 [](benchmark::State& state) { RunLongStems(state, 20, {}, 2.0); })
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("stems 32 float stereo faded 5min memory/production",
                                 [](benchmark::State& state) {
                                     RunLongStems(state, 5, {"--float", "--spread", "--fade", "500"}, 8.0);
                                 })
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}
