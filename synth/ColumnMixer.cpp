#include "ColumnMixer.h"

#include "TAmplitudeRamp.h"

#include <algorithm>
#include <system_error>

namespace {

// Below this many samples a second thread costs more than it saves.
constexpr int kFewestSamplesForHelper = 1 << 16;

// A batch takes some tens of microseconds, about what waking a sleeping thread can cost: the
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

ColumnMixer::ColumnMixer(const ColorTable& table, const TAmplitudeRamp& ramp, int total)
    : m_First(table, 0, UsesHelper(table, total) ? kSplitSlot : table.ColorCount), m_ThreeN(ramp.ThreeN),
      m_NCubed(ramp.NCubed)
{
    if (!UsesHelper(table, total))
        return;
    m_Second.emplace(table, kSplitSlot, table.ColorCount);
    try {
        m_Helper = std::thread([this] { FinishBatches(); });
    } catch (const std::system_error&) {
        // Without a second thread, the first bank takes every slot.
        m_Second.reset();
        m_First = ToneBank(table, 0, table.ColorCount);
    }
}

bool ColumnMixer::UsesHelper(const ColorTable& table, int total)
{
    return table.ColorCount > kSplitSlot && total >= kFewestSamplesForHelper;
}

ColumnMixer::~ColumnMixer()
{
    Finish();
}

void ColumnMixer::MixColumn(const double* starts, const double* deltas, int count, float* out)
{
    if (!m_Second) {
        m_First.Mix(ColumnPiece{starts, deltas, 0, count, m_ThreeN, m_NCubed}, nullptr, out);
        return;
    }
    MixOnBothThreads(starts, deltas, count, out);
}

void ColumnMixer::MixOnBothThreads(const double* starts, const double* deltas, int count, float* out)
{
    for (int done = 0; done < count;) {
        Batch& batch = m_Batches[HandedOver() % 2];
        Piece piece;
        std::copy(starts, starts + kColorTableSize, piece.Starts.begin());
        std::copy(deltas, deltas + kColorTableSize, piece.Deltas.begin());
        piece.First = done;
        piece.Count = std::min(count - done, kBatchSamples - batch.Used);
        piece.Offset = batch.Used;
        piece.Out = out + done;
        m_First.Mix(ColumnPiece{piece.Starts.data(), piece.Deltas.data(), piece.First, piece.Count, m_ThreeN, m_NCubed},
                    nullptr, batch.Sums.get() + piece.Offset);
        batch.Pieces.push_back(piece);
        batch.Used += piece.Count;
        done += piece.Count;
        if (batch.Used == kBatchSamples)
            HandOver();
    }
}

// Gives the filled batch to the helper and waits, if need be, until the other one is free.
void ColumnMixer::HandOver()
{
    const int handedOver = HandedOver() + 1;
    m_nHandedOver.fetch_add(1, std::memory_order_release);
    WaitUntil([&] { return m_nFinished.load(std::memory_order_acquire) >= handedOver - 1; });
    Batch& next = m_Batches[handedOver % 2];
    next.Pieces.clear();
    next.Used = 0;
}

void ColumnMixer::Finish()
{
    if (!m_Helper.joinable())
        return;
    if (m_Batches[HandedOver() % 2].Used > 0)
        HandOver();
    m_nHandedOver.fetch_or(kLastBatch, std::memory_order_release);
    m_Helper.join();
}

// The helper: each batch's pieces, in order, continued with the second bank's slots.
void ColumnMixer::FinishBatches()
{
    for (int next = 0;; ++next) {
        int state = 0;
        WaitUntil([&] {
            state = m_nHandedOver.load(std::memory_order_acquire);
            return (state & ~kLastBatch) > next || (state & kLastBatch) != 0;
        });
        if ((state & ~kLastBatch) <= next)
            return;
        const Batch& batch = m_Batches[next % 2];
        for (const Piece& piece : batch.Pieces)
            m_Second->Mix(ColumnPiece{piece.Starts.data(), piece.Deltas.data(), piece.First, piece.Count, m_ThreeN,
                                      m_NCubed},
                          batch.Sums.get() + piece.Offset, piece.Out);
        m_nFinished.store(next + 1, std::memory_order_release);
    }
}
