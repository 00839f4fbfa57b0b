#pragma once

#include "FileError.h"

#include <cstdint>
#include <optional>

// Reads up to size bytes from the start of the open file fd into data, whatever its position,
// retrying every read that a signal interrupts; got counts the bytes that came, fewer than size
// when the file is shorter. Returns the error of the read that failed, if one did.
std::optional<FileError> ReadFromStart(int fd, void* data, std::uint64_t size, std::uint64_t& got);
// The same from byte offset on.
std::optional<FileError> ReadAt(int fd, void* data, std::uint64_t size, std::uint64_t offset, std::uint64_t& got);
