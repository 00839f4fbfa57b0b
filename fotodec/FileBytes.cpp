#include "FileBytes.h"

#include "core/FileRead.h"
#include "core/PictureLimits.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fotodec {

namespace {

// Even stored without compression at 16 bits a channel with alpha, a picture within the
// pixel limit takes less than this; a larger file is no picture worth reading into memory.
constexpr long long kMaxFileBytes = kMaxPicturePixels * 8 + (1LL << 20);

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_nFd(fd) {}
    ~FileDescriptor()
    {
        if (m_nFd >= 0)
            close(m_nFd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return m_nFd; }

private:
    int m_nFd = -1;
};

bool ReadExactly(int fd, std::uint8_t* data, std::size_t size)
{
    std::uint64_t got = 0;
    return ReadFromStart(fd, data, size, got) == 0 && got == size;
}

} // namespace

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const char* path)
{
    if (!path)
        return std::nullopt;
    // Non-blocking, so that opening a FIFO does not wait for a writer; the type check below
    // turns everything but a regular file away before any read.
    FileDescriptor file(open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0)
        return std::nullopt;
    struct stat info {};
    if (fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxFileBytes)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    if (!ReadExactly(file.Get(), bytes.data(), bytes.size()))
        return std::nullopt;
    return bytes;
}

} // namespace fotodec
