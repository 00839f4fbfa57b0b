/*
 * Chains open, write and commit so that the first failure stops the rest and becomes the returned
 * text.
 */
#include "WholeFileSave.h"

#include "WaveFileOutput.h"

#include <cerrno>
#include <cstring>

std::optional<std::string> SaveWholeFile(const std::string& path, const void* bytes, std::size_t size)
{
    TWaveFileOutput output;
    // Cleared so that an older error is not reported as this failure's reason.
    errno = 0;
    if (output.Open(path) && output.Write(bytes, size) && output.Commit())
        return std::nullopt;
    return "cannot write " + path + (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string());
}
