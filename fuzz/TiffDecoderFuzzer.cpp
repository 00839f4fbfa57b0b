// Any bytes as TIFF files: the first page through libtiff's RGBA reader.

#include "DecoderFuzzing.h"
#include "fotodec/TiffDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzDecoder(fotodec::DecodeTiff, data, size);
    return 0;
}
