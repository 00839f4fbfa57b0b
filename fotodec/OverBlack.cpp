/*
 * Turns decoded R, G, B, A bytes into colours over black within the same memory; a pixel's four
 * bytes are read before its word is written.
 */
#include "OverBlack.h"

#include "BitmapRecord.h"

namespace fotodec {

void CompositeRgbaOverBlack(FotodecBitmap& record)
{
    constexpr int kRgbaBytes = 4;
    const auto* bytes = reinterpret_cast<const unsigned char*>(record.Pixels);
    const std::size_t count = PixelCount(record);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* p = bytes + kRgbaBytes * i;
        record.Pixels[i] = OverBlack(p[0], p[1], p[2], p[3]);
    }
}

} // namespace fotodec
