#pragma once

#include "core/TColor.h"

#include <optional>
#include <string>
#include <vector>

struct BitmapPixels {
    std::optional<std::string> Error; // the message for the user, when the file was not read
    int Width = 0;
    int Height = 0;
    std::vector<TColor> Pixels; // row by row from the top
    bool Ok() const { return !Error; }
};

// Reads a Windows bitmap file of any kind: the core, OS/2 and Windows headers (12, 16, 40, 52,
// 56, 64, 108 and 124 bytes), 1, 4 and 8 bits with a palette, 16, 24 and 32 bits with the
// fixed layouts or with bit fields of any width, 8- and 4-bit run-length data, top-down rows.
// The file is first checked to hold everything its header promises (BitmapHeader.h), and only
// the bytes checked are decoded:
// - uncompressed: the pixel rows from the data offset on (rows x padded row size);
// - RLE: a stream that ends the picture within the file (see BitmapRle.h); the header's
//   compressed size is not trusted, many writers leave it 0. Streams are read up to
//   BitmapHeader::MaxRleStreamSize, so trailing bytes cost nothing.
// Palette indexes beyond the palette read as black. Pictures above kMaxPicturePixels are
// refused before anything of their size is allocated.
//
// The pixels are decoded here rather than by Qt's image reader: it scales a bit field by a
// whole-number factor, 256 / 2^width, which is 0 for fields wider than 8 bits (10-10-10-2 and
// similar pictures read as black), fills the pixels of a short file with whatever memory held,
// and leaves the pixels that a run-length stream skips uninitialised.
BitmapPixels ReadBitmapFile(const std::string& path);
