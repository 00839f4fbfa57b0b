#pragma once

#include "LogFrequencyAxis.h"
#include "RealFft.h"

#include <vector>

// The rows of the spectrum that one transform size serves: a Hann-windowed frame around a
// centre sample, transformed, and each row's loudness in decibels relative to a full-scale sine.
class SpectrumBand {
public:
    // Rows firstRow ... endRow - 1 of rowCount over axis, for samples at sampleRate.
    SpectrumBand(int fftSize, int sampleRate, const LogFrequencyAxis& axis, int rowCount, int firstRow, int endRow);

    int FftSize() const { return m_Fft.Size(); }
    // Writes rows firstRow ... endRow - 1 of the frame of hop samples from frameStart into
    // frameDb (indexed by row); samples before 0 and from count on count as silence. A frame
    // longer than half a transform is measured by as many transforms as it takes to leave no
    // sample out, and each row keeps the loudest.
    void AnalyseFrame(const short* samples, long long count, long long frameStart, int hop, float* frameDb);

private:
    // A row takes the loudest bin in its frequency range, or, when the range falls between two
    // bins, the magnitude interpolated at its centre frequency.
    struct RowBins {
        int First = 0;
        int Last = -1;         // below First: interpolate between First and First + 1
        float Fraction = 0.0f; // of the way from First to First + 1
        bool AboveNyquist = false;
    };

    RowBins BinsOfRow(int row, int sampleRate, const LogFrequencyAxis& axis, int rowCount) const;
    // Transforms the window around centre and raises each row's amplitude in loudest to it.
    void MeasureAround(const short* samples, long long count, long long centre, std::vector<float>& loudest);
    void FillInput(const short* samples, long long count, long long centre);
    float RowMagnitude(const RowBins& bins) const;

    RealFft m_Fft;
    std::vector<float> m_Window;
    int m_nFirstRow = 0;
    std::vector<RowBins> m_Rows; // from m_nFirstRow on
    std::vector<float> m_Loudest; // of each row over a frame's transforms, as a fraction of full scale
    // Turns a bin magnitude into the amplitude of a sine, as a fraction of full scale.
    float m_AmplitudeScale = 0.0f;
};
