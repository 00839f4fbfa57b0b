// Any bytes as HEIF files (HEIC, AVIF) through libheif.

#include "DecoderFuzzing.h"
#include "fotodec/HeifDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzDecoder(fotodec::DecodeHeif, data, size);
    return 0;
}
