#pragma once

#include <optional>
#include <string>

class Document;

// Opens the picture in the document as the window's Open does; returns why it cannot be used,
// if it cannot: a missing or unreadable file, a bitmap the reader refuses, or a file the
// picture library did not decode.
std::optional<std::string> OpenPicture(const std::string& path, Document& document);
