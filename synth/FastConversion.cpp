#include "ImageToSound.h"

#include "ColumnMixer.h"
#include "ColumnTargets.h"
#include "ConversionPlan.h"
#include "SlotLookup.h"
#include "TAmplitudeRamp.h"
#include "core/TCanvas.h"
#include "palette/ColorTable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <optional>

namespace {

using Amplitudes = std::array<double, kColorTableSize>;

ConversionResult Failure(std::string error)
{
    ConversionResult result;
    result.Error = std::move(error);
    return result;
}

std::vector<double> MakeGainTable(int height, double rangeDb)
{
    std::vector<double> gains(static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row)
        gains[row] = RowGain(row, height, rangeDb);
    return gains;
}

// Room for the whole sound, taken before the mixing starts: the samples then grow in place,
// at an address that stays. (No huge pages here: the allocator often hands this memory back
// to the system and takes it again for the next conversion, and splitting huge pages each
// time costs more than they save.)
void ReserveSound(std::vector<float>& samples, int total)
{
    samples.reserve(static_cast<std::size_t>(total));
}

bool AllFinite(const std::vector<float>& samples)
{
    return std::all_of(samples.begin(), samples.end(), [](float sample) { return std::isfinite(sample); });
}

} // namespace

// The picture is read band by band and row by row (ColumnTargets), its colours looked up in a
// small hash table (SlotLookup), and the tones mixed in double precision, four at a time, on
// two threads when there are many (ColumnMixer, ToneBank).
ConversionResult ConvertPicture(const TCanvas& canvas, int width, int height, const ColorTable& table,
                                double durationS, double rangeDb, const ConversionCallbacks& callbacks)
{
    const ConversionPlan plan = PlanConversion(width, height, table, durationS, rangeDb);
    if (!plan.Ok)
        return Failure(plan.Error);
    ConversionResult result;
    result.Ok = true;
    if (plan.Total == 0)
        return result;

    TAmplitudeRamp ramp;
    ramp.Init(plan.SamplesPerColumn - 1);
    std::vector<double> gains;
    std::optional<ColumnTargets> targets;
    std::optional<ColumnMixer> mixer;
    try {
        gains = MakeGainTable(height, rangeDb);
        ReserveSound(result.Samples, plan.Total);
        targets.emplace();
        mixer.emplace(table, ramp, result.Samples, plan.Total);
    } catch (const std::bad_alloc&) {
        return Failure(NotEnoughMemoryMessage(plan.Total));
    }
    result.SamplesPerColumn = plan.SamplesPerColumn;

    const TBitmap& bitmap = canvas.Bitmap();
    const SlotLookup slots(table);
    Amplitudes starts{};
    Amplitudes deltas{};
    int offset = 0;
    for (int x = 0; x < width; ++x) {
        if (callbacks.OnColumn)
            callbacks.OnColumn();
        if (x % ColumnTargets::kBandColumns == 0)
            targets->SumBand(bitmap, width, x, gains, slots);
        const double* columnTargets = targets->Of(x);
        // The first column only sets the amplitudes the second one starts from.
        if (x != 0) {
            for (int slot = 0; slot < kColorTableSize; ++slot)
                deltas[slot] = columnTargets[slot] - starts[slot];
            mixer->MixColumn(starts.data(), deltas.data(), plan.SamplesPerColumn, offset);
            offset += plan.SamplesPerColumn;
        }
        std::copy(columnTargets, columnTargets + kColorTableSize, starts.begin());
        if (callbacks.ShouldStop && callbacks.ShouldStop()) {
            result.Stopped = x + 1 < width;
            break;
        }
    }
    mixer->Finish();
    // Only a range far below 0 dB makes gains that float samples cannot hold.
    if (!AllFinite(result.Samples))
        return Failure(TooLoudMessage());
    return result;
}
