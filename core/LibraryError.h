#pragma once

#include <stdexcept>
#include <string>

// The one exception type of the platform layer: a bitmap file that cannot be read or
// written, a text that is no integer. The window's top-level handler shows its message
// in an error box; the command line prints it.
class ELibraryError : public std::runtime_error {
public:
    explicit ELibraryError(const std::string& message) : std::runtime_error(message) {}
};
