/*
 * Hands out one slot's sound in consecutive blocks, each source keeping its place between calls to
 * Next. StemTone computes its samples column by column from the loudness, while the other two copy
 * held samples or draw on a conversion stream, then pad with zeros.
 */
#include "StemTone.h"

#include "ColumnLoudness.h"

#include <algorithm>

StemTone::StemTone(const ColorTable& table, int slot, const ColumnLoudness& loudness, int samplesPerColumn)
    : m_Bank(table, slot, slot + 1), m_Loudness(loudness), m_nSlot(slot), m_nSamplesPerColumn(samplesPerColumn)
{
    m_Ramp.Init(samplesPerColumn - 1);
    // Column 0 has none before it to glide from, so a width of 100 gives 99 glides.
    m_nColumn = 1;
    BeginColumn();
}

void StemTone::BeginColumn()
{
    // After the last glide there is no further column to read.
    if (m_nColumn >= m_Loudness.Width())
        return;
    const double start = m_Loudness.At(m_nColumn - 1, m_nSlot);
    m_Starts[m_nSlot] = start;
    m_Deltas[m_nSlot] = m_Loudness.At(m_nColumn, m_nSlot) - start;
}

void StemTone::Next(float* samples, int count)
{
    while (count > 0) {
        // A block may end inside a column: at 1000 samples per column, 65536 values stop at 536
        // and the next call starts with the remaining 464.
        const int length = std::min(count, m_nSamplesPerColumn - m_nInColumn);
        m_Bank.Mix(ColumnSpan{m_Starts.data(), m_Deltas.data(), m_nInColumn, length, m_Ramp.ThreeN, m_Ramp.NCubed},
                   nullptr, samples);
        samples += length;
        count -= length;
        m_nInColumn += length;
        if (m_nInColumn == m_nSamplesPerColumn) {
            m_nInColumn = 0;
            ++m_nColumn;
            BeginColumn();
        }
    }
}

void WholeStemTone::Next(float* samples, int count)
{
    // m_nNext never passes the size, so this subtraction cannot wrap.
    const std::size_t size = std::min<std::size_t>(static_cast<std::size_t>(count), m_Samples.size() - m_nNext);
    std::copy(m_Samples.begin() + static_cast<std::ptrdiff_t>(m_nNext),
              m_Samples.begin() + static_cast<std::ptrdiff_t>(m_nNext + size), samples);
    std::fill(samples + size, samples + count, 0.0f);
    m_nNext += size;
}

StreamedStemTone::StreamedStemTone(const TBitmap& picture, int width, int height, const ColorTable& table,
                                   double durationS, double rangeDb, double fadeMs)
    : m_Stream(picture, width, height, table, durationS, rangeDb, fadeMs)
{
}

void StreamedStemTone::Next(float* samples, int count)
{
    const int channels = m_Stream.Channels();
    // The stream counts frames: 7 stereo values make 3, and the odd value is zeroed at the end.
    long long left = count / channels;
    while (left > 0) {
        const long long made = m_Stream.Next(samples, left);
        if (made == 0)
            break;
        samples += made * channels;
        left -= made;
    }
    std::fill_n(samples, left * channels + count % channels, 0.0f);
}
