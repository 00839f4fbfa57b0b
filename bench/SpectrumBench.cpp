/*
 * Times the spectrum analysis of a generated minute of sound. TheSound() builds the sound once, by
 * drawing a picture, counting its colours, assigning notes and converting it to samples;
 * AnalyseMinute fetches it before its loop, so only Spectrogram's work is timed.
 */
#include "BenchPictures.h"
#include "Benchmarks.h"

#include "core/TBitmap.h"
#include "core/TCanvas.h"
#include "palette/TColorTone.h"
#include "palette/census/ColorCensus.h"
#include "spectrum/Spectrogram.h"
#include "synth/ImageToSound.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// ConvertPicture is given no rate here, so this has to match the rate it writes at, or the seconds
// counter is wrong.
constexpr int kSampleRateHz = 44100;
constexpr double kDurationS = 60.0;

// A minute of the sound of a 32-colour picture with the window's default notes, brought to full
// scale as the window's sound is.
struct MinuteOfSound {
    MinuteOfSound()
    {
        const BenchPicture picture = ThirtyTwoCellPicture(1920, 1080);
        TBitmap bitmap;
        bitmap.Assign(picture.Width, picture.Height, picture.Pixels);
        // The census fills Table, which AssignNotes and then ConvertPicture work from, so the
        // order of these calls matters.
        CountColors("picture.bmp", bitmap.Canvas(), bitmap.Width(), bitmap.Height(), true, Table);
        AssignNotes(6, Table.Tones.data(), kColorTableSize);
        const ConversionResult sound =
            ConvertPicture(bitmap.Canvas(), bitmap.Width(), bitmap.Height(), Table, kDurationS, 60.0, {});
        // The loudest sample lands on 32767 or -32767. With a peak of 0.5 the factor is 65534, and
        // -0.25 becomes -16383 after truncation. Silence has a peak of 0 and stays 0 instead of
        // being divided by it.
        float peak = 0.0f;
        for (float value : sound.Samples)
            peak = std::max(peak, std::fabs(value));
        for (float value : sound.Samples)
            Samples.push_back(static_cast<short>(peak > 0.0f ? value * (32767.0f / peak) : 0.0f));
    }

    ColorTable Table;
    std::vector<short> Samples;
};

const MinuteOfSound& TheSound()
{
    static const MinuteOfSound sound;
    return sound;
}

void AnalyseMinute(benchmark::State& state)
{
    const MinuteOfSound& sound = TheSound();
    // With another number of colours the time would not belong to the "32 tones" in the
    // benchmark's name.
    if (sound.Table.ColorCount != kColorTableSize) {
        state.SkipWithError(("the picture has " + std::to_string(sound.Table.ColorCount) + " colours, not 32").c_str());
        return;
    }
    for (auto _ : state) {
        Spectrogram spectrum =
            Spectrogram::Analyse(sound.Samples.data(), static_cast<int>(sound.Samples.size()), kSampleRateHz);
        // Using a result keeps the compiler from dropping the analysis as unused.
        benchmark::DoNotOptimize(spectrum.PeakDb());
    }
    state.counters["tones"] = sound.Table.ColorCount;
    state.counters["seconds"] = static_cast<double>(sound.Samples.size()) / kSampleRateHz;
}

} // namespace

void RegisterSpectrumBenchmarks()
{
    // Wall-clock time: the analysis runs on several threads, and what counts is when the
    // spectrum can be shown.
    benchmark::RegisterBenchmark("spectrum 60s 32 tones", AnalyseMinute)
        ->UseRealTime()
        ->MinTime(2.0)
        ->Unit(benchmark::kMillisecond);
}
