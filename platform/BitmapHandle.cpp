#include "BitmapHandle.h"

#include "core/PictureLimits.h"
#include "core/TBitmap.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool IsUsableRecord(const FotodecBitmap& record)
{
    return record.Pixels && record.Width > 0 && record.Height > 0 &&
           static_cast<long long>(record.Width) * record.Height <= kMaxPicturePixels;
}

} // namespace

void SetBitmapHandle(TBitmap& bitmap, HBITMAP handle)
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

void FreeBitmapHandle(HBITMAP handle)
{
    std::free(handle);
}
