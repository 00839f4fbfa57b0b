#pragma once

#include "core/TColor.h"

#include <optional>
#include <string>
#include <vector>

struct BitmapWriteResult {
    std::optional<std::string> Error; // the message for the user, when the file was not written
    bool Ok() const { return !Error; }
};

// Writes an uncompressed 24-bit Windows bitmap file (rows from the bottom up, as most readers
// expect). The file is written beside
// the target under a temporary name and renamed over it only when complete, so a failed write
// leaves any earlier file as it was. pixels holds width x height colours row by row from the top.
BitmapWriteResult WriteBitmapFile(const std::string& path, int width, int height, const std::vector<TColor>& pixels);
