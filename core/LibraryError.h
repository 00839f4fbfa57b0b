#pragma once

#include <stdexcept>
#include <string>

// The one exception of the logic: StrToInt's text that is no integer, as the class library's
// conversion throws it (the window's handlers rely on that). Everything else returns its error
// as std::optional of the message. The window's top-level handler shows its message in an
// error box; the command line prints it.
class ELibraryError : public std::runtime_error {
public:
    explicit ELibraryError(const std::string& message) : std::runtime_error(message) {}
};
