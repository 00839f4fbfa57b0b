#include "ConversionStream.h"

#include "SoundFinish.h"
#include "core/ParallelWork.h"
#include "core/WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <cassert>

namespace {

// Phases step side by side in groups of two groups of four tones (as PhaseCheckpoints steps
// them): one group's step waits for its previous one, two keep the multipliers busy.
constexpr int kTonesPerPhaseThread = 2 * ToneBank::kLanes;

} // namespace

ConversionStream::ConversionStream(const TBitmap& picture, int width, int height, const ColorTable& table,
                                   double durationS, double rangeDb, double fadeMs, int threads)
    : m_Picture(picture), m_nWidth(width), m_Table(table), m_FadeMs(fadeMs),
      m_Plan(PlanConversion(width, height, table, durationS, rangeDb)), m_Targets(width),
      m_nThreads(std::max(threads, 1))
{
    if (!m_Plan.Ok() || m_Plan.Total == 0)
        return;
    m_Gains = MakeGainTable(height, rangeDb);
    m_Slots.emplace(m_Table);
    m_Ramp.Init(m_Plan.SamplesPerColumn - 1);
    if (NeedsVoices(m_Table)) {
        m_VoicePlan = PlanVoices(m_Table);
        m_nChannels = m_VoicePlan->Channels;
    }
    m_nLastColumn = width - 1;
    MakeMixers();
}

// Every tone starts at its first phase, as the whole conversion starts it.
void ConversionStream::MakeMixers()
{
    if (m_VoicePlan) {
        m_Voices.emplace(*m_VoicePlan, m_Ramp);
        return;
    }
    const ToneBank bank(m_Table, 0, m_Table.ColorCount);
    for (int slot = 0; slot < m_Table.ColorCount; ++slot)
        m_Phase[slot] = Phase{bank.ValueOf(slot), bank.QuadratureOf(slot)};
    m_Kept.clear();
    m_nKeptFirst = 0;
}

void ConversionStream::Restart()
{
    assert(m_bStopKnown);
    if (Frames() == 0)
        return;
    m_nColumn = 0;
    m_nWithin = 0;
    m_nMade = 0;
    MakeMixers();
}

// Reads column x, the target of the span that leads up to it from the column before; a column
// past the stop is silent and asks nothing.
void ConversionStream::BeginColumn(int x, const ConversionCallbacks& callbacks)
{
    m_nColumn = x;
    m_nWithin = 0;
    if (x > m_nLastColumn) {
        if (!m_Voices)
            m_Kept.insert(m_Kept.end(), kColorTableSize, 0.0);
        return;
    }
    if (!m_bStopKnown && callbacks.OnColumn)
        callbacks.OnColumn();
    if (x % ColumnTargets::kBandColumns == 0)
        m_Targets.SumBand(m_Picture, m_nWidth, x, m_Gains, *m_Slots, m_nThreads);
    const double* targets = m_Targets.Of(x);
    std::copy(targets, targets + kColorTableSize, m_Ends.begin());
    if (!m_Voices)
        m_Kept.insert(m_Kept.end(), targets, targets + kColorTableSize);
    if (x == 0)
        m_Starts = m_Ends;
    if (!m_bStopKnown && callbacks.ShouldStop && callbacks.ShouldStop())
        m_nLastColumn = x;
}

long long ConversionStream::Next(float* out, long long frames, const ConversionCallbacks& callbacks)
{
    const long long made = m_Voices ? NextInOrder(out, frames, callbacks) : NextInBlocks(out, frames, callbacks);
    if (m_nMade == Frames())
        m_bStopKnown = true;
    return made;
}

// The voices' way: column span after column span, as the whole conversion mixes them.
long long ConversionStream::NextInOrder(float* out, long long frames, const ConversionCallbacks& callbacks)
{
    const long long total = Frames();
    const int perColumn = m_Plan.SamplesPerColumn;
    long long made = 0;
    while (made < frames && m_nMade < total) {
        if (m_nColumn == 0) {
            BeginColumn(0, callbacks);
            BeginColumn(1, callbacks);
        } else if (m_nWithin == perColumn) {
            if (m_nColumn <= m_nLastColumn)
                m_Starts = m_Ends;
            BeginColumn(m_nColumn + 1, callbacks);
        }
        const int count = static_cast<int>(std::min<long long>(perColumn - m_nWithin, frames - made));
        float* piece = out + made * m_nChannels;
        MixPiece(piece, count);
        FadeFramesOf(piece, m_nMade, count, m_nChannels, total, m_FadeMs);
        m_nWithin += count;
        m_nMade += count;
        made += count;
    }
    return made;
}

void ConversionStream::MixPiece(float* out, int count)
{
    if (m_nColumn > m_nLastColumn)
        std::fill_n(out, static_cast<std::size_t>(count) * m_nChannels, 0.0f);
    else
        m_Voices->MixColumn(m_Starts.data(), m_Ends.data(), m_nWithin, count, out);
}

// The sines' way: the columns the piece meets read in order, every tone's phase stepped on to
// the start of each block of the piece, and the blocks mixed on the threads as they come free.
long long ConversionStream::NextInBlocks(float* out, long long frames, const ConversionCallbacks& callbacks)
{
    const long long first = m_nMade;
    const long long end = std::min(Frames(), first + std::max(frames, 0LL));
    if (end <= first)
        return 0;
    const int perColumn = m_Plan.SamplesPerColumn;
    // Spans are named by the column they lead up to; the piece needs the targets of the
    // columns before and at each.
    const int firstSpan = static_cast<int>(first / perColumn) + 1;
    const int lastSpan = static_cast<int>((end - 1) / perColumn) + 1;
    const int keepFrom = firstSpan - 1;
    if (keepFrom > m_nKeptFirst) {
        const std::size_t dropped = std::min(m_Kept.size(), static_cast<std::size_t>(keepFrom - m_nKeptFirst) * kColorTableSize);
        m_Kept.erase(m_Kept.begin(), m_Kept.begin() + static_cast<std::ptrdiff_t>(dropped));
        m_nKeptFirst = keepFrom;
    }
    if (first == 0)
        BeginColumn(0, callbacks);
    while (m_nColumn < lastSpan)
        BeginColumn(m_nColumn + 1, callbacks);

    StepPhases(first, end);
    const long long blocks = static_cast<long long>(m_BlockPhases.size());
    const int parts = static_cast<int>(std::clamp<long long>(blocks, 1, m_nThreads));
    std::atomic<long long> next{0};
    RunInParallel(parts, [&](int) {
        for (long long block = next++; block < blocks; block = next++) {
            const long long blockFirst = first + block * kBlockFrames;
            const long long blockEnd = std::min(end, blockFirst + kBlockFrames);
            MixBlock(blockFirst, blockEnd, m_BlockPhases[block], out + (blockFirst - first));
        }
    });
    m_nMade = end;
    return end - first;
}

// Each slot's phase at the start of every block of frames first ... end - 1, and at end for
// the next piece; groups of tones step on threads of their own.
void ConversionStream::StepPhases(long long first, long long end)
{
    const long long blocks = (end - first + kBlockFrames - 1) / kBlockFrames;
    m_BlockPhases.resize(static_cast<std::size_t>(blocks));
    const int tones = m_Table.ColorCount;
    const int groups = (tones + kTonesPerPhaseThread - 1) / kTonesPerPhaseThread;
    RunInParallel(std::clamp(groups, 1, m_nThreads), [&](int part) {
        const int parts = std::clamp(groups, 1, m_nThreads);
        for (int group = part; group < groups; group += parts) {
            const int firstSlot = group * kTonesPerPhaseThread;
            const int endSlot = std::min(tones, firstSlot + kTonesPerPhaseThread);
            ToneBank bank(m_Table, firstSlot, endSlot);
            for (int slot = firstSlot; slot < endSlot; ++slot)
                bank.SetPhase(slot - firstSlot, m_Phase[slot].Value, m_Phase[slot].Quadrature);
            for (long long block = 0; block < blocks; ++block) {
                for (int slot = firstSlot; slot < endSlot; ++slot)
                    m_BlockPhases[block][slot] = Phase{bank.ValueOf(slot - firstSlot), bank.QuadratureOf(slot - firstSlot)};
                bank.Advance(std::min<long long>(kBlockFrames, end - first - block * kBlockFrames));
            }
            for (int slot = firstSlot; slot < endSlot; ++slot)
                m_Phase[slot] = Phase{bank.ValueOf(slot - firstSlot), bank.QuadratureOf(slot - firstSlot)};
        }
    });
}

const double* ConversionStream::KeptTargets(int x) const
{
    return m_Kept.data() + static_cast<std::ptrdiff_t>(x - m_nKeptFirst) * kColorTableSize;
}

// The column spans that meet the block, each from the block's start on or to its end, with the
// tones started from the block's phases (as LiveConversion mixes its blocks).
void ConversionStream::MixBlock(long long first, long long end, const Phases& phases, float* out) const
{
    ToneBank bank(m_Table, 0, m_Table.ColorCount);
    for (int slot = 0; slot < m_Table.ColorCount; ++slot)
        bank.SetPhase(slot, phases[slot].Value, phases[slot].Quadrature);
    const int perColumn = m_Plan.SamplesPerColumn;
    std::array<double, kColorTableSize> deltas{};
    for (long long at = first; at < end;) {
        const int span = static_cast<int>(at / perColumn) + 1;
        const int within = static_cast<int>(at - static_cast<long long>(span - 1) * perColumn);
        const int count = static_cast<int>(std::min<long long>(perColumn - within, end - at));
        float* piece = out + (at - first);
        if (span > m_nLastColumn) {
            std::fill_n(piece, count, 0.0f);
        } else {
            const double* starts = KeptTargets(span - 1);
            const double* targets = KeptTargets(span);
            for (int slot = 0; slot < kColorTableSize; ++slot)
                deltas[slot] = targets[slot] - starts[slot];
            bank.Mix(ColumnSpan{starts, deltas.data(), within, count, m_Ramp.ThreeN, m_Ramp.NCubed}, nullptr, piece);
        }
        at += count;
    }
    FadeFramesOf(out, first, end - first, 1, Frames(), m_FadeMs);
}
