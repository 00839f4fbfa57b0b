#include "BitmapRecord.h"

#include "core/PictureLimits.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace fotodec {

bool IsAcceptablePictureSize(long long width, long long height)
{
    return width > 0 && height > 0 && width <= kMaxPicturePixels && height <= kMaxPicturePixels &&
           width * height <= kMaxPicturePixels;
}

HBITMAP AllocateBitmapRecord(int width, int height)
{
    if (!IsAcceptablePictureSize(width, height))
        return nullptr;
    const std::size_t pixelCount = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    void* block = std::malloc(sizeof(FotodecBitmap) + pixelCount * sizeof(std::uint32_t));
    if (!block)
        return nullptr;
    auto* record = static_cast<FotodecBitmap*>(block);
    record->Width = width;
    record->Height = height;
    record->Pixels = reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(block) + sizeof(FotodecBitmap));
    return record;
}

void FreeBitmapRecord(HBITMAP record)
{
    std::free(record);
}

} // namespace fotodec
