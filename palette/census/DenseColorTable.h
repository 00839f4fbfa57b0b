#pragma once

#include "ColorTally.h"
#include "core/HugePages.h"

#include <cstdint>

class TBitmap;
#include <unordered_map>
#include <vector>

// A counter for every 24-bit colour, for pictures of many colours. The counters are single
// bytes, 16 MiB in all, small enough to stay mostly in the processor's caches while a photo is
// counted: a present colour's counter holds 1 ... 255, and every time it would pass 255 it
// starts again at 1 and leaves a carry of 255 in a side table, which few colours of a photo
// ever reach. The downgrade's level and counts are worked out from the table as a whole,
// without listing its million colours.
class DenseColorTable {
public:
    DenseColorTable();

    // False when the memory could not be had.
    bool Ok() const { return m_Block.Data() != nullptr; }

    // Adds count pixels of a colour (whose top byte must be 0).
    void Add(TColor color, std::int32_t count);
    // Counts the pixels left ... right-1 of a row; a pixel with a top byte is remembered (see
    // SawTopByte) and counted without it.
    void CountRow(const TColor* row, int left, int right);
    // The pixels from column First of row FirstRow on, up to the end of row EndRow - 1, in rows
    // of columns pixels.
    struct RowRun {
        int FirstRow = 0;
        int First = 0;
        int EndRow = 0;
    };
    // Counts the runs, each on a thread of its own; the counts are the same as row by row.
    void CountRuns(const TBitmap& bitmap, int columns, const std::vector<RowRun>& runs);
    using Carries = std::unordered_map<std::uint32_t, std::int32_t>;
    // CountRow for one of several threads at once: the counters are stepped atomically, the
    // carries and top bits gathered apart and added by the caller (AddCarries).
    void CountRowShared(const TColor* row, int left, int right, Carries& carries, std::uint32_t& topBits);
    // The table cut into kSlices blocks of counters by the colour's top bits, so that threads that
    // own different slices count the same rows side by side without sharing a counter or a cache
    // line, and without atomic steps.
    static constexpr int kSliceShift = 20;
    static constexpr int kSlices = 1 << (24 - kSliceShift);
    // CountRowShared for the pixels whose colour lies in one of the slices set in sliceMask (bit
    // s for slice s), which no other thread counts meanwhile; the others are left out.
    void CountRowSlices(const TColor* row, int left, int right, std::uint32_t sliceMask, Carries& carries);
    // Adds what CountRowShared gathered of one thread.
    void AddCarries(const Carries& carries, std::uint32_t topBits);
    bool SawTopByte() const { return (m_TopBits & 0xFF000000u) != 0; }
    // Drops black, which the census does not count; after this the table is only read.
    void Finish();

    int ColorCount() const;
    // The lowest count colours (fewer when there are not as many), in ascending order.
    std::vector<TColor> Lowest(int count) const;
    // Every colour with its pixel count.
    ColorCounts All() const;

    // As ::DowngradeLevel and ::MaskedCounts on All(), which they give exactly.
    int DowngradeLevel() const;
    ColorCounts MaskedCounts(int level) const;

private:
    std::uint8_t* Counters() const { return static_cast<std::uint8_t*>(m_Block.Data()); }
    std::int64_t PixelsOf(std::uint32_t index) const;

    HugePageBlock m_Block;
    std::unordered_map<std::uint32_t, std::int32_t> m_Carries; // colour -> carries of 255
    std::uint32_t m_TopBits = 0;
};
