#include "ColumnMixer.h"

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
// Fewer tones than this are mixed on one thread.
constexpr int kFewestTonesForHelper = 8;
// The running sums of one cache line.
constexpr int kLineSums = 64 / sizeof(double);

// A long span takes some tens of microseconds, about what waking a sleeping thread can cost: the
// threads wait for each other by watching, giving the processor away only after a while.
template <class Ready> void WaitUntil(Ready ready)
{
    constexpr int kWatchingRounds = 1 << 14;
    for (int round = 0; !ready(); ++round) {
        if (round < kWatchingRounds) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        } else {
            std::this_thread::yield();
        }
    }
}

} // namespace

// Half the tones each, the split on a group of four: this thread also reads the picture, the
// helper makes the silence and writes the samples, which about evens out.
int ColumnMixer::SplitSlot(const ColorTable& table, int total)
{
    if (table.ColorCount < kFewestTonesForHelper || total < kFewestSamplesForHelper)
        return table.ColorCount;
    return (table.ColorCount / 2 + ToneBank::kLanes - 1) / ToneBank::kLanes * ToneBank::kLanes;
}

ColumnMixer::ColumnMixer(const ColorTable& table, const TAmplitudeRamp& ramp, std::vector<float>& samples, int total)
    : m_Samples(samples), m_nTotal(total), m_nSplitSlot(SplitSlot(table, total)), m_First(table, 0, m_nSplitSlot),
      m_ThreeN(ramp.ThreeN), m_NCubed(ramp.NCubed)
{
    if (m_nSplitSlot < table.ColorCount) {
        m_Second.emplace(table, m_nSplitSlot, table.ColorCount);
        m_pLongSpans = std::make_unique<std::array<LongSpan, kRingLongSpans>>();
        try {
            m_Helper = std::thread([this] { FinishLongSpans(); });
            return;
        } catch (const std::system_error&) {
            // Without a second thread, the first bank takes every slot.
            m_Second.reset();
            m_nSplitSlot = table.ColorCount;
            m_First = ToneBank(table, 0, table.ColorCount);
        }
    }
    PrefaultPages(m_Samples.data(), static_cast<std::size_t>(total) * sizeof(float));
}

ColumnMixer::~ColumnMixer()
{
    Finish();
}

void ColumnMixer::MixColumn(const double* starts, const double* deltas, int count, int offset)
{
    if (!m_Second) {
        GrowSound(offset + count);
        m_First.Mix(ColumnSpan{starts, deltas, 0, count, m_ThreeN, m_NCubed}, nullptr, m_Samples.data() + offset);
        return;
    }
    MixOnBothThreads(starts, deltas, count, offset);
}

// The sound grows, silent, just ahead of the samples written into it: its memory is then
// written once while it is in the cache, instead of once for the silence and again later.
void ColumnMixer::GrowSound(int size)
{
    if (m_Samples.size() < static_cast<std::size_t>(size))
        m_Samples.resize(static_cast<std::size_t>(size));
}

void ColumnMixer::MixOnBothThreads(const double* starts, const double* deltas, int count, int offset)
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
        m_First.Mix(ColumnSpan{span.Starts.data(), span.Deltas.data(), span.First, span.Count, m_ThreeN, m_NCubed},
                    nullptr, longSpan.Sums.data() + span.Offset);
        // Each span starts on a cache line of its own.
        longSpan.Used =
            std::min(kLongSpanSamples, (longSpan.Used + span.Count + kLineSums - 1) / kLineSums * kLineSums);
        done += span.Count;
        if (longSpan.Used == kLongSpanSamples || longSpan.SpanCount == kLongSpanColumns)
            HandOver();
    }
}

// Gives the filled long span to the helper and waits, if need be, until the next one is free.
void ColumnMixer::HandOver()
{
    const int handedOver = HandedOver() + 1;
#if defined(__x86_64__)
    // The sums were written past the cache, which the release below does not order.
    _mm_sfence();
#endif
    m_nHandedOver.fetch_add(1, std::memory_order_release);
    WaitUntil([&] { return m_nFinished.load(std::memory_order_acquire) > handedOver - kRingLongSpans; });
    LongSpan& next = (*m_pLongSpans)[handedOver % kRingLongSpans];
    next.SpanCount = 0;
    next.Used = 0;
}

void ColumnMixer::Finish()
{
    if (m_Helper.joinable()) {
        if ((*m_pLongSpans)[HandedOver() % kRingLongSpans].SpanCount > 0)
            HandOver();
        m_nHandedOver.fetch_or(kLastLongSpan, std::memory_order_release);
        m_Helper.join();
    }
    // The columns a stop left out stay silent.
    GrowSound(m_nTotal);
}

// The helper: each long span's column spans, in order, continued with the second bank's slots.
// It maps in the sound's memory first, while this thread reads the picture's first band.
void ColumnMixer::FinishLongSpans()
{
    PrefaultPages(m_Samples.data(), static_cast<std::size_t>(m_nTotal) * sizeof(float));
    float* samples = m_Samples.data();
    for (int next = 0;; ++next) {
        int state = 0;
        WaitUntil([&] {
            state = m_nHandedOver.load(std::memory_order_acquire);
            return (state & ~kLastLongSpan) > next || (state & kLastLongSpan) != 0;
        });
        if ((state & ~kLastLongSpan) <= next)
            return;
        const LongSpan& longSpan = (*m_pLongSpans)[next % kRingLongSpans];
        for (int i = 0; i < longSpan.SpanCount; ++i) {
            const QueuedSpan& span = longSpan.Spans[i];
            GrowSound(span.Sample + span.Count);
            const ColumnSpan column{span.Starts.data(), span.Deltas.data(), span.First, span.Count, m_ThreeN, m_NCubed};
            m_Second->Mix(column, longSpan.Sums.data() + span.Offset, samples + span.Sample);
        }
        m_nFinished.store(next + 1, std::memory_order_release);
    }
}
