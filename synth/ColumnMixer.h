#pragma once

#include "ToneBank.h"

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

struct TAmplitudeRamp;

// Mixes the columns of a conversion into its samples. With more than 16 tones the work is
// shared with a second thread: this thread mixes slots 0 ... 15 into running sums, batch by
// batch, and the helper continues those sums with the remaining slots and writes the samples.
// The additions happen in the same slot order as on one thread, so the samples are the same.
class ColumnMixer {
public:
    // total is the number of samples of the sound; a short sound is mixed on one thread.
    ColumnMixer(const ColorTable& table, const TAmplitudeRamp& ramp, int total);
    ~ColumnMixer();
    ColumnMixer(const ColumnMixer&) = delete;
    ColumnMixer& operator=(const ColumnMixer&) = delete;

    // Mixes count samples of one column into out, gliding every tone from its start
    // amplitude to start + delta (kColorTableSize each). The samples may still be in the
    // making when this returns; they are all written once Finish returns.
    void MixColumn(const double* starts, const double* deltas, int count, float* out);
    void Finish();

private:
    static constexpr int kBatchSamples = 4096;
    static constexpr int kSplitSlot = 16;

    struct Piece {
        std::array<double, kColorTableSize> Starts;
        std::array<double, kColorTableSize> Deltas;
        int First = 0;      // the piece's first sample within its column
        int Count = 0;
        int Offset = 0;     // where its running sums start in the batch
        float* Out = nullptr;
    };
    // Columns cut into pieces with this thread's running sums, for the helper to finish.
    struct Batch {
        Batch() { Pieces.reserve(kBatchSamples / 2); } // a column has at least 2 samples
        std::vector<Piece> Pieces;
        std::unique_ptr<double[]> Sums = std::make_unique<double[]>(kBatchSamples);
        int Used = 0;
    };

    static bool UsesHelper(const ColorTable& table, int total);
    void MixOnBothThreads(const double* starts, const double* deltas, int count, float* out);
    void HandOver();
    void FinishBatches();

    ToneBank m_First;
    std::optional<ToneBank> m_Second; // the helper's slots, when there is a helper
    double m_ThreeN = 0.0;
    double m_NCubed = 0.0;

    // The helper's side: the batches given to it, with kLastBatch set once no more will come.
    static constexpr int kLastBatch = 1 << 30;

    int HandedOver() const { return m_nHandedOver.load(std::memory_order_relaxed) & ~kLastBatch; }

    std::array<Batch, 2> m_Batches;
    std::atomic<int> m_nHandedOver{0};
    std::atomic<int> m_nFinished{0}; // batches the helper has finished
    std::thread m_Helper;
};
