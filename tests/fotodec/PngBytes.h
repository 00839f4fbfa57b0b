#pragma once

#include "PictureFiles.h"

#include <cstdint>
#include <string>
#include <vector>

// PNG files written byte by byte, for the colour types, bit depths and damage that encoders
// do not readily produce.

enum PngColorType { kPngGrey = 0, kPngRgb = 2, kPngPalette = 3, kPngGreyAlpha = 4, kPngRgba = 6 };

struct PngLayout {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    int BitDepth = 8;
    int ColorType = kPngRgb;
    bool Interlaced = false;
};

int PngChannels(int colorType);

Bytes Concat(Bytes first, const Bytes& second);

// One chunk: length, type, data and a correct CRC.
Bytes PngChunk(const std::string& type, const Bytes& data);
Bytes PngHeaderChunk(const PngLayout& layout);

// Signature, IHDR, the extra chunks (PLTE, tRNS), one IDAT and IEND. samples holds every
// pixel's channels in row order at the layout's bit depth; Adam7 order is made here.
Bytes EncodePng(const PngLayout& layout, const std::vector<std::uint16_t>& samples, const Bytes& extraChunks = {});

// An 8-bit RGB PNG of the picture.
Bytes EncodeRgbPng(const Picture& picture);
