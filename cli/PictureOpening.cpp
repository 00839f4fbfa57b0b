/*
 * Checks a path with the system first and only then has the document load it, so plain file errors
 * carry the system's message. Every refusal returned starts with the path.
 */
#include "PictureOpening.h"

#include "document/Document.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The system's own words for a file that cannot be opened at all, before either reader runs.
std::optional<std::string> CheckReadable(const std::string& path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return path + ": " + std::strerror(errno);
    // Opening a directory read-only can succeed, so it has to be caught before the open below.
    if (S_ISDIR(status.st_mode))
        return path + ": is a directory, not a picture";
    // stat needs no read permission on the file itself; only a trial open shows that it is
    // missing.
    int descriptor = open(path.c_str(), O_RDONLY);
    if (descriptor < 0)
        return path + ": " + std::strerror(errno);
    close(descriptor);
    return std::nullopt;
}

} // namespace

std::optional<std::string> OpenPicture(const std::string& path, Document& document)
{
    if (std::optional<std::string> error = CheckReadable(path))
        return error;
    const std::optional<PictureLoadError> error = document.OpenPicture(path, path);
    if (!error)
        return std::nullopt;
    if (error->Undecoded)
        return path + ": the picture library could not decode this file: " + error->Reason;
    return path + ": " + error->Reason;
}
