#pragma once

#include "ToneBank.h"

#include <array>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

struct TAmplitudeRamp;

// Mixes the columns of a conversion into its samples. With many tones the work is a pipeline
// over groups of slots, one thread each: this thread mixes the first group into running sums,
// long span by long span, each further thread continues those sums with its own group, and the
// last one writes the samples. Every sample adds the slots in the same order as on one thread,
// so the samples are the same whatever the number of threads.
class ColumnMixer {
public:
    // Mixes into samples, which must have room for the sound's total samples: they grow as
    // they are mixed and hold the whole sound, silent where nothing was mixed, once Finish
    // returns. threads is the most that may mix (at least 1).
    ColumnMixer(const ColorTable& table, const TAmplitudeRamp& ramp, std::vector<float>& samples, int total,
                int threads);
    ~ColumnMixer();
    ColumnMixer(const ColumnMixer&) = delete;
    ColumnMixer& operator=(const ColumnMixer&) = delete;

    // Mixes count samples of one column from sample `offset` of the sound on, gliding every
    // tone from its start amplitude to start + delta (kColorTableSize each). The samples may
    // still be in the making when this returns; they are all written once Finish returns, and
    // the sound must not be touched before.
    void MixColumn(const double* starts, const double* deltas, int count, int offset);
    void Finish();

    // The threads a conversion of this table and length mixes on when it may use `threads`.
    static int StagesFor(const ColorTable& table, int total, int threads);

private:
    static constexpr int kLongSpanSamples = 2048;
    static constexpr int kLongSpanColumns = 64;
    static constexpr int kRingLongSpans = 16;
    static constexpr int kMostStages = kColorTableSize / (2 * ToneBank::kLanes);
    // Set in a stage's progress once it has finished all it will.
    static constexpr int kNoMore = 1 << 30;

    struct QueuedSpan {
        std::array<double, kColorTableSize> Starts;
        std::array<double, kColorTableSize> Deltas;
        int First = 0;  // the span's first sample within its column
        int Count = 0;
        int Offset = 0; // where its running sums start in the long span, a whole cache line in
        int Sample = 0; // where its samples start in the sound
    };
    // A long span of the sound: column spans with their running sums, passed from stage to stage.
    struct LongSpan {
        std::array<QueuedSpan, kLongSpanColumns> Spans;
        int SpanCount = 0;
        alignas(64) std::array<double, kLongSpanSamples> Sums;
        int Used = 0;
    };
    // How many long spans a stage has finished (stage 0: handed on), with kNoMore once it ends,
    // on a cache line of its own.
    struct alignas(64) StageProgress {
        std::atomic<int> Finished{0};
        std::atomic<bool> Sleeping{false}; // the thread that waits on it sleeps
    };

    void GrowSound(int size);
    int HandedOver() const { return m_Progress[0].Finished.load(std::memory_order_relaxed) & ~kNoMore; }
    void Publish(int stage, int finished);
    void MixInPipeline(const double* starts, const double* deltas, int count, int offset);
    void HandOver();
    void RunStage(int stage);
    void MixSingleThreaded(const ColorTable& table);

    std::vector<float>& m_Samples; // the sound, grown and written by the last stage
    int m_nTotal = 0;
    int m_nStages = 1;
    std::vector<ToneBank> m_Banks; // one per stage, consecutive groups of slots
    double m_ThreeN = 0.0;
    double m_NCubed = 0.0;

    std::unique_ptr<std::array<LongSpan, kRingLongSpans>> m_pLongSpans;
    std::array<StageProgress, kMostStages> m_Progress;
    std::vector<std::thread> m_Threads; // stages 1 ... m_nStages - 1
};
