// Any bytes as GIF files: the first frame of giflib's reading.

#include "DecoderFuzzing.h"
#include "fotodec/GifDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzDecoder(fotodec::DecodeGif, data, size);
    return 0;
}
