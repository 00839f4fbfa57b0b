// Any bytes as a picture file for the picture-decoding library, whose result the program then
// adopts as its bitmap. A decoded picture must be a record of the documented layout within the
// picture limit, every pixel readable; the bitmap must take exactly its size and pixels.

#include "FuzzSupport.h"
#include "platform/BitmapHandle.h"
#include "platform/FotodecBitmap.h"
#include "platform/PictureLimits.h"
#include "platform/TBitmap.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" HBITMAP _LoadJpegBitmapHandle(const char* path);

namespace {

void CheckRecord(const FotodecBitmap& record)
{
    const long long pixels = static_cast<long long>(record.Width) * record.Height;
    if (record.Width <= 0 || record.Height <= 0 || pixels > kMaxPicturePixels)
        FuzzFailure("a record of " + std::to_string(record.Width) + " x " + std::to_string(record.Height) + " pixels");
    if (reinterpret_cast<const unsigned char*>(record.Pixels) !=
        reinterpret_cast<const unsigned char*>(&record) + sizeof(FotodecBitmap))
        FuzzFailure("the pixels are not stored behind the record");
}

std::vector<TColor> ColorsOf(const FotodecBitmap& record)
{
    const std::size_t count = static_cast<std::size_t>(record.Width) * static_cast<std::size_t>(record.Height);
    std::vector<TColor> colors(record.Pixels, record.Pixels + count);
    for (TColor& c : colors)
        c &= 0xFFFFFFu;
    return colors;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static TFuzzFile file(".jpg");
    file.Write(data, size);
    HBITMAP handle = _LoadJpegBitmapHandle(file.Path().c_str());
    if (!handle)
        return 0;
    CheckRecord(*handle);
    const int width = handle->Width, height = handle->Height;
    const std::vector<TColor> colors = ColorsOf(*handle);
    TBitmap bitmap;
    SetBitmapHandle(bitmap, handle);
    if (bitmap.Width() != width || bitmap.Height() != height || bitmap.Pixels() != colors)
        FuzzFailure("the bitmap did not take the decoded picture");
    return 0;
}
