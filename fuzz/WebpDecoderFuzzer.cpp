// Any bytes as WebP files through libwebp.

#include "DecoderFuzzing.h"
#include "fotodec/WebpDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzDecoder(fotodec::DecodeWebp, data, size);
    return 0;
}
