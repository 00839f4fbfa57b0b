#pragma once

#include <string>

// Reads a typed Duration or Range the way the window does: TextToNumber, rounded to single
// precision (so "5.1" becomes 5.099999904632568).
double ReadTypedSetting(const std::string& text, char decimalSeparator);
