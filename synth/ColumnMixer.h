#pragma once

#include "ToneBank.h"

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

struct TAmplitudeRamp;

// Mixes the columns of a conversion into its samples. With many tones the work is shared with
// a second thread: this thread mixes the first slots into running sums, long span by long span, and
// the helper continues those sums with the remaining slots and writes the samples. The
// additions happen in the same slot order as on one thread, so the samples are the same.
class ColumnMixer {
public:
    // Mixes into samples, which must have room for the sound's total samples: they grow as
    // they are mixed and hold the whole sound, silent where nothing was mixed, once Finish
    // returns.
    ColumnMixer(const ColorTable& table, const TAmplitudeRamp& ramp, std::vector<float>& samples, int total);
    ~ColumnMixer();
    ColumnMixer(const ColumnMixer&) = delete;
    ColumnMixer& operator=(const ColumnMixer&) = delete;

    // Mixes count samples of one column from sample `offset` of the sound on, gliding every
    // tone from its start amplitude to start + delta (kColorTableSize each). The samples may
    // still be in the making when this returns; they are all written once Finish returns, and
    // the sound must not be touched before.
    void MixColumn(const double* starts, const double* deltas, int count, int offset);
    void Finish();

private:
    static constexpr int kLongSpanSamples = 2048;
    static constexpr int kLongSpanColumns = 64;
    static constexpr int kRingLongSpans = 8;
    // The helper's side: the long spans given to it, with kLastLongSpan set once no more come.
    static constexpr int kLastLongSpan = 1 << 30;

    struct QueuedSpan {
        std::array<double, kColorTableSize> Starts;
        std::array<double, kColorTableSize> Deltas;
        int First = 0;  // the span's first sample within its column
        int Count = 0;
        int Offset = 0; // where its running sums start in the long span, a whole cache line in
        int Sample = 0; // where its samples start in the sound
    };
    // A long span of the sound: column spans with this thread's running sums, for the helper to
    // finish.
    struct LongSpan {
        std::array<QueuedSpan, kLongSpanColumns> Spans;
        int SpanCount = 0;
        alignas(64) std::array<double, kLongSpanSamples> Sums;
        int Used = 0;
    };

    static int SplitSlot(const ColorTable& table, int total);
    void GrowSound(int size);
    int HandedOver() const { return m_nHandedOver.load(std::memory_order_relaxed) & ~kLastLongSpan; }
    void MixOnBothThreads(const double* starts, const double* deltas, int count, int offset);
    void HandOver();
    void FinishLongSpans();

    std::vector<float>& m_Samples; // the sound, grown and written by the helper when there is one
    int m_nTotal = 0;
    int m_nSplitSlot = 0;          // the first of the helper's slots; all slots without helper
    ToneBank m_First;
    std::optional<ToneBank> m_Second;
    double m_ThreeN = 0.0;
    double m_NCubed = 0.0;

    std::unique_ptr<std::array<LongSpan, kRingLongSpans>> m_pLongSpans;
    std::atomic<int> m_nHandedOver{0};
    std::atomic<int> m_nFinished{0}; // long spans the helper has finished
    std::thread m_Helper;
};
