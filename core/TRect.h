/*
 * Integer rectangles as plain values, for clipping and bounds tests.
 */
#pragma once

// A rectangle whose right and bottom edges are exclusive.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    // Negative when the edges are reversed; IsEmpty counts such a rectangle as empty.
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
    bool operator==(const TRect&) const = default;
};

TRect Intersect(const TRect& a, const TRect& b);
