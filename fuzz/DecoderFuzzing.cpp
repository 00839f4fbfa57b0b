/*
 * Checks a decoder's result in an order that matters: FuzzFailure never returns, so the pixel loop
 * runs only once the size and pixel pointer have passed.
 */
#include "DecoderFuzzing.h"

#include "FuzzSupport.h"

#include <string>

void FuzzDecoder(PictureDecoder decode, const std::uint8_t* data, std::size_t size)
{
    const fotodec::DecodeResult result = decode(std::span<const std::uint8_t>(data, size), kFuzzedPictureLimit);
    if (!result.Record) {
        if (!result.Error)
            FuzzFailure("no picture and no reason");
        return;
    }
    const FotodecBitmap& record = *result.Record;
    // Widened before multiplying: 65536 x 65536 gives 4294967296 here, which would overflow an
    // int.
    const long long pixels = static_cast<long long>(record.Width) * record.Height;
    // Each side is tested by itself, since -2 x -3 would pass as 6 pixels.
    if (record.Width <= 0 || record.Height <= 0 || pixels > kFuzzedPictureLimit)
        FuzzFailure("a record of " + std::to_string(record.Width) + " x " + std::to_string(record.Height) + " pixels");
    if (reinterpret_cast<const unsigned char*>(record.Pixels) !=
        reinterpret_cast<const unsigned char*>(&record) + sizeof(FotodecBitmap))
        FuzzFailure("the pixels are not stored behind the record");
    for (long long i = 0; i < pixels; ++i)
        if (record.Pixels[i] > 0xFFFFFFu)
            FuzzFailure("a pixel with its top byte set");
    if (result.Error)
        FuzzFailure("a picture with a reason for refusing it");
}
