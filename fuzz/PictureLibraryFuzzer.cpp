// Any bytes as a picture file for the picture-decoding library, whose result the program then
// adopts as its bitmap. A decoded picture must be a record of the documented layout within the
// picture limit, every pixel readable; the bitmap must take exactly its size and pixels.

#include "FuzzSupport.h"
#include "core/PictureLimits.h"
#include "core/TBitmap.h"
#include "platform/BitmapHandle.h"
#include "platform/FotodecBitmap.h"

#include <cstdint>
#include <string>

extern "C" FotodecBitmap* _LoadJpegBitmapHandle(const char* path);

namespace {

// A JPEG or PNG of a few hundred bytes can state a picture of up to kMaxPicturePixels and decode
// to it (an arithmetic-coded scan that ends early is legal and decodes as zeros): seconds under
// the sanitizers for nothing new. Such sizes are skipped by a rough look at the headers; the
// refusals above the limit are not.
constexpr long long kLargestPictureFuzzed = 1 << 20;

long long StatedPixels(const std::uint8_t* data, std::size_t size)
{
    auto u16 = [&](std::size_t at) { return static_cast<long long>(data[at] << 8 | data[at + 1]); };
    auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
    constexpr std::size_t kPngSizeEnd = 24;
    if (size >= kPngSizeEnd && data[0] == 0x89 && data[1] == 'P')
        return u32(16) * u32(20);
    // The first start-of-frame marker: FF C0 ... FF CF but for the tables C4, C8 and CC.
    for (std::size_t at = 0; at + 9 <= size; ++at) {
        const std::uint8_t m = data[at + 1];
        if (data[at] == 0xFF && m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC)
            return u16(at + 5) * u16(at + 7);
    }
    return 0;
}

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
    const long long stated = StatedPixels(data, size);
    if (stated > kLargestPictureFuzzed && stated <= kMaxPicturePixels)
        return -1; // not added to the corpus
    static TFuzzFile file(".jpg");
    file.Write(data, size);
    FotodecBitmap* handle = _LoadJpegBitmapHandle(file.Path().c_str());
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
