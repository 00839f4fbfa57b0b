#pragma once

#include "core/TColor.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class TBitmap;
class DenseColorTable;

// Distinct colours with their pixel counts, in ascending order of the colour value.
struct ColorCounts {
    std::vector<TColor> Colors;
    std::vector<std::int32_t> Counts;

    // The lowest count colours (fewer when there are not as many).
    std::vector<TColor> Lowest(int count) const;
    bool operator==(const ColorCounts&) const = default;
};

// The non-black colours of a picture region, counted row by row: first in a small hash table,
// and once they are many in a dense table of every 24-bit colour (DenseColorTable).
class ColorTally {
public:
    // Columns 0 ... columns-1 and rows 0 ... rows-1 of the bitmap, both within it. Nothing when
    // a pixel has bits in the top byte, which the dense table has no room for, or when its
    // memory cannot be had: the caller then counts the plain way.
    static std::optional<ColorTally> Count(const TBitmap& bitmap, int columns, int rows);
    // Colours counted already (in ascending order, none of them black).
    explicit ColorTally(ColorCounts counts);

    ColorTally(ColorTally&&) noexcept;
    ColorTally& operator=(ColorTally&&) noexcept;
    ~ColorTally();

    int ColorCount() const;
    // The lowest count colours (fewer when there are not as many), in ascending order.
    std::vector<TColor> Lowest(int count) const;
    // Every colour with its pixel count; a photo's million colours take a few milliseconds.
    ColorCounts All() const;
    // The level CountColors downgrades at and the census that leaves (see DowngradeLevel.h).
    int DowngradeLevel() const;
    ColorCounts MaskedCounts(int level) const;

private:
    friend class RowCensus; // which counts rows as they are decoded
    ColorTally() = default;

    ColorCounts m_List;                        // when the colours are few
    std::unique_ptr<DenseColorTable> m_pTable; // when they are many; the list is then empty
};
