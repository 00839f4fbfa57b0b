#pragma once

#include "FotodecBitmap.h"

#include <cstdint>
#include <functional>

class TBitmap;

// Makes handle the picture of bitmap: the pixels move into the bitmap and the record is freed,
// so handle must not be used afterwards. A null handle, or a record whose size is no picture
// the program accepts, leaves the bitmap empty (0 x 0).
void SetBitmapHandle(TBitmap& bitmap, FotodecBitmap* handle);

// Releases a record that nobody adopts.
void FreeBitmapHandle(FotodecBitmap* handle);

// The pixel source for the library's _LoadBitmapInto that decodes into bitmap (the context):
// sizes the bitmap and hands out its pixels; null for a size the program does not accept or
// too little memory.
std::uint32_t* BitmapPixelsFor(void* bitmap, std::int32_t width, std::int32_t height);

// Makes the record that _LoadBitmapInto gave the picture of bitmap, as SetBitmapHandle does:
// pixels decoded into the bitmap stay there, others are copied, and the record is freed.
void SetDecodedBitmapHandle(TBitmap& bitmap, FotodecBitmap* handle);
// Whether the record's pixels are the bitmap's own, as decoded in place.
bool IsDecodedInPlace(const TBitmap& bitmap, const FotodecBitmap* handle);

// What _LoadBitmapIntoByRows decodes into (its context): the bitmap, and who hears which of its
// rows are final (rows 0 ... rows-1; must not throw).
struct DecodeTarget {
    TBitmap* Bitmap = nullptr;
    const std::function<void(int rows)>* RowsDone = nullptr;
};
// BitmapPixelsFor on the target's bitmap.
std::uint32_t* TargetPixelsFor(void* target, std::int32_t width, std::int32_t height);
// Passes the library's finished rows on to the target's listener.
void TargetRowsDone(void* target, std::int32_t rows);
