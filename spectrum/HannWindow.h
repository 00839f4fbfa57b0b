#pragma once

#include <vector>

// The periodic Hann window of size values: 0 at the first, 1 in the middle. Its values add up
// to size / 2, which is what a sine's peak bin is measured against.
std::vector<float> HannWindow(int size);
