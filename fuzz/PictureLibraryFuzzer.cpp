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

// A checksum rather than a copy: a picture near the limit is a GiB of pixels already.
template <typename Pixel>
std::uint64_t ChecksumOf(const Pixel* pixels, std::size_t count)
{
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum = sum * 1000003u + (pixels[i] & 0xFFFFFFu);
    return sum;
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
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const std::uint64_t checksum = ChecksumOf(handle->Pixels, count);
    TBitmap bitmap;
    SetBitmapHandle(bitmap, handle);
    if (bitmap.Width() != width || bitmap.Height() != height || bitmap.Pixels().size() != count ||
        ChecksumOf(bitmap.Pixels().data(), count) != checksum)
        FuzzFailure("the bitmap did not take the decoded picture");
    return 0;
}
