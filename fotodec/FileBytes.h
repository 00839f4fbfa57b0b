#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fotodec {

// A file's whole content, or why it could not be read.
struct FileBytes {
    std::vector<std::uint8_t> Bytes;
    std::optional<std::string> Error; // none when Bytes holds the file
};

// Reads the regular file at path; refuses a missing path, a directory or another kind of file,
// an unreadable file, or one too large to be a picture we accept.
FileBytes ReadFileBytes(const char* path);

} // namespace fotodec
