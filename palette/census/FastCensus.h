#pragma once

#include "ColorTally.h"

class RowCensus;
class TCanvas;

// The census as CountColors takes it: the level the pixels were rewritten at (0 without
// downgrade) and the census after the rewrite, or without downgrade the census itself, kept as
// counted so that a photo's million colours need not be listed.
class CensusOutcome {
public:
    CensusOutcome(int level, ColorTally tally);
    CensusOutcome(int level, ColorCounts downgraded);

    int Level() const { return m_nLevel; }
    int ColorCount() const { return m_Tally.ColorCount(); }
    std::vector<TColor> Lowest(int count) const { return m_Tally.Lowest(count); }
    // Every colour of the census with its pixel count.
    ColorCounts Census() const { return m_Tally.All(); }

private:
    int m_nLevel = 0;
    ColorTally m_Tally; // as counted without downgrade, the downgraded counts with it
};

// Exactly what TakeCensusReference gives, by another road: one row-by-row pass that counts the
// colours (ColorTally), the level and the final counts worked out from the counted colours
// (DowngradeLevel.h, DenseColorTable), and at most one more pass that masks the pixels
// (ColorMaskPass), as ApplyColorMask writes them. With rows counted while the picture was
// decoded, the count is theirs, finished (RowCensus).
CensusOutcome TakeCensus(TCanvas& canvas, int width, int height, bool downgrade, RowCensus* counted = nullptr);
