#include "WholeFileSave.h"

#include "AtomicFile.h"

#include <cstring>

std::optional<std::string> SaveWholeFile(const std::string& path, const void* bytes, std::size_t size)
{
    AtomicFile output;
    if (output.Open(path) && output.Write(bytes, size) && output.Commit())
        return std::nullopt;
    const int error = output.Error();
    return "cannot write " + path + (error != 0 ? std::string(": ") + std::strerror(error) : std::string());
}
