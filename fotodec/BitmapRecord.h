#pragma once

#include "platform/FotodecBitmap.h"
#include "core/PictureLimits.h"

#include <memory>
#include <optional>
#include <string>

namespace fotodec {

// Why a picture of width x height pixels is not one the program accepts (nothing when it is);
// checked against the file's header before anything of that size is allocated. maxPixels is
// the program's limit; the fuzz targets pass a smaller one to stay fast.
std::optional<std::string> CheckPictureSize(long long width, long long height,
                                            long long maxPixels = kMaxPicturePixels);

// A new record of width x height pixels (contents undefined) in one malloc() block, or null
// when the size is not acceptable or memory is short.
HBITMAP AllocateBitmapRecord(int width, int height);

// Releases a record that is not handed out.
void FreeBitmapRecord(HBITMAP record);

struct BitmapRecordFreer {
    void operator()(FotodecBitmap* record) const { FreeBitmapRecord(record); }
};
// A record being filled; released to the caller once it holds the whole picture.
using BitmapRecordPtr = std::unique_ptr<FotodecBitmap, BitmapRecordFreer>;

// The pixel count of a record.
std::size_t PixelCount(const FotodecBitmap& record);

} // namespace fotodec
