#include "ColumnMixer.h"

#include "core/SignalsBlocked.h"

#include "TAmplitudeRamp.h"
#include "core/HugePages.h"

#include <algorithm>
#include <system_error>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace {

// Below this many samples a second thread costs more than it saves.
constexpr int kFewestSamplesForHelper = 1 << 16;
constexpr int kFewestGroupsPerStage = 2;
// The running sums of one cache line.
constexpr int kLineSums = 64 / sizeof(double);

// A long span takes some microseconds per stage, about what waking a sleeping thread costs:
// a stage first watches the counter it waits on, and sleeps on it only after a while, so that
// on a busy machine the waiting threads leave the processors to the working ones. The sleeper
// says so in `sleeping`, so that the counter's writer makes the system call of a wake-up only
// when someone sleeps.
template <class Ready> void WaitFor(const std::atomic<int>& counter, std::atomic<bool>& sleeping, Ready ready)
{
    constexpr int kWatchingRounds = 1 << 11;
    for (int round = 0; round < kWatchingRounds; ++round) {
        if (ready(counter.load(std::memory_order_acquire)))
            return;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    for (;;) {
        sleeping.store(true, std::memory_order_seq_cst);
        const int value = counter.load(std::memory_order_seq_cst);
        if (ready(value)) {
            sleeping.store(false, std::memory_order_relaxed);
            return;
        }
        counter.wait(value, std::memory_order_acquire);
        sleeping.store(false, std::memory_order_relaxed);
    }
}

// The sums were written past the cache, which a release store does not order.
void FenceStreamedStores()
{
#if defined(__x86_64__)
    _mm_sfence();
#endif
}

int GroupsOf(int tones)
{
    return (tones + ToneBank::kLanes - 1) / ToneBank::kLanes;
}

} // namespace

// A stage takes at least two groups of four tones. Each tone steps once per sample, every step
// waiting for the one before: a stage with one group only waits for its steps, while two or more
// keep the multipliers busy. A sound too short to be worth a thread is mixed on one.
int ColumnMixer::StagesFor(const ColorTable& table, int total, int threads)
{
    if (total < kFewestSamplesForHelper)
        return 1;
    return std::clamp(std::min(threads, GroupsOf(table.ColorCount) / kFewestGroupsPerStage), 1, kMostStages);
}

ColumnMixer::ColumnMixer(const ColorTable& table, const TAmplitudeRamp& ramp, std::vector<float>& samples, int total,
                         int threads)
    : m_Samples(samples), m_nTotal(total), m_nStages(StagesFor(table, total, threads)), m_ThreeN(ramp.ThreeN),
      m_NCubed(ramp.NCubed)
{
    if (m_nStages == 1) {
        MixSingleThreaded(table);
        return;
    }
    // The groups shared out evenly, stage after stage in slot order.
    const int groups = GroupsOf(table.ColorCount);
    for (int stage = 0; stage < m_nStages; ++stage) {
        const int first = groups * stage / m_nStages * ToneBank::kLanes;
        const int end = std::min(table.ColorCount, groups * (stage + 1) / m_nStages * ToneBank::kLanes);
        m_Banks.emplace_back(table, first, end);
    }
    m_pLongSpans = std::make_unique<std::array<LongSpan, kRingLongSpans>>();
    try {
        const TSignalsBlocked blocked; // in the stages' threads
        for (int stage = 1; stage < m_nStages; ++stage)
            m_Threads.emplace_back([this, stage] { RunStage(stage); });
    } catch (const std::system_error&) {
        // The stages started see an empty sound and end; this thread then mixes every slot.
        Publish(0, kNoMore);
        for (std::thread& thread : m_Threads)
            thread.join();
        m_Threads.clear();
        m_nStages = 1;
        MixSingleThreaded(table);
    }
}

void ColumnMixer::MixSingleThreaded(const ColorTable& table)
{
    m_Banks.clear();
    m_Banks.emplace_back(table, 0, table.ColorCount);
    PrefaultPages(m_Samples.data(), static_cast<std::size_t>(m_nTotal) * sizeof(float));
}

ColumnMixer::~ColumnMixer()
{
    Finish();
}

void ColumnMixer::MixColumn(const double* starts, const double* deltas, int count, int offset)
{
    if (m_nStages == 1) {
        GrowSound(offset + count);
        m_Banks[0].Mix(ColumnSpan{starts, deltas, 0, count, m_ThreeN, m_NCubed}, nullptr, m_Samples.data() + offset);
        return;
    }
    MixInPipeline(starts, deltas, count, offset);
}

// The sound grows, silent, just ahead of the samples written into it: its memory is then
// written once while it is in the cache, instead of once for the silence and again later.
void ColumnMixer::GrowSound(int size)
{
    if (m_Samples.size() < static_cast<std::size_t>(size))
        m_Samples.resize(static_cast<std::size_t>(size));
}

void ColumnMixer::MixInPipeline(const double* starts, const double* deltas, int count, int offset)
{
    for (int done = 0; done < count;) {
        LongSpan& longSpan = (*m_pLongSpans)[HandedOver() % kRingLongSpans];
        QueuedSpan& span = longSpan.Spans[longSpan.SpanCount++];
        std::copy(starts, starts + kColorTableSize, span.Starts.begin());
        std::copy(deltas, deltas + kColorTableSize, span.Deltas.begin());
        span.First = done;
        span.Offset = longSpan.Used;
        span.Count = std::min(count - done, kLongSpanSamples - longSpan.Used);
        span.Sample = offset + done;
        m_Banks[0].Mix(ColumnSpan{span.Starts.data(), span.Deltas.data(), span.First, span.Count, m_ThreeN, m_NCubed},
                       nullptr, longSpan.Sums.data() + span.Offset);
        // Each span starts on a cache line of its own.
        longSpan.Used =
            std::min(kLongSpanSamples, (longSpan.Used + span.Count + kLineSums - 1) / kLineSums * kLineSums);
        done += span.Count;
        if (longSpan.Used == kLongSpanSamples || longSpan.SpanCount == kLongSpanColumns)
            HandOver();
    }
}

// Gives the filled long span to the second stage and waits, if need be, until the last stage
// has freed the next one.
void ColumnMixer::HandOver()
{
    const int handedOver = HandedOver() + 1;
    FenceStreamedStores();
    Publish(0, handedOver);
    StageProgress& last = m_Progress[m_nStages - 1];
    WaitFor(last.Finished, last.Sleeping,
            [&](int finished) { return (finished & ~kNoMore) > handedOver - kRingLongSpans; });
    LongSpan& next = (*m_pLongSpans)[handedOver % kRingLongSpans];
    next.SpanCount = 0;
    next.Used = 0;
}

void ColumnMixer::Finish()
{
    if (!m_Threads.empty()) {
        if ((*m_pLongSpans)[HandedOver() % kRingLongSpans].SpanCount > 0)
            HandOver();
        Publish(0, HandedOver() | kNoMore);
        for (std::thread& thread : m_Threads)
            thread.join();
        m_Threads.clear();
    }
    // The columns a stop left out stay silent.
    GrowSound(m_nTotal);
}

// A further stage: each long span's column spans, in order, continued with the stage's slots,
// into the running sums again or, on the last stage, into the samples. The last stage maps in
// the sound's memory first, while this thread reads the picture's first band.
void ColumnMixer::RunStage(int stage)
{
    const bool last = stage == m_nStages - 1;
    if (last)
        PrefaultPages(m_Samples.data(), static_cast<std::size_t>(m_nTotal) * sizeof(float));
    StageProgress& before = m_Progress[stage - 1];
    ToneBank& bank = m_Banks[stage];
    for (int next = 0;; ++next) {
        int state = 0;
        WaitFor(before.Finished, before.Sleeping, [&](int value) {
            state = value;
            return (value & ~kNoMore) > next || (value & kNoMore) != 0;
        });
        if ((state & ~kNoMore) <= next) {
            Publish(stage, next | kNoMore);
            return;
        }
        LongSpan& longSpan = (*m_pLongSpans)[next % kRingLongSpans];
        for (int i = 0; i < longSpan.SpanCount; ++i) {
            const QueuedSpan& span = longSpan.Spans[i];
            const ColumnSpan column{span.Starts.data(), span.Deltas.data(), span.First, span.Count, m_ThreeN, m_NCubed};
            double* sums = longSpan.Sums.data() + span.Offset;
            if (last) {
                GrowSound(span.Sample + span.Count);
                bank.Mix(column, sums, m_Samples.data() + span.Sample);
            } else {
                bank.Mix(column, sums, sums);
            }
        }
        FenceStreamedStores();
        Publish(stage, next + 1);
    }
}

// Stores a stage's progress and wakes the one thread that may sleep on it.
void ColumnMixer::Publish(int stage, int finished)
{
    StageProgress& progress = m_Progress[stage];
    progress.Finished.store(finished, std::memory_order_seq_cst);
    if (progress.Sleeping.load(std::memory_order_seq_cst))
        progress.Finished.notify_all();
}
