#pragma once

#include <cstdlib>

// The pixels of a line from (fromX, fromY) towards (toX, toY), handed to plot(x, y) in order:
// Bresenham's, in 64 bits so that far-off end points cannot overflow, with the end point itself
// left out (so a polyline sets each of its pixels once). The canvas and the waveform view draw
// their lines with it, pixel for pixel the same.
template <typename Plot> void ForEachLinePixel(long long fromX, long long fromY, long long toX, long long toY, Plot&& plot)
{
    long long x0 = fromX, y0 = fromY;
    const long long dx = std::llabs(toX - x0), sx = x0 < toX ? 1 : -1;
    const long long dy = -std::llabs(toY - y0), sy = y0 < toY ? 1 : -1;
    long long err = dx + dy;
    while (x0 != toX || y0 != toY) {
        plot(x0, y0);
        const long long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}
