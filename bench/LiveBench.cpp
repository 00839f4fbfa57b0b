#include "BenchPictures.h"
#include "Benchmarks.h"

#include "audio/PlaybackFeed.h"
#include "core/TBitmap.h"
#include "core/TCanvas.h"
#include "formats/bmp/BitmapReader.h"
#include "media/WaveSignal.h"
#include "palette/TColorTone.h"
#include "palette/census/ColorCensus.h"
#include "synth/ImageToSound.h"
#include "synth/LiveConversion.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A picture after its census with the window's default notes, and the settings of a change.
struct LiveScore {
    std::shared_ptr<TBitmap> Picture = std::make_shared<TBitmap>();
    ColorTable Table;
    double DurationS = 60.0;
    double RangeDb = 60.0;
};

std::shared_ptr<LiveScore> MakeScore(int width, int height, std::vector<TColor> pixels, double durationS)
{
    auto score = std::make_shared<LiveScore>();
    score->Picture->Assign(width, height, std::move(pixels));
    CountColors("picture.bmp", score->Picture->Canvas(), width, height, true, score->Table);
    AssignNotes(6, score->Table.Tones.data(), kColorTableSize);
    score->DurationS = durationS;
    return score;
}

std::shared_ptr<LiveScore> ScreenScore()
{
    static std::shared_ptr<LiveScore> score = [] {
        BenchPicture picture = ThirtyTwoCellPicture(1920, 1080);
        return MakeScore(picture.Width, picture.Height, std::move(picture.Pixels), 60.0);
    }();
    return score;
}

std::shared_ptr<LiveScore> ExampleScore()
{
    static std::shared_ptr<LiveScore> score = [] {
        BitmapPixels example = ReadBitmapFile(SONOPIX_EXAMPLE_PICTURE);
        return MakeScore(example.Width, example.Height, std::move(example.Pixels), 5.0);
    }();
    return score;
}

// What the window does with a converted sound before the output can have a sample of it: the
// samples scaled to 16 bits by the whole sound's peak.
void FillSound(const ConversionResult& result, WaveSignal& sound)
{
    const int count = static_cast<int>(result.Samples.size());
    sound.SetLength(count);
    sound.FillFromFloats(result.Samples.data(), 44100, 1);
    benchmark::DoNotOptimize(sound.Samples());
}

using Change = std::function<void(LiveScore&, int round)>;

// Where the sound goes next while playing: the window's player copies the 16-bit samples of the
// document's sound, and the output's feed takes them over as a replacement at its next write.
// A write of one frame is that of the replacing sound's first frame, crossfaded in.
class OutputHandOver {
public:
    explicit OutputHandOver(const WaveSignal& playing) : m_Feed(44100, 1)
    {
        m_Feed.Start(Copy(playing), 0, true);
        m_Feed.Produce(m_Frame.data(), 1);
    }

    void Replace(const WaveSignal& sound)
    {
        m_Feed.Replace(Copy(sound));
        m_Feed.Produce(m_Frame.data(), 1);
        benchmark::DoNotOptimize(m_Frame.data());
    }

private:
    static PlaybackSound Copy(const WaveSignal& sound)
    {
        std::shared_ptr<short[]> samples(new short[static_cast<std::size_t>(sound.SampleCount())]);
        std::copy_n(sound.Samples(), sound.SampleCount(), samples.get());
        return {std::move(samples), sound.SampleCount()};
    }

    PlaybackFeed m_Feed;
    std::vector<short> m_Frame = std::vector<short>(1);
};

// From a change to the 16-bit sound: the whole conversion (reference) against the live one
// (production), which has converted the state before the change already; toOutput goes on to
// the first frame of the new sound that the output writes while the old one plays.
void RunChange(benchmark::State& state, const std::shared_ptr<LiveScore>& score, const Change& change, bool live,
               bool toOutput)
{
    LiveScore changed = *score;
    LiveConversion conversion;
    WaveSignal sound;
    FillSound(*conversion.Convert(changed.Picture, changed.Picture->Width(), changed.Picture->Height(), changed.Table,
                                  changed.DurationS, changed.RangeDb),
              sound);
    OutputHandOver output(sound);
    int round = 0;
    for (auto _ : state) {
        change(changed, ++round);
        const int width = changed.Picture->Width();
        const int height = changed.Picture->Height();
        if (live) {
            const auto result = conversion.Convert(changed.Picture, width, height, changed.Table, changed.DurationS,
                                                   changed.RangeDb);
            FillSound(*result, sound);
        } else {
            FillSound(ConvertPicture(changed.Picture->Canvas(), width, height, changed.Table, changed.DurationS,
                                     changed.RangeDb),
                      sound);
        }
        if (toOutput)
            output.Replace(sound);
    }
    state.counters["tones"] = changed.Table.ColorCount;
}

void RegisterChange(const std::string& name, std::shared_ptr<LiveScore> (*score)(), Change change, bool toOutput = false)
{
    for (const bool live : {false, true}) {
        benchmark::RegisterBenchmark((name + (live ? "/production" : "/reference")).c_str(),
                                     [=](benchmark::State& state) { RunChange(state, score(), change, live, toOutput); })
            ->UseRealTime()
            ->MinTime(1.0)
            ->Unit(benchmark::kMillisecond);
    }
}

// A frequency no slot had before: its tone steps from the start of the sound.
void NewFrequency(LiveScore& score, int round)
{
    score.Table.Tones[round % score.Table.ColorCount].SetFreq(440.0 + round * 0.01);
}

// Between two note steps: every slot takes a note that some slot had before.
void OtherNoteStep(LiveScore& score, int round)
{
    AssignNotes(round % 2 == 0 ? 6 : 7, score.Table.Tones.data(), kColorTableSize);
}

// Every slot a frequency never heard before, as a scale in a new tuning.
void NewTuning(LiveScore& score, int round)
{
    for (int slot = 0; slot < score.Table.ColorCount; ++slot)
        score.Table.Tones[slot].SetFreq(100.0 + slot * 37.0 + round * 0.01);
}

void OtherDuration(LiveScore& score, int round)
{
    score.DurationS = round % 2 == 0 ? 60.0 : 59.5;
}

void OtherRange(LiveScore& score, int round)
{
    score.RangeDb = round % 2 == 0 ? 60.0 : 40.0;
}

} // namespace

void RegisterLiveBenchmarks()
{
    RegisterChange("live tone 60s 1080p", ScreenScore, NewFrequency);
    RegisterChange("live note step 60s 1080p", ScreenScore, OtherNoteStep);
    RegisterChange("live new tuning 60s 1080p", ScreenScore, NewTuning);
    RegisterChange("live duration 60s 1080p", ScreenScore, OtherDuration);
    RegisterChange("live range 60s 1080p", ScreenScore, OtherRange);
    RegisterChange("live tone to output 60s 1080p", ScreenScore, NewFrequency, true);
    RegisterChange("live tone example 5s", ExampleScore, NewFrequency);
    RegisterChange("live tone to output example 5s", ExampleScore, NewFrequency, true);
    RegisterChange("live new tuning example 5s", ExampleScore, NewTuning);
}
