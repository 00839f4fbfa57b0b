#pragma once

#include "platform/FotodecBitmap.h"
#include "core/PictureLimits.h"

#include <cstdint>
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
// when the size is not acceptable or memory is short. While a PixelSource is in place on the
// thread, the first record takes its pixels from it instead, and only the record is allocated.
FotodecBitmap* AllocateBitmapRecord(int width, int height);

// The caller's memory for the pixels of the next record allocated on this thread, while it lives.
class PixelSource {
public:
    PixelSource(FotodecPixelsFunction pixels, void* context, FotodecRowsFunction rows = nullptr);
    ~PixelSource();
    PixelSource(const PixelSource&) = delete;
    PixelSource& operator=(const PixelSource&) = delete;

    // The pixels for a record of this size, once; null when there is no source or it was used.
    static std::uint32_t* Take(int width, int height, bool& taken);
    // Tells the source that rows 0 ... rows-1 of record are final, where the record's pixels
    // are the source's and it listens.
    static void RowsDone(const FotodecBitmap& record, int rows);

private:
    FotodecPixelsFunction m_pPixels = nullptr;
    void* m_pContext = nullptr;
    FotodecRowsFunction m_pRows = nullptr;
    const std::uint32_t* m_pGiven = nullptr; // the pixels handed out
    bool m_bUsed = false;
};

// Releases a record that is not handed out.
void FreeBitmapRecord(FotodecBitmap* record);

struct BitmapRecordFreer {
    void operator()(FotodecBitmap* record) const { FreeBitmapRecord(record); }
};
// A record being filled; released to the caller once it holds the whole picture.
using BitmapRecordPtr = std::unique_ptr<FotodecBitmap, BitmapRecordFreer>;

// The pixel count of a record.
std::size_t PixelCount(const FotodecBitmap& record);

} // namespace fotodec
