#pragma once

#include "core/TColor.h"
#include "palette/ColorTable.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class RowCensus;
class TCanvas;

// Colour -> pixel count in the census, colour -> slot index in the conversion; ascending
// signed order.
using ColorCountMap = std::map<TColor, std::int32_t>;

// 0xFF000000 | level * 0x010101.
TColor ColorMask(int level);
// Number of distinct key & mask(level) over the keys of the map (black included).
int CountMaskedColors(const ColorCountMap& census, int level);
// Rebuilds the census from the masked pixels and writes them back; returns the number of keys.
int ApplyColorMask(TCanvas& canvas, int width, int height, ColorCountMap& census, int level);
// The part after the last "/"; the whole path if it holds none.
std::string FileNamePart(const std::string& path);

// The census with optional downgrade: counts the non-black colours, coarsens them to at most
// 32 when downgrade is set (rewriting the pixels), gives the lowest colours to the table's
// slots and returns the window caption "Sonopix: NAME [N colors]". This is the fast form
// (FastCensus.cpp); it gives exactly the results of CountColorsReference. Where the picture's
// rows were counted while it was decoded (RowCensus), counted finishes that count.
std::string CountColors(const std::string& fileName, TCanvas& canvas, int width, int height, bool downgrade,
                        ColorTable& table);
std::string CountColors(const std::string& fileName, TCanvas& canvas, int width, int height, bool downgrade,
                        ColorTable& table, RowCensus& counted);
// The same census in its plain form: an ordered map filled pixel by pixel, column by column.
std::string CountColorsReference(const std::string& fileName, TCanvas& canvas, int width, int height,
                                 bool downgrade, ColorTable& table);

// What the plain census leaves besides the pixels: the census after the downgrade, if any, and
// the level the pixels were rewritten at (0 without downgrade).
struct ReferenceCensus {
    ColorCountMap Census;
    int Level = 0;
};
ReferenceCensus TakeCensusReference(TCanvas& canvas, int width, int height, bool downgrade);

// "Sonopix: NAME [N colors]".
std::string CensusCaption(const std::string& fileName, int count);
// What both forms of the census end with: of a census of count colours, the lowest (in
// ascending order, at least min(count, kColorTableSize) of them) go to the table's first
// slots, ColorCount becomes their number, and the caption is returned.
std::string FillColorTable(const std::string& fileName, int count, const std::vector<TColor>& lowest,
                           ColorTable& table);
