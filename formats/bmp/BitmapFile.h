#pragma once

#include <optional>
#include <string>

class TBitmap;

// Reads a Windows bitmap file of any kind (1, 4, 8, 16, 24 or 32 bits, RLE, bit fields,
// top-down) into bitmap; the fourth byte of 32-bit pixels is dropped. When the file is
// missing, unreadable, larger than kMaxPicturePixels or no valid bitmap (also when it is
// shorter than its header says), the message that says why, and the bitmap stays as it was.
[[nodiscard]] std::optional<std::string> LoadBitmapFile(TBitmap& bitmap, const std::string& path);
// Writes bitmap as a 24-bit Windows bitmap file; the message that says why it was not written
// (also for an empty bitmap), which leaves any earlier file of that name as it was.
[[nodiscard]] std::optional<std::string> SaveBitmapFile(const TBitmap& bitmap, const std::string& path);
