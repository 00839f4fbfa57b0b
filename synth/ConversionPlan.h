#pragma once

#include <string>

struct ColorTable;

// The length of a conversion's sound, worked out before anything is allocated, or the reason
// why the picture and settings cannot be converted.
struct ConversionPlan {
    bool Ok = false;
    std::string Error;        // what to change, when !Ok
    int SamplesPerColumn = 0; // 0 (an empty sound) or at least 2
    int Total = 0;            // (width - 1) * SamplesPerColumn
};

// The longest sound: its sample count is a signed 32-bit number.
constexpr int kMaxSamples = 2147483647;

// Checks the picture's size, the duration, the range and the used slots' frequencies.
// A duration too short for one sample per column plans an empty sound, which is no error.
ConversionPlan PlanConversion(int width, int height, const ColorTable& table, double durationS, double rangeDb);

std::string NotEnoughMemoryMessage(int total);
std::string TooLoudMessage();
