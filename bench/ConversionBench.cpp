#include "BenchPictures.h"
#include "Benchmarks.h"

#include "core/TBitmap.h"
#include "core/TCanvas.h"
#include "palette/TColorTone.h"
#include "palette/census/ColorCensus.h"
#include "synth/ImageToSound.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using ConvertFunction = ConversionResult (*)(const TCanvas&, int, int, const ColorTable&, double, double,
                                             const ConversionCallbacks&);

// A screen-sized picture of 32 colours after its census, with the window's default notes.
struct Score {
    Score()
    {
        const BenchPicture picture = ThirtyTwoCellPicture(1920, 1080);
        Picture.Assign(picture.Width, picture.Height, picture.Pixels);
        // Fills Table and, with true, takes the downgrade along, which is what brings the noisy
        // picture to 32 colours.
        CountColors("picture.bmp", Picture.Canvas(), Picture.Width(), Picture.Height(), true, Table);
        AssignNotes(6, Table.Tones.data(), kColorTableSize);
    }

    TBitmap Picture;
    ColorTable Table;
};

Score& TheScore()
{
    // Built at the first call, which comes before the timed loop, so the preparation is not
    // measured.
    static Score score;
    return score;
}

// The score's table as the sound design options make it: every colour a sawtooth, spread from
// left to right (thousands of partials in two channels).
ColorTable SpreadSaws(const ColorTable& table)
{
    ColorTable voiced = table;
    for (int slot = 0; slot < voiced.ColorCount; ++slot) {
        voiced.Tones[slot].Timbre = ToneTimbre::Sawtooth;
        voiced.Tones[slot].Pan = -1.0 + 2.0 * slot / (voiced.ColorCount - 1);
    }
    return voiced;
}

void RunConversion(benchmark::State& state, double durationS, ConvertFunction convert, bool voiced)
{
    Score& score = TheScore();
    if (score.Table.ColorCount != kColorTableSize) {
        state.SkipWithError(("the picture has " + std::to_string(score.Table.ColorCount) + " colours, not 32").c_str());
        return;
    }
    const ColorTable table = voiced ? SpreadSaws(score.Table) : score.Table;
    for (auto _ : state) {
        ConversionResult result = convert(score.Picture.Canvas(), score.Picture.Width(), score.Picture.Height(),
                                          table, durationS, 60.0, {});
        benchmark::DoNotOptimize(result.Samples.data());
    }
    state.counters["tones"] = score.Table.ColorCount;
}

void RegisterPair(const char* name, double durationS, bool voiced = false)
{
    const struct {
        const char* side;
        ConvertFunction convert;
    } sides[] = {{"reference", ConvertPictureReference}, {"production", ConvertPicture}};
    for (const auto& side : sides) {
        const ConvertFunction convert = side.convert;
        // Wall-clock time, as the production conversion works on several threads; a few runs of
        // the reference too, whose single run takes about a second.
        benchmark::RegisterBenchmark((std::string(name) + "/" + side.side).c_str(),
                                     [=](benchmark::State& state) { RunConversion(state, durationS, convert, voiced); })
            ->UseRealTime()
            ->MinTime(2.0)
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

void RegisterConversionBenchmarks()
{
    RegisterPair("convert 5s", 5.0);
    RegisterPair("convert 60s", 60.0);
    RegisterPair("convert 1s spread saws", 1.0, true);
}
