#include "ConversionStream.h"

#include "SoundFinish.h"
#include "core/WorkerThreads.h"

#include <algorithm>
#include <cassert>

ConversionStream::ConversionStream(const TBitmap& picture, int width, int height, const ColorTable& table,
                                   double durationS, double rangeDb, double fadeMs)
    : m_Picture(picture), m_nWidth(width), m_Table(table), m_FadeMs(fadeMs),
      m_Plan(PlanConversion(width, height, table, durationS, rangeDb))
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
    if (m_VoicePlan)
        m_Voices.emplace(*m_VoicePlan, m_Ramp);
    else
        m_Bank.emplace(m_Table, 0, m_Table.ColorCount);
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

// Reads column x and readies its span, the samples that lead up to it from the column before;
// a column past the stop is silent and asks nothing.
void ConversionStream::BeginColumn(int x, const ConversionCallbacks& callbacks)
{
    m_nColumn = x;
    m_nWithin = 0;
    if (x > m_nLastColumn)
        return;
    if (!m_bStopKnown && callbacks.OnColumn)
        callbacks.OnColumn();
    if (x % ColumnTargets::kBandColumns == 0)
        m_Targets.SumBand(m_Picture, m_nWidth, x, m_Gains, *m_Slots, WorkerThreads());
    const double* targets = m_Targets.Of(x);
    std::copy(targets, targets + kColorTableSize, m_Ends.begin());
    for (int slot = 0; slot < kColorTableSize; ++slot)
        m_Deltas[slot] = m_Ends[slot] - m_Starts[slot];
    if (x == 0)
        m_Starts = m_Ends;
    if (!m_bStopKnown && callbacks.ShouldStop && callbacks.ShouldStop())
        m_nLastColumn = x;
}

void ConversionStream::MixPiece(float* out, int count)
{
    if (m_nColumn > m_nLastColumn) {
        std::fill_n(out, static_cast<std::size_t>(count) * m_nChannels, 0.0f);
        return;
    }
    if (m_Voices) {
        m_Voices->MixColumn(m_Starts.data(), m_Ends.data(), m_nWithin, count, out);
        return;
    }
    m_Bank->Mix(ColumnSpan{m_Starts.data(), m_Deltas.data(), m_nWithin, count, m_Ramp.ThreeN, m_Ramp.NCubed},
                nullptr, out);
}

long long ConversionStream::Next(float* out, long long frames, const ConversionCallbacks& callbacks)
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
    if (m_nMade == total)
        m_bStopKnown = true;
    return made;
}
