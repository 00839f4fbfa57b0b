#pragma once

#include "ImageToSound.h"

#include <optional>
#include <string>
#include <vector>

struct ColorTable;

// The length of a conversion's sound, worked out before anything is allocated, or the reason
// why the picture and settings cannot be converted.
struct ConversionPlan {
    std::optional<std::string> Error; // what to change; none when the conversion can be made
    int SamplesPerColumn = 0;         // 0 (an empty sound) or at least 2
    int Total = 0;                    // (width - 1) * SamplesPerColumn
    bool Ok() const { return !Error; }
};

// The longest sound: its sample count is a signed 32-bit number.
constexpr int kMaxSamples = 2147483647;

// Checks the picture's size, the duration, the range and the used slots' frequencies.
// A duration too short for one sample per column plans an empty sound, which is no error.
ConversionPlan PlanConversion(int width, int height, const ColorTable& table, double durationS, double rangeDb);

std::string NotEnoughMemoryMessage(int total);
std::string TooLoudMessage();

// The gain of every row of a picture height rows high (RowGain).
std::vector<double> MakeGainTable(int height, double rangeDb);

// What one form of the conversion does, inside the steps that both forms share (RunConversion).
class ConversionSteps {
public:
    virtual ~ConversionSteps() = default;
    // Takes what the columns need, once the plan is sound and the sound not empty: gains holds
    // the gain of every row and stays until Finish, samples is the result's, still empty, to
    // hold plan.Total frames of Channels() samples. May throw std::bad_alloc, which refuses the conversion for want of memory.
    virtual void Prepare(const ConversionPlan& plan, const std::vector<double>& gains, std::vector<float>& samples) = 0;
    // Reads column x (0, 1, 2 ... in turn) and mixes the samples that lead up to it; the first
    // column only sets the amplitudes the second one starts from.
    virtual void Column(int x) = 0;
    // After the last column read: every sample is to be in place, the rest of a stopped sound
    // silent.
    virtual void Finish() = 0;
    // The channels of the samples, interleaved frame by frame: 2 for a stereo table.
    virtual int Channels() const { return 1; }
};

// The conversion as both forms run it: the plan, the gain table, the columns from the left
// with OnColumn before each and ShouldStop after it, and the refusal of samples that are not
// finite.
ConversionResult RunConversion(int width, int height, const ColorTable& table, double durationS, double rangeDb,
                               const ConversionCallbacks& callbacks, ConversionSteps& steps);
