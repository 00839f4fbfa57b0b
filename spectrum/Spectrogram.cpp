/*
 * Turns samples into a grid of decibel cells and looks cells up by time and frequency. Analyse()
 * fixes the grid's size first, then lets worker threads fill separate runs of frames in the shared
 * m_Db, and takes the peak once they have ended. Within a frame, neighbouring rows of equal
 * transform size share one SpectrumBand.
 */
#include "Spectrogram.h"

#include "core/SignalsBlocked.h"

#include "SpectrumBand.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>

namespace {

constexpr int kShortestTransform = 256;
constexpr int kLongestTransform = 32768;
// The widest bin a row may take, as a fraction of its frequency.
constexpr double kWidestBinFraction = 1.0 / 12.0;
// Fewer frames than this per thread are not worth a thread of their own.
constexpr int kFramesPerThread = 64;

int ThreadCount(int wanted, int frames)
{
    // hardware_concurrency() may return 0, hence the 1. With 4 threads wanted and 4 processors,
    // 100 frames get 1 thread and 2048 get 4.
    const int hardware = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    return std::clamp(std::min({wanted, hardware, frames / kFramesPerThread}), 1, frames);
}

} // namespace

Spectrogram Spectrogram::Analyse(const short* samples, int count, int sampleRate, const SpectrogramSettings& settings)
{
    Spectrogram result;
    result.m_Axis = LogFrequencyAxis(settings.LowestHz, settings.HighestHz);
    if (!samples || count <= 0 || sampleRate <= 0 || settings.Rows <= 0 || settings.MaxFrames <= 0)
        return result;
    // In 64 bits: the longest sounds come within a frame of the largest int.
    const int hop = static_cast<int>((static_cast<long long>(count) + settings.MaxFrames - 1) / settings.MaxFrames);
    // Both divisions round up, so the frames cover every sample and stay within MaxFrames: 100000
    // samples at 2048 give a hop of 49 and 2041 frames, the last running past the end.
    result.m_nFrames = static_cast<int>((static_cast<long long>(count) + hop - 1) / hop);
    result.m_nRows = settings.Rows;
    result.m_SecondsPerFrame = static_cast<double>(hop) / sampleRate;
    result.m_DurationS = static_cast<double>(count) / sampleRate;
    result.m_Db.assign(static_cast<std::size_t>(result.m_nFrames) * result.m_nRows, kFloorDb);

    const int threads = ThreadCount(settings.Threads, result.m_nFrames);
    std::vector<std::jthread> workers;
    {
        const TSignalsBlocked blocked; // in the workers only
        for (int t = 0; t < threads; ++t) {
            // Neighbouring shares meet without gap or overlap, so the workers write without a
            // lock: 2041 frames on 4 threads split at 510, 1020 and 1530.
            const int first = static_cast<int>(static_cast<long long>(result.m_nFrames) * t / threads);
            const int end = static_cast<int>(static_cast<long long>(result.m_nFrames) * (t + 1) / threads);
            workers.emplace_back([&result, samples, count, sampleRate, hop, first, end] {
                result.AnalyseFrames(samples, count, sampleRate, hop, first, end);
            });
        }
    }
    // Destroying a jthread joins it. The workers write through a reference to result, so they must
    // end before the peak is read and result is returned.
    workers.clear();
    result.m_PeakDb = *std::max_element(result.m_Db.begin(), result.m_Db.end());
    return result;
}

std::vector<int> Spectrogram::TransformSizeOfRows(int sampleRate) const
{
    std::vector<int> sizes(static_cast<std::size_t>(m_nRows));
    for (int row = 0; row < m_nRows; ++row) {
        const double widestBinHz = RowFrequency(row) * kWidestBinFraction;
        int size = kShortestTransform;
        // At 44100 samples per second a row at 440 Hz allows bins of 36.7 Hz: 1024 samples give
        // 43.1, so it takes 2048 (21.5). The longest size ends the search even if its bins are
        // still too wide.
        while (size < kLongestTransform && static_cast<double>(sampleRate) / size > widestBinHz)
            size *= 2;
        sizes[row] = size;
    }
    return sizes;
}

// Runs on one thread, with bands of its own; rows of one transform size lie side by side
// because the size only falls as the frequency rises.
void Spectrogram::AnalyseFrames(const short* samples, int count, int sampleRate, int hop, int firstFrame,
                                int endFrame)
{
    const std::vector<int> sizes = TransformSizeOfRows(sampleRate);
    std::vector<std::unique_ptr<SpectrumBand>> bands;
    for (int row = 0; row < m_nRows;) {
        int end = row;
        while (end < m_nRows && sizes[end] == sizes[row])
            ++end;
        bands.push_back(std::make_unique<SpectrumBand>(sizes[row], sampleRate, m_Axis, m_nRows, row, end));
        row = end;
    }
    for (int frame = firstFrame; frame < endFrame; ++frame) {
        const long long frameStart = static_cast<long long>(frame) * hop;
        float* frameDb = m_Db.data() + static_cast<std::size_t>(frame) * m_nRows;
        for (auto& band : bands)
            band->AnalyseFrame(samples, count, frameStart, hop, frameDb);
    }
}

int Spectrogram::FrameAt(double timeS) const
{
    if (Empty() || !(timeS >= 0.0))
        return -1;
    const double frame = std::floor(timeS / m_SecondsPerFrame);
    // Compared as a double, because a time far past the end would not fit an int.
    return frame < m_nFrames ? static_cast<int>(frame) : -1;
}

int Spectrogram::RowAt(double frequencyHz) const
{
    const double position = m_Axis.PositionOf(frequencyHz);
    // HighestHz itself, at position 1, is already outside; NaN fails the test too.
    if (!(position >= 0.0 && position < 1.0))
        return -1;
    // Without rows this is min(0, -1), so an empty spectrogram also answers -1.
    return std::min(static_cast<int>(position * m_nRows), m_nRows - 1);
}

double Spectrogram::RowFrequency(int row) const
{
    return m_Axis.FrequencyAt((row + 0.5) / m_nRows);
}
