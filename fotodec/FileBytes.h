#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace fotodec {

// The whole content of the regular file at path; nothing for a missing path, a directory or
// another kind of file, an unreadable file, or one too large to be a picture we accept.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const char* path);

} // namespace fotodec
