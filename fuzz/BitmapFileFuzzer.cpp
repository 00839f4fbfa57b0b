// Any bytes as a Windows bitmap file, read into a bitmap that already holds a picture. A file
// that is read must give a picture of the size its header states; one that is refused must say
// why in one of the reader's messages and leave the earlier picture as it was. Small pictures
// are saved and read back, which must give the same pixels.

#include "FuzzSupport.h"
#include "core/PictureLimits.h"
#include "core/TBitmap.h"
#include "formats/bmp/BitmapFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr int kCoreHeaderSize = 12;
constexpr long long kLargestPictureSaved = 4096;
// A run-length file of a few bytes can state a picture of up to kMaxPicturePixels, which it then
// is, black: seconds of work under the sanitizers for nothing new. Such sizes are skipped, the
// refusals above the limit are not.
constexpr long long kLargestPictureFuzzed = 1 << 20;
constexpr TColor kEarlierColor = 0x123456;

struct THeaderSize {
    long long Width = 0;
    long long Height = 0;
};

std::uint32_t Le(const std::uint8_t* p, int bytes)
{
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

// The size as the info header states it, for a file that holds one.
THeaderSize HeaderSize(const std::uint8_t* data)
{
    if (Le(data + 14, 4) == kCoreHeaderSize)
        return {static_cast<std::int16_t>(Le(data + 18, 2)), static_cast<std::int16_t>(Le(data + 20, 2))};
    return {static_cast<std::int32_t>(Le(data + 18, 4)), static_cast<std::int32_t>(Le(data + 22, 4))};
}

bool IsSkippedSize(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t kSizeFieldsEnd = 26;
    if (size < kSizeFieldsEnd)
        return false;
    const THeaderSize stated = HeaderSize(data);
    const long long pixels = stated.Width * std::llabs(stated.Height);
    return pixels > kLargestPictureFuzzed && pixels <= kMaxPicturePixels;
}

bool StartsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

void CheckRefusal(const std::string& message, const TBitmap& bitmap)
{
    if (!StartsWith(message, "Bitmap image is not valid: ") && !StartsWith(message, "Bitmap image is too large: ") &&
        !StartsWith(message, "Not enough memory to read the bitmap "))
        FuzzFailure("unexpected message: " + message);
    if (bitmap.Width() != 2 || bitmap.Height() != 1 || bitmap.Pixel(0, 0) != kEarlierColor ||
        bitmap.Pixel(1, 0) != kEarlierColor)
        FuzzFailure("a refused file changed the picture");
}

void CheckPicture(const std::uint8_t* data, const TBitmap& bitmap)
{
    const THeaderSize stated = HeaderSize(data);
    if (bitmap.Width() != stated.Width || bitmap.Height() != std::llabs(stated.Height))
        FuzzFailure("read " + std::to_string(bitmap.Width()) + " x " + std::to_string(bitmap.Height()) +
                    " pixels of a file that states " + std::to_string(stated.Width) + " x " +
                    std::to_string(stated.Height));
    const long long pixels = static_cast<long long>(bitmap.Width()) * bitmap.Height();
    if (pixels <= 0 || pixels > kMaxPicturePixels || bitmap.Pixels().size() != static_cast<std::size_t>(pixels))
        FuzzFailure("the picture's pixels do not match its size");
    for (TColor c : bitmap.Pixels()) {
        if ((c & 0xFF000000u) != 0)
            FuzzFailure("a pixel with its top byte set");
    }
}

// Uncompressed 24- and 32-bit pixels can be read straight from the file: blue, green, red from
// the data offset on (or from the end of the header when the offset points into it), rows
// padded to 4 bytes, from the bottom unless the height is negative.
void CheckTrueColorPixels(const std::uint8_t* data, const TBitmap& bitmap)
{
    constexpr std::uint32_t kInfoHeaderSize = 40;
    const std::uint32_t infoSize = Le(data + 14, 4);
    const std::uint32_t bits = infoSize >= kInfoHeaderSize ? Le(data + 28, 2) : 0;
    if ((bits != 24 && bits != 32) || Le(data + 30, 4) != 0)
        return;
    const std::size_t start = std::max<std::size_t>(Le(data + 10, 4), 14 + infoSize);
    const bool topDown = static_cast<std::int32_t>(Le(data + 22, 4)) < 0;
    const auto width = static_cast<std::size_t>(bitmap.Width());
    const std::size_t stride = (width * bits + 31) / 32 * 4;
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::size_t fileRow = topDown ? y : bitmap.Height() - 1 - y;
        const std::uint8_t* row = data + start + fileRow * stride;
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint8_t* p = row + x * (bits / 8);
            if (bitmap.Pixel(static_cast<int>(x), y) != MakeColor(p[2], p[1], p[0]))
                FuzzFailure("pixel " + std::to_string(x) + ", " + std::to_string(y) + " is not the file's");
        }
    }
}

void CheckRoundTrip(const TBitmap& bitmap)
{
    static TFuzzFile saved(".bmp");
    if (const std::optional<std::string> error = SaveBitmapFile(bitmap, saved.Path()))
        FuzzFailure("a read picture cannot be saved: " + *error);
    TBitmap reread;
    if (const std::optional<std::string> error = LoadBitmapFile(reread, saved.Path()))
        FuzzFailure("a saved picture cannot be read: " + *error);
    if (reread.Width() != bitmap.Width() || reread.Height() != bitmap.Height() || reread.Pixels() != bitmap.Pixels())
        FuzzFailure("a saved picture reads back differently");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (IsSkippedSize(data, size))
        return -1; // not added to the corpus
    static TFuzzFile file(".bmp");
    file.Write(data, size);
    TBitmap bitmap(2, 1, kEarlierColor);
    if (const std::optional<std::string> error = LoadBitmapFile(bitmap, file.Path())) {
        CheckRefusal(*error, bitmap);
        return 0;
    }
    CheckPicture(data, bitmap);
    CheckTrueColorPixels(data, bitmap);
    if (static_cast<long long>(bitmap.Width()) * bitmap.Height() <= kLargestPictureSaved)
        CheckRoundTrip(bitmap);
    return 0;
}
