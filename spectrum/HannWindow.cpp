/*
 * Fills the window from its cosine formula; a size of zero or less gives an empty vector.
 */
#include "HannWindow.h"

#include <cmath>
#include <numbers>

std::vector<float> HannWindow(int size)
{
    std::vector<float> window(static_cast<std::size_t>(size > 0 ? size : 0));
    // Dividing by size rather than size - 1 makes the window periodic: size 4 gives 0, 0.5, 1,
    // 0.5.
    for (int n = 0; n < size; ++n)
        window[n] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / size));
    return window;
}
