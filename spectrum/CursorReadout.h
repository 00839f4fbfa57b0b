#pragma once

#include <string>

// What the spectrum shows under the mouse: "1.25 s  440.0 Hz  A4", the time with two decimals,
// the frequency with one and the nearest note, with the given decimal separator.
std::string CursorReadout(double timeS, double frequencyHz, char decimalSeparator);
