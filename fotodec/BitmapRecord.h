#pragma once

#include "platform/FotodecBitmap.h"

#include <memory>

namespace fotodec {

// Whether a picture of width x height pixels is one the program accepts; checked against the
// file's header before anything of that size is allocated.
bool IsAcceptablePictureSize(long long width, long long height);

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

} // namespace fotodec
