#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Writes a file whole or not at all (through AtomicFile): an earlier file of the name
// stays until every byte of the new one is written. The error names the path and the reason.
std::optional<std::string> SaveWholeFile(const std::string& path, const void* bytes, std::size_t size);
