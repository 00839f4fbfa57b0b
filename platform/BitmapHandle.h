#pragma once

#include "FotodecBitmap.h"

#include <cstdint>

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
