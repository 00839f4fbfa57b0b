#pragma once

#include <string>

class TBitmap;

// Reads a Windows bitmap file of any kind (1, 4, 8, 16, 24 or 32 bits, RLE, bit fields,
// top-down) into bitmap; the fourth byte of 32-bit pixels is dropped. Throws ELibraryError when
// the file is missing, unreadable, larger than kMaxPicturePixels or no valid bitmap (also when
// it is shorter than its header says), leaving the bitmap as it was.
void LoadBitmapFile(TBitmap& bitmap, const std::string& path);
// Writes bitmap as a 24-bit Windows bitmap file; throws ELibraryError on failure (also for an
// empty bitmap), leaving any earlier file of that name as it was.
void SaveBitmapFile(const TBitmap& bitmap, const std::string& path);
