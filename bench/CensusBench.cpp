/*
 * Times the reference census against the production one on a small drawing and two photo-like
 * pictures. RegisterPair ties a picture and a census function together under one name, and
 * RunCensus does the measuring when the library calls it. Both sides of a pair share the same
 * picture, which is built on first use and kept until the program ends.
 */
#include "BenchPictures.h"
#include "Benchmarks.h"

#include "core/TBitmap.h"
#include "core/TCanvas.h"
#include "palette/census/ColorCensus.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

using CensusFunction = std::string (*)(const std::string&, TCanvas&, int, int, bool, ColorTable&);

// The number of distinct colours of a picture, shown beside the times.
int DistinctColors(const BenchPicture& picture)
{
    TBitmap bitmap;
    bitmap.Assign(picture.Width, picture.Height, picture.Pixels);
    ColorTable table;
    const std::string caption = CountColors("picture.bmp", bitmap.Canvas(), picture.Width, picture.Height, false, table);
    // Reads the number after the last '[' of the caption, so a caption ending in "[20]" gives 20.
    // Without a bracket, npos + 1 wraps to 0 and stoi gets the whole caption, which it rejects
    // with an exception unless a number comes first.
    return std::stoi(caption.substr(caption.rfind('[') + 1));
}

// The census with downgrade, as opening the picture takes it, each time on a fresh copy of the
// picture; only the census is timed.
void RunCensus(benchmark::State& state, const BenchPicture& picture, CensusFunction census)
{
    TBitmap bitmap;
    ColorTable table;
    for (auto _ : state) {
        // Copied before the clock starts, since the census may change the canvas it is given.
        bitmap.Assign(picture.Width, picture.Height, picture.Pixels);
        const auto start = std::chrono::steady_clock::now();
        std::string caption = census("picture.bmp", bitmap.Canvas(), picture.Width, picture.Height, true, table);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        benchmark::DoNotOptimize(caption);
        // Goes with UseManualTime in RegisterPair: the library counts only what is reported here.
        state.SetIterationTime(elapsed.count());
    }
    state.counters["distinct"] = DistinctColors(picture);
    state.counters["downgraded"] = table.ColorCount;
}

const BenchPicture& Drawing()
{
    static const BenchPicture picture = FewColorPicture(320, 220, 20);
    return picture;
}

const BenchPicture& Photo12MP()
{
    static const BenchPicture picture = PhotoLikePicture(4240, 2832);
    return picture;
}

const BenchPicture& Photo24MP()
{
    static const BenchPicture picture = PhotoLikePicture(6000, 4000);
    return picture;
}

void RegisterPair(const char* name, const BenchPicture& (*picture)())
{
    const struct {
        const char* side;
        CensusFunction census;
    } sides[] = {{"reference", CountColorsReference}, {"production", CountColors}};
    for (const auto& side : sides) {
        const CensusFunction census = side.census;
        // The lambda runs long after this function has returned, so it captures by value. It calls
        // picture() only then, and a picture whose benchmarks are filtered out is never built.
        benchmark::RegisterBenchmark((std::string(name) + "/" + side.side).c_str(),
                                     [=](benchmark::State& state) { RunCensus(state, picture(), census); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

void RegisterCensusBenchmarks()
{
    RegisterPair("census 320x220", Drawing);
    RegisterPair("census 12MP", Photo12MP);
    RegisterPair("census 24MP", Photo24MP);
}
