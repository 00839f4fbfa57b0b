/*
 * Passes a buffer through AtomicFile and turns a failure into a message.
 */
#include "WholeFileSave.h"

#include "AtomicFile.h"

#include <cstring>

std::optional<std::string> SaveWholeFile(const std::string& path, const void* bytes, std::size_t size)
{
    AtomicFile output;
    if (!output.Open(path))
        output.Write(bytes, size);
    // Commit gives the first failure of the three steps.
    const std::optional<FileError> error = output.Commit();
    if (!error)
        return std::nullopt;
    // The system's reason is added only when the error carries a number other than 0.
    return "cannot write " + path + (error->Number != 0 ? std::string(": ") + std::strerror(error->Number) : std::string());
}
