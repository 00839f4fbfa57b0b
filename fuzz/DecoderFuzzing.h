#pragma once

#include "fotodec/DecodeResult.h"

#include <cstddef>
#include <cstdint>
#include <span>

// The picture limit of the format fuzz targets: a file of a few hundred bytes may state a
// picture of up to the program's limit and decode to it, seconds under the sanitizers for
// nothing new. The refusals above it run the same code as those above the program's.
inline constexpr long long kFuzzedPictureLimit = 1 << 20;

using PictureDecoder = fotodec::DecodeResult (*)(std::span<const std::uint8_t> bytes, long long maxPixels);

// Runs one decoder over the bytes and checks its result: a record of the documented layout
// within the limit, every pixel readable and of 0x00BBGGRR; or no record and a reason.
void FuzzDecoder(PictureDecoder decode, const std::uint8_t* data, std::size_t size);
