#pragma once

#include <functional>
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
    bool Ok = false;
    std::string Error;          // what to change, when !Ok
    std::vector<float> Samples; // total samples; columns not reached after a stop are 0
    int SamplesPerColumn = 0;
    bool Stopped = false;
};

// Reads the picture as a score and mixes one sine tone per enabled table colour.
// duration and range are used as given (the callers round typed values to single precision).
ConversionResult ConvertPicture(const TCanvas& canvas, int width, int height, const ColorTable& table,
                                double durationS, double rangeDb, const ConversionCallbacks& callbacks = {});
