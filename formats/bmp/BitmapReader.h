#pragma once

#include "core/TColor.h"

#include <string>
#include <vector>

struct BitmapPixels {
    std::string Error; // the message for the user; empty when the file was read
    int Width = 0;
    int Height = 0;
    std::vector<TColor> Pixels; // row by row from the top
    bool Ok() const { return Error.empty(); }
};

// Reads a Windows bitmap file. Qt's image reader fills the missing pixels of a short file with
// whatever memory held, so the file is first checked to hold everything its header promises
// (BitmapHeader.h), and only the bytes checked are handed to the reader:
// - uncompressed: the pixel rows from the data offset on (rows x padded row size);
// - RLE: a stream that ends the picture within the file (see BitmapRle.h); the header's
//   compressed size is not trusted, many writers leave it 0. Streams are read up to
//   BitmapHeader::MaxRleStreamSize, so trailing bytes cost nothing.
// Palette indexes beyond the palette read as black. Pictures above kMaxPicturePixels are
// refused before anything of their size is allocated.
BitmapPixels ReadBitmapFile(const std::string& path);
