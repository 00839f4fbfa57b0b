#pragma once

#include "core/TpdfDither.h"

#include <vector>

// A sound as plain data: signed 16-bit samples, frames of Channels interleaved samples, at
// RateHz frames a second. Conversions make mono sounds at 44100 Hz; a loaded WAV file keeps
// its rate.
struct Sound {
    std::vector<short> Samples;
    int RateHz = 44100;
    int Channels = 1;
};

// The factor by which ScaleToFullRange scales these values: 32767 over their peak, in single
// precision where it holds it; 0 when every value is 0.
double FullScaleFactor(const float* data, int count);
// The same factor for values whose peak magnitude is known.
double FullScaleFactorOfPeak(float peak);
// Writes count values of data to samples, scaled so that the largest magnitude becomes 32767
// and truncated toward zero. False when every value is 0: the samples are left as they are.
bool ScaleToFullRange(const float* data, int count, short* samples);
// The same scale with triangular dither (TpdfDither) added before rounding to the nearest
// step, which leaves no trace of the sound in its rounding error.
bool ScaleToFullRangeDithered(const float* data, int count, short* samples);
// A sound of the values (frames of channels interleaved samples) scaled to full range, with
// dither or without; silent when every value is 0.
Sound SoundFromFloats(const std::vector<float>& data, int rateHz, int channels = 1, bool dither = false);

// The scaling of ScaleToFullRange (or, with dither, ScaleToFullRangeDithered) of a sound whose
// peak magnitude is known, applied to its values piece after piece from the first: the same
// samples as the whole sound's scaling gives. A peak of 0 gives silence.
class FullRangeScaler {
public:
    FullRangeScaler(float peak, bool dither);
    void Scale(const float* data, int count, short* samples);

private:
    float m_Peak = 0.0f;
    float m_Scale = 0.0f;
    double m_WideScale = 0.0;
    bool m_bDither = false;
    TpdfDither m_Dither;
};
