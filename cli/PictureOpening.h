#pragma once

#include <optional>
#include <string>

class PictureSignal;

// Loads the picture as the window's Open does; returns why it cannot be used, if it cannot:
// a missing or unreadable file, a bitmap the reader refuses, or a file the picture library
// did not decode (the window would show an empty picture).
std::optional<std::string> OpenPicture(const std::string& path, PictureSignal& picture);
