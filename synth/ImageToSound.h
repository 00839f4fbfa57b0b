#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

class TCanvas;
struct ColorTable;

constexpr double kSampleRate = 44100.0;

struct ConversionCallbacks {
    std::function<void()> OnColumn;   // once per column, before the column is read
    std::function<bool()> ShouldStop; // asked once per column, after it; true stops
};

struct ConversionResult {
    std::optional<std::string> Error; // what to change; none when the picture was converted
    std::vector<float> Samples; // total frames of Channels samples; columns not reached after a stop are 0
    int SamplesPerColumn = 0;   // frames
    int Channels = 1;           // 2 when a colour is panned off centre
    bool Stopped = false;       // stopped with columns left over
    bool Ok() const { return !Error; }
};

// Reads the picture as a score and mixes one sine tone per enabled table colour; a colour with
// another timbre or a pan off centre sounds as its voices (ToneVoices.h), in stereo for a pan.
// duration and range are used as given (the callers round typed values to single precision).
// A refused conversion (see PlanConversion) has no samples and calls no callback; so has an
// empty sound (a duration too short for one sample per column), which is Ok.
// This is the fast form (FastConversion.cpp): the same plan, refusals, callbacks and result
// as ConvertPictureReference, with samples that agree with it to the last bits of a double,
// which after the scaling to 16 bits leaves at most a rare sample one step apart.
ConversionResult ConvertPicture(const TCanvas& canvas, int width, int height, const ColorTable& table,
                                double durationS, double rangeDb, const ConversionCallbacks& callbacks = {});
// The same conversion in its plain form: column by column through the canvas, the tones and
// the ramp in extended precision.
ConversionResult ConvertPictureReference(const TCanvas& canvas, int width, int height, const ColorTable& table,
                                         double durationS, double rangeDb, const ConversionCallbacks& callbacks = {});

// The gain of a row, 1 at the top (row 0) and falling by rangeDb on a power scale over the
// height: 10^(-0.1 * rangeDb * row / height).
double RowGain(int row, int height, double rangeDb);

// The oscillator's phase step for a frequency, in radians per sample at kSampleRate.
double PhaseStep(double frequencyHz);
