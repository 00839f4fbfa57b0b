/*
 * Reads with pread at explicit offsets, so the descriptor's own position is neither used nor
 * moved.
 */
#include "FileRead.h"

#include <cerrno>

#include <sys/types.h>
#include <unistd.h>

std::optional<FileError> ReadFromStart(int fd, void* data, std::uint64_t size, std::uint64_t& got)
{
    return ReadAt(fd, data, size, 0, got);
}

std::optional<FileError> ReadAt(int fd, void* data, std::uint64_t size, std::uint64_t offset, std::uint64_t& got)
{
    char* bytes = static_cast<char*>(data);
    got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, bytes + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return FileError{errno};
        // Zero means the end of the file: the call still succeeds, and got below size tells the
        // caller.
        if (n == 0)
            break;
        got += static_cast<std::uint64_t>(n);
    }
    return std::nullopt;
}
