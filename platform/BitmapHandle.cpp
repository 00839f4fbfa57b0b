#include "BitmapHandle.h"

#include "core/ParallelWork.h"
#include "core/PictureLimits.h"
#include "core/TBitmap.h"
#include "core/WorkerThreads.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

bool IsUsableRecord(const FotodecBitmap& record)
{
    // The product is taken in 64 bits: 65536 x 65536 is 2^32, which a 32-bit int cannot hold.
    return record.Pixels && record.Width > 0 && record.Height > 0 &&
           static_cast<long long>(record.Width) * record.Height <= kMaxPicturePixels;
}

bool HasTopBytes(const TColor* row, int width)
{
    std::uint32_t bits = 0;
    for (int x = 0; x < width; ++x)
        bits |= static_cast<std::uint32_t>(row[x]);
    return (bits & 0xFF000000u) != 0;
}

void ClearTopBytes(TColor* row, int width)
{
    for (int x = 0; x < width; ++x)
        row[x] &= 0xFFFFFF;
}

} // namespace

void SetBitmapHandle(TBitmap& bitmap, FotodecBitmap* handle)
{
    if (!handle || !IsUsableRecord(*handle)) {
        bitmap.SetSize(0, 0);
        FreeBitmapHandle(handle);
        return;
    }
    bitmap.SetSize(handle->Width, handle->Height);
    const std::size_t count = bitmap.Pixels().size();
    // The top byte is cleared in case a decoder left something there: colours are compared
    // as whole 32-bit values.
    std::transform(handle->Pixels, handle->Pixels + count, bitmap.Pixels().begin(),
                   [](std::uint32_t pixel) { return static_cast<TColor>(pixel & 0xFFFFFFu); });
    FreeBitmapHandle(handle);
}

std::uint32_t* BitmapPixelsFor(void* bitmap, std::int32_t width, std::int32_t height)
{
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxPicturePixels)
        return nullptr;
    // The untyped pointer must really be a TBitmap. The address returned below holds only until
    // the bitmap is resized.
    TBitmap& target = *static_cast<TBitmap*>(bitmap);
    try {
        target.SetSize(width, height);
    } catch (const std::bad_alloc&) {
        target.SetSize(0, 0);
        return nullptr;
    }
    return reinterpret_cast<std::uint32_t*>(target.Row(0));
}

bool IsDecodedInPlace(const TBitmap& bitmap, const FotodecBitmap* handle)
{
    return handle && IsUsableRecord(*handle) && !bitmap.Empty() &&
           handle->Pixels == reinterpret_cast<const std::uint32_t*>(bitmap.Row(0)) &&
           handle->Width == bitmap.Width() && handle->Height == bitmap.Height();
}

void SetDecodedBitmapHandle(TBitmap& bitmap, FotodecBitmap* handle)
{
    if (!IsDecodedInPlace(bitmap, handle)) {
        SetBitmapHandle(bitmap, handle);
        return;
    }
    FreeBitmapHandle(handle);
    // As SetBitmapHandle does, the top byte is cleared; rows of their own to each thread.
    constexpr long long kFewestPixelsPerThread = 1 << 20;
    const long long pixels = static_cast<long long>(bitmap.Width()) * bitmap.Height();
    const int parts = static_cast<int>(std::clamp<long long>(pixels / kFewestPixelsPerThread, 1, WorkerThreads()));
    // Only a pixel with a top byte is written: rows the library told of as finished may be read
    // by another thread meanwhile (a census of the rows as they come), and most decoders leave
    // no top byte.
    RunInParallel(parts, [&](int part) {
        const PartRange range = RangeOfPart(bitmap.Height(), part, parts);
        for (long long y = range.First; y < range.End; ++y) {
            TColor* row = bitmap.Row(static_cast<int>(y));
            if (HasTopBytes(row, bitmap.Width()))
                ClearTopBytes(row, bitmap.Width());
        }
    });
}

std::uint32_t* TargetPixelsFor(void* target, std::int32_t width, std::int32_t height)
{
    return BitmapPixelsFor(static_cast<DecodeTarget*>(target)->Bitmap, width, height);
}

void TargetRowsDone(void* target, std::int32_t rows)
{
    const DecodeTarget& decoding = *static_cast<DecodeTarget*>(target);
    if (decoding.RowsDone && *decoding.RowsDone)
        (*decoding.RowsDone)(rows);
}

void FreeBitmapHandle(FotodecBitmap* handle)
{
    std::free(handle);
}
