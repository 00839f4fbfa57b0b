/*
 * Computes the overlap of two rectangles; every empty overlap becomes the all-zero TRect.
 */
#include "TRect.h"

#include <algorithm>

TRect Intersect(const TRect& a, const TRect& b)
{
    TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
    if (r.IsEmpty())
        return TRect{};
    return r;
}
