#pragma once

#include "LogFrequencyAxis.h"

#include <vector>

struct SpectrogramSettings {
    double LowestHz = 16.0;
    double HighestHz = 22000.0;
    int Rows = 512;
    // Long sounds get longer frames, so that the spectrogram's size stays bounded; within a
    // frame the short transforms still weigh every sample.
    int MaxFrames = 2048;
    int Threads = 4;
};

// The loudness of a sound over time and frequency: frames of equal length across the sound,
// rows of equal musical interval up the frequency axis, each cell in decibels relative to a
// full-scale sine (0 dB), never below kFloorDb.
//
// Low frequencies need long transforms to be told apart and high ones short transforms to stay
// sharp in time, so every row takes the shortest transform whose bins are no wider than a
// twelfth of its frequency: 32768 samples at 16 Hz (1.3 Hz bins, enough to tell C0 from F#0)
// down to 256 samples from about 2 kHz, at 44100 samples per second.
class Spectrogram {
public:
    static constexpr float kFloorDb = -140.0f;

    // No frames.
    Spectrogram() : m_Axis(SpectrogramSettings().LowestHz, SpectrogramSettings().HighestHz) {}

    // An empty spectrogram for no samples or a sample rate that is not positive.
    static Spectrogram Analyse(const short* samples, int count, int sampleRate,
                               const SpectrogramSettings& settings = {});

    bool Empty() const { return m_nFrames == 0; }
    int Frames() const { return m_nFrames; }
    int Rows() const { return m_nRows; }
    float Db(int frame, int row) const { return m_Db[static_cast<std::size_t>(frame) * m_nRows + row]; }
    // The loudest cell; kFloorDb when empty or silent.
    float PeakDb() const { return m_PeakDb; }
    const LogFrequencyAxis& Axis() const { return m_Axis; }
    // Frame i covers the time from i to i + 1 times this.
    double SecondsPerFrame() const { return m_SecondsPerFrame; }
    double DurationS() const { return m_DurationS; }
    // The frame at a time and the row at a frequency, or -1 outside the sound or the axis.
    int FrameAt(double timeS) const;
    int RowAt(double frequencyHz) const;
    // The middle of a row, in hertz.
    double RowFrequency(int row) const;

private:
    void AnalyseFrames(const short* samples, int count, int sampleRate, int hop, int firstFrame, int endFrame);
    std::vector<int> TransformSizeOfRows(int sampleRate) const;

    LogFrequencyAxis m_Axis;
    int m_nFrames = 0;
    int m_nRows = 0;
    std::vector<float> m_Db; // frame by frame, each frame its rows from the lowest
    float m_PeakDb = kFloorDb;
    double m_SecondsPerFrame = 0.0;
    double m_DurationS = 0.0;
};
