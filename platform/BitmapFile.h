#pragma once

#include "TColor.h"

#include <string>
#include <vector>

// A picture as read from a file: width x height pixels in the TColor layout, rows from the top.
struct DecodedPicture {
    int Width = 0;
    int Height = 0;
    std::vector<TColor> Pixels;
};

// Reads a Windows bitmap file of any common kind (1, 4, 8, 16, 24 or 32 bits a pixel,
// run-length compressed, bit fields, top-down). Throws ELibraryError when the file cannot be
// opened, is no valid bitmap, is shorter than its header says, or is larger than the
// picture limit.
DecodedPicture ReadBitmapFile(const std::string& path);

// Writes a 24-bit Windows bitmap file; throws ELibraryError on failure.
void WriteBitmapFile(const std::string& path, int width, int height, const std::vector<TColor>& pixels);
