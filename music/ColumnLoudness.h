#pragma once

#include "palette/ColorTable.h"

#include <array>
#include <vector>

class TCanvas;

// Every slot's amplitude in every column, as the conversion sums it: the gains of the rows
// where the slot's colour is (0 for black, colours without a slot and disabled slots). A tone
// reaches a column's amplitude at the end of that column's samples.
class ColumnLoudness {
public:
    ColumnLoudness(const TCanvas& canvas, int width, int height, const ColorTable& table, double rangeDb);

    int Width() const { return static_cast<int>(m_Columns.size()); }
    double At(int column, int slot) const { return m_Columns[column][slot]; }
    // Whether the slot's amplitude is above 0 in some column.
    bool Sounds(int slot) const { return m_Loudest[slot] > 0.0; }
    // The largest amplitude of any slot in any column.
    double Loudest() const;

private:
    std::vector<std::array<double, kColorTableSize>> m_Columns;
    std::array<double, kColorTableSize> m_Loudest{};
};
