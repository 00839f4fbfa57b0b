/*
 * Measures the rows that share one transform size. The constructor works out once which bins each
 * row reads; for each frame, AnalyseFrame spreads one or more windowed transforms over the
 * samples, keeps the loudest amplitude of each row and converts it to decibels. The transform
 * buffers and the loudest values are reused from call to call, so an object must not be used by
 * two threads at once.
 */
#include "SpectrumBand.h"

#include "HannWindow.h"
#include "Spectrogram.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kFullScale = 32767.0f;

} // namespace

SpectrumBand::SpectrumBand(int fftSize, int sampleRate, const LogFrequencyAxis& axis, int rowCount, int firstRow,
                           int endRow)
    : m_Fft(fftSize), m_Window(HannWindow(fftSize)), m_nFirstRow(firstRow)
{
    // A sine of amplitude A gives a peak bin of A times half the window's sum, which is size / 2.
    m_AmplitudeScale = 4.0f / (static_cast<float>(fftSize) * kFullScale);
    for (int row = firstRow; row < endRow; ++row)
        m_Rows.push_back(BinsOfRow(row, sampleRate, axis, rowCount));
}

SpectrumBand::RowBins SpectrumBand::BinsOfRow(int row, int sampleRate, const LogFrequencyAxis& axis,
                                              int rowCount) const
{
    // Bins lie sampleRate / size apart, so a frequency times this factor is its fractional bin
    // number.
    const double binsPerHz = static_cast<double>(FftSize()) / sampleRate;
    const double lowBin = axis.FrequencyAt(static_cast<double>(row) / rowCount) * binsPerHz;
    const double highBin = axis.FrequencyAt(static_cast<double>(row + 1) / rowCount) * binsPerHz;
    const double centreBin = axis.FrequencyAt((row + 0.5) / rowCount) * binsPerHz;
    const int lastBin = m_Fft.BinCount() - 1;
    RowBins bins;
    // The last bin is half the sample rate, above which the samples hold no frequencies. Such a
    // row is never measured and ends up at the floor.
    if (lowBin >= lastBin) {
        bins.AboveNyquist = true;
        return bins;
    }
    // The lower edge belongs to the row and the upper edge to the next one, so no bin is counted
    // twice: edges at 10.2 and 13.0 give bins 11 and 12.
    bins.First = static_cast<int>(std::ceil(lowBin));
    bins.Last = std::min(static_cast<int>(std::ceil(highBin)) - 1, lastBin);
    if (bins.Last < bins.First) {
        const double below = std::floor(centreBin);
        bins.First = std::min(static_cast<int>(below), lastBin - 1);
        bins.Fraction = static_cast<float>(std::min(centreBin - below, 1.0));
    }
    return bins;
}

void SpectrumBand::AnalyseFrame(const short* samples, long long count, long long frameStart, int hop,
                                float* frameDb)
{
    // Hann windows half a transform apart add up to a constant: together they weigh every sample.
    const int halfSize = FftSize() / 2;
    // A hop of 500 with 256 samples per transform needs 4 transforms, as 3 steps of 128 would fall
    // short. Their centres lie at 62, 187, 312 and 437 from the frame's start.
    const int transforms = std::max(1, (hop + halfSize - 1) / halfSize);
    // Cleared for each frame, or a loud frame would carry over into those after it.
    m_Loudest.assign(m_Rows.size(), 0.0f);
    for (int t = 0; t < transforms; ++t) {
        const long long centre = frameStart + (2LL * t + 1) * hop / (2LL * transforms);
        MeasureAround(samples, count, centre, m_Loudest);
    }
    // A tenth of full scale gives -20 dB; zero has no finite logarithm and takes the floor
    // directly.
    for (std::size_t i = 0; i < m_Rows.size(); ++i) {
        const float amplitude = m_Loudest[i];
        frameDb[m_nFirstRow + static_cast<int>(i)] =
            amplitude > 0.0f ? std::max(20.0f * std::log10(amplitude), Spectrogram::kFloorDb) : Spectrogram::kFloorDb;
    }
}

void SpectrumBand::MeasureAround(const short* samples, long long count, long long centre, std::vector<float>& loudest)
{
    FillInput(samples, count, centre);
    m_Fft.Transform();
    for (std::size_t i = 0; i < m_Rows.size(); ++i) {
        // A full-scale sine centred on a bin of a 256-sample transform reaches 32767 * 64 there,
        // which the scale 4 / (256 * 32767) turns into 1.
        if (!m_Rows[i].AboveNyquist)
            loudest[i] = std::max(loudest[i], RowMagnitude(m_Rows[i]) * m_AmplitudeScale);
    }
}

void SpectrumBand::FillInput(const short* samples, long long count, long long centre)
{
    float* input = m_Fft.Input();
    // Starting half a transform early puts the window's peak on the centre sample. The start is
    // negative near the beginning of the sound, so each index is tested before the sample is read.
    const long long start = centre - FftSize() / 2;
    for (int n = 0; n < FftSize(); ++n) {
        const long long at = start + n;
        input[n] = (at >= 0 && at < count) ? static_cast<float>(samples[at]) * m_Window[n] : 0.0f;
    }
}

float SpectrumBand::RowMagnitude(const RowBins& bins) const
{
    if (bins.Last < bins.First) {
        const float below = m_Fft.Magnitude(bins.First);
        return below + (m_Fft.Magnitude(bins.First + 1) - below) * bins.Fraction;
    }
    // The maximum rather than the sum, so a row spanning many bins does not read louder for its
    // width.
    float loudest = 0.0f;
    for (int bin = bins.First; bin <= bins.Last; ++bin)
        loudest = std::max(loudest, m_Fft.Magnitude(bin));
    return loudest;
}
