#include "ImageToSound.h"

#include "ConversionPlan.h"
#include "TAmplitudeRamp.h"
#include "TToneOscillator.h"
#include "core/TCanvas.h"
#include "palette/ColorTable.h"
#include "palette/census/ColorCensus.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <utility>

namespace {

// 2 pi as a double; the products with it are formed in extended precision.
constexpr double kTwoPi = 6.283185307179586;

using Amplitudes = std::array<double, kColorTableSize>;
using Oscillators = std::array<TToneOscillator, kColorTableSize>;

std::vector<double> MakeGainTable(int height, double rangeDb)
{
    std::vector<double> gains(static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row)
        gains[row] = RowGain(row, height, rangeDb);
    return gains;
}

// Every used slot gets its tone, all starting at phase 0.
void StartTones(const ColorTable& table, Oscillators& oscillators)
{
    for (int slot = 0; slot < table.ColorCount; ++slot)
        oscillators[slot].Init(1.0, PhaseStep(table.Tones[slot].Freq), 0.0);
}

// When two slots hold the same colour, the lower one keeps it.
ColorCountMap MakeSlotMap(const ColorTable& table)
{
    ColorCountMap slots;
    for (int slot = 0; slot < table.ColorCount; ++slot)
        slots.emplace(table.Tones[slot].Color, slot);
    return slots;
}

// The amplitude of each tone in column x: the gains of the rows where its colour is.
void SumColumn(const TCanvas& canvas, int x, const std::vector<double>& gains, const ColorCountMap& slots,
               const ColorTable& table, Amplitudes& targets)
{
    std::fill(targets.begin(), targets.end(), 0.0);
    for (int y = 0; y < static_cast<int>(gains.size()); ++y) {
        const TColor c = canvas.GetPixel(x, y);
        if (c == kBlack)
            continue;
        const auto found = slots.find(c);
        if (found != slots.end() && table.Tones[found->second].Enabled != 0)
            targets[found->second] += gains[y];
    }
}

// One column's block of samples, every tone gliding from its start to its target amplitude.
// Every tone steps on every sample, silent or not, so no phase breaks between columns.
void MixColumn(Oscillators& oscillators, int toneCount, const TAmplitudeRamp& ramp, const Amplitudes& starts,
               const Amplitudes& targets, int samplesPerColumn, float* out)
{
    for (int i = 0; i < samplesPerColumn; ++i) {
        double sum = 0.0;
        for (int slot = 0; slot < toneCount; ++slot) {
            const double o = oscillators[slot].Next();
            const long double a = ramp.At(i, targets[slot], starts[slot]);
            sum = static_cast<double>(o * a + sum);
        }
        out[i] = static_cast<float>(sum);
    }
}

bool AllFinite(const std::vector<float>& samples)
{
    return std::all_of(samples.begin(), samples.end(), [](float sample) { return std::isfinite(sample); });
}

ConversionResult Failure(std::string error)
{
    ConversionResult result;
    result.Error = std::move(error);
    return result;
}

} // namespace

double RowGain(int row, int height, double rangeDb)
{
    const double t = static_cast<double>(-static_cast<long double>(rangeDb) * row / height);
    const double exponent = static_cast<double>(0.1L * t);
    return std::pow(10.0, exponent);
}

double PhaseStep(double frequencyHz)
{
    return static_cast<double>(static_cast<long double>(frequencyHz) * kTwoPi / kSampleRate);
}

ConversionResult ConvertPictureReference(const TCanvas& canvas, int width, int height, const ColorTable& table,
                                         double durationS, double rangeDb, const ConversionCallbacks& callbacks)
{
    const ConversionPlan plan = PlanConversion(width, height, table, durationS, rangeDb);
    if (!plan.Ok)
        return Failure(plan.Error);
    ConversionResult result;
    result.Ok = true;
    if (plan.Total == 0)
        return result;

    std::vector<double> gains;
    try {
        gains = MakeGainTable(height, rangeDb);
        result.Samples.assign(static_cast<std::size_t>(plan.Total), 0.0f);
    } catch (const std::bad_alloc&) {
        return Failure(NotEnoughMemoryMessage(plan.Total));
    }
    result.SamplesPerColumn = plan.SamplesPerColumn;

    Oscillators oscillators{};
    StartTones(table, oscillators);
    const ColorCountMap slots = MakeSlotMap(table);
    TAmplitudeRamp ramp;
    ramp.Init(plan.SamplesPerColumn - 1);
    Amplitudes starts{};
    Amplitudes targets{};
    float* out = result.Samples.data();
    for (int x = 0; x < width; ++x) {
        if (callbacks.OnColumn)
            callbacks.OnColumn();
        SumColumn(canvas, x, gains, slots, table, targets);
        // The first column only sets the amplitudes the second one starts from.
        if (x != 0) {
            MixColumn(oscillators, table.ColorCount, ramp, starts, targets, plan.SamplesPerColumn, out);
            out += plan.SamplesPerColumn;
        }
        starts = targets;
        if (callbacks.ShouldStop && callbacks.ShouldStop()) {
            result.Stopped = x + 1 < width;
            break;
        }
    }
    // Only a range far below 0 dB makes gains that float samples cannot hold.
    if (!AllFinite(result.Samples))
        return Failure(TooLoudMessage());
    return result;
}
