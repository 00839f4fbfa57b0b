#include "LiveConversion.h"

#include "ColumnTargets.h"
#include "ConversionPlan.h"
#include "SlotLookup.h"
#include "TAmplitudeRamp.h"
#include "ToneBank.h"
#include "ToneVoices.h"
#include "core/ParallelWork.h"
#include "core/TBitmap.h"
#include "core/WorkerThreads.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <new>
#include <utility>

namespace {

constexpr long long kBlockSamples = PhaseCheckpoints::kBlockSamples;

ConversionResult Refusal(std::string error)
{
    ConversionResult result;
    result.Error = std::move(error);
    return result;
}

bool SameColors(const ColorTable& a, const ColorTable& b)
{
    if (a.ColorCount != b.ColorCount)
        return false;
    for (int slot = 0; slot < a.ColorCount; ++slot) {
        if (a.Tones[slot].Color != b.Tones[slot].Color || a.Tones[slot].Enabled != b.Tones[slot].Enabled)
            return false;
    }
    return true;
}

// The wide pictures' way, with its stop asked once per column.
std::optional<ConversionResult> ConvertWhole(const TBitmap& picture, int width, int height, const ColorTable& table,
                                             double durationS, double rangeDb, std::stop_token stop)
{
    ConversionCallbacks callbacks;
    callbacks.ShouldStop = [&] { return stop.stop_requested(); };
    // The canvas is made on first use; its maker does not write the pixels.
    ConversionResult result = ConvertPicture(const_cast<TBitmap&>(picture).Canvas(), width, height, table, durationS,
                                             rangeDb, callbacks);
    if (result.Stopped || stop.stop_requested())
        return std::nullopt;
    return result;
}

} // namespace

std::optional<ConversionResult> LiveConversion::Convert(std::shared_ptr<const TBitmap> picture, int width, int height,
                                                        const ColorTable& table, double durationS, double rangeDb,
                                                        std::stop_token stop)
{
    const ConversionPlan plan = PlanConversion(width, height, table, durationS, rangeDb);
    if (plan.Error)
        return Refusal(*plan.Error);
    ConversionResult result;
    if (plan.Total == 0)
        return result;
    // A table of voices (pans, timbres) mixes on one thread of its own (VoiceMixer).
    if (width > kMostColumns || NeedsVoices(table))
        return ConvertWhole(*picture, width, height, table, durationS, rangeDb, stop);

    const int threads = WorkerThreads();
    try {
        TargetsKey key{std::move(picture), width, height, rangeDb, table};
        if (!SameTargets(key))
            SumTargets(key, threads);
        if (!m_Phases.Prepare(table, plan.Total, threads, stop))
            return std::nullopt;
        result.Samples.resize(static_cast<std::size_t>(plan.Total));
    } catch (const std::bad_alloc&) {
        m_TargetsKey.reset();
        return Refusal(NotEnoughMemoryMessage(plan.Total));
    }
    result.SamplesPerColumn = plan.SamplesPerColumn;
    if (!Mix(table, plan.SamplesPerColumn, result.Samples, threads, stop)) {
        if (stop.stop_requested())
            return std::nullopt;
        return Refusal(TooLoudMessage());
    }
    return result;
}

bool LiveConversion::SameTargets(const TargetsKey& key) const
{
    return m_TargetsKey && m_TargetsKey->Picture == key.Picture && m_TargetsKey->Width == key.Width &&
           m_TargetsKey->Height == key.Height && m_TargetsKey->RangeDb == key.RangeDb &&
           SameColors(m_TargetsKey->Colors, key.Colors);
}

// The bands of ColumnTargets, summed as the whole conversion sums them, kept whole.
void LiveConversion::SumTargets(const TargetsKey& key, int threads)
{
    m_TargetsKey.reset();
    const std::vector<double> gains = MakeGainTable(key.Height, key.RangeDb);
    const SlotLookup slots(key.Colors);
    ColumnTargets band(key.Width);
    m_Targets.resize(static_cast<std::size_t>(key.Width) * kColorTableSize);
    for (int first = 0; first < key.Width; first += ColumnTargets::kBandColumns) {
        band.SumBand(*key.Picture, key.Width, first, gains, slots, threads);
        const int end = std::min(key.Width, first + ColumnTargets::kBandColumns);
        for (int x = first; x < end; ++x)
            std::copy_n(band.Of(x), kColorTableSize, m_Targets.begin() + static_cast<std::ptrdiff_t>(x) * kColorTableSize);
    }
    m_TargetsKey = key;
}

// The blocks go to the threads one at a time, as they come free. False when stop was asked or
// a sample is not finite (only a range far below 0 dB makes gains that floats cannot hold).
bool LiveConversion::Mix(const ColorTable& table, int samplesPerColumn, std::vector<float>& samples, int threads,
                         std::stop_token stop) const
{
    const long long blocks = PhaseCheckpoints::BlocksOf(static_cast<long long>(samples.size()));
    const int parts = static_cast<int>(std::clamp<long long>(blocks, 1, threads));
    std::atomic<long long> next{0};
    std::atomic<bool> finite{true};
    RunInParallel(parts, [&](int) {
        for (long long block = next++; block < blocks; block = next++) {
            if (stop.stop_requested() || !finite.load(std::memory_order_relaxed))
                return;
            MixBlock(table, block, samplesPerColumn, samples.data());
            const long long first = block * kBlockSamples;
            const long long end = std::min<long long>(first + kBlockSamples, static_cast<long long>(samples.size()));
            if (!std::all_of(samples.begin() + first, samples.begin() + end, [](float s) { return std::isfinite(s); }))
                finite.store(false, std::memory_order_relaxed);
        }
    });
    return finite.load() && !stop.stop_requested();
}

// The column spans that meet the block, each from the block's start on or to its end, with the
// tones started from the block's phases. A sample depends only on its tones' phases, its place
// in its column and the column's amplitudes, so it comes out as in the whole conversion.
void LiveConversion::MixBlock(const ColorTable& table, long long block, int samplesPerColumn, float* samples) const
{
    ToneBank bank(table, 0, table.ColorCount);
    for (int slot = 0; slot < table.ColorCount; ++slot) {
        const PhaseCheckpoints::Phase& phase = m_Phases.Of(slot)[block];
        bank.SetPhase(slot, phase.Value, phase.Quadrature);
    }
    TAmplitudeRamp ramp;
    ramp.Init(samplesPerColumn - 1);
    const long long first = block * kBlockSamples;
    const long long total = static_cast<long long>(m_TargetsKey->Width - 1) * samplesPerColumn;
    const long long end = std::min(first + kBlockSamples, total);
    std::array<double, kColorTableSize> deltas{};
    for (long long at = first; at < end;) {
        const long long column = at / samplesPerColumn;
        const int within = static_cast<int>(at - column * samplesPerColumn);
        const int count = static_cast<int>(std::min<long long>(samplesPerColumn - within, end - at));
        const double* starts = m_Targets.data() + column * kColorTableSize;
        const double* targets = starts + kColorTableSize;
        for (int slot = 0; slot < kColorTableSize; ++slot)
            deltas[slot] = targets[slot] - starts[slot];
        bank.Mix(ColumnSpan{starts, deltas.data(), within, count, ramp.ThreeN, ramp.NCubed}, nullptr, samples + at);
        at += count;
    }
}
