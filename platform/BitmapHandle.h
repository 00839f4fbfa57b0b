#pragma once

#include "FotodecBitmap.h"

class TBitmap;

// Makes handle the picture of bitmap: the pixels move into the bitmap and the record is freed,
// so handle must not be used afterwards. A null handle, or a record whose size is no picture
// the program accepts, leaves the bitmap empty (0 x 0).
void SetBitmapHandle(TBitmap& bitmap, HBITMAP handle);

// Releases a record that nobody adopts.
void FreeBitmapHandle(HBITMAP handle);
