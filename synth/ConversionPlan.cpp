/*
 * Decides whether a picture and its settings can become a sound and how long it is, then drives
 * the steps that make it. PlanConversion turns the first failed check into a refusal, and
 * RunConversion goes no further than a refused or empty plan. Otherwise the gains are made, the
 * steps prepared, the columns read from left to right and the sound finished, and only then are
 * its samples checked. Refusals travel as text in the plan or the result.
 */
#include "ConversionPlan.h"

#include "ImageToSound.h"
#include "core/ParallelWork.h"
#include "core/WorkerThreads.h"
#include "palette/ColorTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <string>
#include <utility>

namespace {

// The ramp of a column needs a first and a last sample.
constexpr int kMinSamplesPerColumn = 2;

ConversionPlan Refusal(std::string error)
{
    ConversionPlan plan;
    plan.Error = std::move(error);
    return plan;
}

// In extended precision, so that a duration just short of a whole number of samples is not
// rounded up to it.
long double SamplesFor(double durationS)
{
    return static_cast<long double>(durationS) * kSampleRate;
}

// Whole samples of a duration typed with two decimals and read in single precision.
long double SamplesForHundredths(std::int64_t hundredths)
{
    return SamplesFor(static_cast<float>(static_cast<double>(hundredths) / 100.0));
}

// Expects a duration of 0 or more: 1205 becomes "12.05" and 1250 becomes "12.50".
std::string HundredthsText(std::int64_t hundredths)
{
    const std::int64_t fraction = hundredths % 100;
    return std::to_string(hundredths / 100) + (fraction < 10 ? ".0" : ".") + std::to_string(fraction);
}

// The longest duration with two decimals whose sample count still fits.
std::int64_t LongestHundredths()
{
    const std::int64_t sampleRate = static_cast<std::int64_t>(kSampleRate);
    std::int64_t hundredths = static_cast<std::int64_t>(kMaxSamples) * 100 / sampleRate;
    // The whole-number estimate can still be too long, because single precision may round the
    // duration up; stepping down ends at one that CheckDuration accepts.
    while (SamplesForHundredths(hundredths) >= static_cast<long double>(kMaxSamples) + 1.0L)
        --hundredths;
    return hundredths;
}

// The shortest duration with two decimals that gives every column the samples it needs.
std::int64_t ShortestHundredths(int width)
{
    const std::int64_t needed = static_cast<std::int64_t>(width - 1) * kMinSamplesPerColumn;
    const std::int64_t sampleRate = static_cast<std::int64_t>(kSampleRate);
    // Rounds the division up, since a hundredth too few would leave columns short. Single
    // precision may still round the duration down, which the loop below makes up for.
    std::int64_t hundredths = (needed * 100 + sampleRate - 1) / sampleRate;
    while (std::trunc(SamplesForHundredths(hundredths)) < needed)
        ++hundredths;
    return hundredths;
}

std::string PixelsText(int count)
{
    return std::to_string(count) + (count == 1 ? " pixel" : " pixels");
}

std::string CheckPicture(int width, int height)
{
    if (width < 0 || height < 0)
        return "The picture has the impossible size of " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels: open another picture.";
    if (width == 0)
        return "The picture is empty: open a picture at least 2 pixels wide.";
    // The sound lies between neighbouring columns, so one column gives none, and PlanConversion
    // would divide by width - 1 = 0.
    if (width < 2)
        return "The picture is " + PixelsText(width) + " wide: open a picture at least 2 pixels wide.";
    return {};
}

std::string CheckDuration(double durationS)
{
    // Has to be tested by name: every comparison with NaN is false, so it would pass both checks
    // below.
    if (std::isnan(durationS))
        return "The duration is not a number: type a duration in seconds, such as 5.";
    if (durationS < 0.0)
        return "The duration is negative: type a duration of 0 s or more.";
    // The limit is one above kMaxSamples because PlanConversion drops the fraction: 2147483647.5
    // samples still fit. An infinite duration is caught here as well.
    if (SamplesFor(durationS) >= static_cast<long double>(kMaxSamples) + 1.0L)
        return "The duration is too long: a sound holds at most " + std::to_string(kMaxSamples) +
               " samples, so the longest duration is " + HundredthsText(LongestHundredths()) + " s.";
    return {};
}

std::string CheckRange(double rangeDb)
{
    if (std::isnan(rangeDb))
        return "The range is not a number: type a range in decibels, such as 60.";
    if (std::isinf(rangeDb))
        return "The range is infinite: type a range in decibels, such as 60.";
    return {};
}

std::string CheckTones(const ColorTable& table)
{
    // Comes before the loop, which would otherwise read past the end of Tones.
    if (table.ColorCount < 0 || table.ColorCount > kColorTableSize)
        return "The colour table cannot hold " + std::to_string(table.ColorCount) + " colours: it has " +
               std::to_string(kColorTableSize) + " slots.";
    for (int slot = 0; slot < table.ColorCount; ++slot) {
        if (!std::isfinite(table.Tones[slot].Freq))
            return "The tone of slot " + std::to_string(slot) + " has no finite frequency: give it a frequency in Hz.";
    }
    return {};
}

ConversionResult Failure(std::string error)
{
    ConversionResult result;
    result.Error = std::move(error);
    return result;
}

// Long sounds are checked by several threads, a quarter million samples or more each.
bool AllFinite(const std::vector<float>& samples)
{
    constexpr long long kFewestSamplesPerThread = 1 << 18;
    const long long count = static_cast<long long>(samples.size());
    const int parts = static_cast<int>(std::clamp<long long>(count / kFewestSamplesPerThread, 1, WorkerThreads()));
    // One char per part, not vector<bool>, whose packed bits would have several threads writing to
    // the same byte.
    std::vector<char> finite(static_cast<std::size_t>(parts));
    RunInParallel(parts, [&](int part) {
        const PartRange range = RangeOfPart(count, part, parts);
        finite[part] = std::all_of(samples.begin() + range.First, samples.begin() + range.End,
                                   [](float sample) { return std::isfinite(sample); });
    });
    return std::all_of(finite.begin(), finite.end(), [](char partFinite) { return partFinite != 0; });
}

std::string TooFewSamplesPerColumnMessage(int width)
{
    const std::int64_t shortest = ShortestHundredths(width);
    const std::int64_t longest = LongestHundredths();
    if (shortest > longest) {
        const auto mostSamples = static_cast<std::int64_t>(SamplesForHundredths(longest));
        // A picture has one span fewer than columns, hence the + 1: 10 samples make 5 spans of 2,
        // enough for 6 columns.
        const std::int64_t widest = mostSamples / kMinSamplesPerColumn + 1;
        return "The picture is " + PixelsText(width) + " wide: no sound is long enough for 2 samples per column, " +
               "open a picture at most " + std::to_string(widest) + " pixels wide.";
    }
    return "The picture is " + PixelsText(width) + " wide: a duration of at least " + HundredthsText(shortest) +
           " s is needed (2 samples per column).";
}

} // namespace

ConversionPlan PlanConversion(int width, int height, const ColorTable& table, double durationS, double rangeDb)
{
    // All four checks run before the loop starts, so none may rely on another having passed; their
    // order only decides which message is shown.
    for (const std::string& error : {CheckPicture(width, height), CheckDuration(durationS), CheckRange(rangeDb),
                                     CheckTones(table)}) {
        if (!error.empty())
            return Refusal(error);
    }
    // Drops the fraction. The value fits an int because CheckDuration has passed.
    const int available = static_cast<int>(SamplesFor(durationS));
    // The remainder is dropped, so the sound can be a little shorter than asked: 10 samples over 4
    // columns give 3 spans of 3, a total of 9. A result of 0 goes on as an empty sound, while 1 is
    // refused, as a ramp needs two samples.
    const int samplesPerColumn = available / (width - 1);
    if (samplesPerColumn == 1)
        return Refusal(TooFewSamplesPerColumnMessage(width));
    ConversionPlan plan;
    plan.SamplesPerColumn = samplesPerColumn;
    // Cannot overflow, as it is never more than available.
    plan.Total = (width - 1) * samplesPerColumn;
    return plan;
}

std::string NotEnoughMemoryMessage(int total)
{
    return "There is not enough memory for a sound of " + std::to_string(total) +
           " samples: type a shorter duration.";
}

std::string TooLoudMessage()
{
    return "The range makes the sound too loud to hold: type a range nearer to 0 dB.";
}

// height must not be negative, as it becomes the vector's size; RunConversion calls this only
// after the plan has checked it. A height of 0 gives an empty table.
std::vector<double> MakeGainTable(int height, double rangeDb)
{
    std::vector<double> gains(static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row)
        gains[row] = RowGain(row, height, rangeDb);
    return gains;
}

ConversionResult RunConversion(int width, int height, const ColorTable& table, double durationS, double rangeDb,
                               const ConversionCallbacks& callbacks, ConversionSteps& steps)
{
    const ConversionPlan plan = PlanConversion(width, height, table, durationS, rangeDb);
    if (plan.Error)
        return Failure(*plan.Error);
    ConversionResult result;
    // An empty sound is a success without samples: neither the steps nor the callbacks are called.
    if (plan.Total == 0)
        return result;

    // Declared outside the try block because the steps may use the gains until Finish.
    std::vector<double> gains;
    try {
        gains = MakeGainTable(height, rangeDb);
        steps.Prepare(plan, gains, result.Samples);
    } catch (const std::bad_alloc&) {
        // The result begun above is dropped, along with any samples Prepare had made room for.
        return Failure(NotEnoughMemoryMessage(plan.Total));
    }
    result.SamplesPerColumn = plan.SamplesPerColumn;
    result.Channels = steps.Channels();

    for (int x = 0; x < width; ++x) {
        if (callbacks.OnColumn)
            callbacks.OnColumn();
        steps.Column(x);
        if (callbacks.ShouldStop && callbacks.ShouldStop()) {
            // A stop asked for after the last column cuts nothing off, so it does not count: with
            // 4 columns, stopping at x = 2 sets Stopped, at x = 3 it does not.
            result.Stopped = x + 1 < width;
            break;
        }
    }
    // Runs after a stop too, and before the samples are read below, since steps may leave samples
    // unwritten until then.
    steps.Finish();
    // Only a range far below 0 dB makes gains that float samples cannot hold.
    if (!AllFinite(result.Samples))
        return Failure(TooLoudMessage());
    return result;
}
