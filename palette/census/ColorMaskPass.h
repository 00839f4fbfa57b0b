#pragma once

#include "core/TColor.h"
#include "core/TRect.h"

class TBitmap;

// Writes pixel & mask into every pixel of the area (within the bitmap) whose masked value is
// not black. A pixel that masks to black is not written at all, so a dark pixel whose bits all
// fall below the mask keeps its colour.
void ApplyMaskToPixels(TBitmap& bitmap, const TRect& area, TColor mask);
