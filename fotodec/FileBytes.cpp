#include "FileBytes.h"

#include "core/FileRead.h"
#include "core/PictureLimits.h"

#include <cerrno>
#include <cstring>
#include <utility>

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

FileBytes Failed(const std::string& why)
{
    return {{}, why};
}

FileBytes FailedWithErrno(const char* doing)
{
    return Failed(std::string(doing) + ": " + std::strerror(errno));
}

// Fails with errno set; a file that ends sooner than its size said gives EIO.
bool ReadExactly(int fd, std::uint8_t* data, std::size_t size)
{
    std::uint64_t got = 0;
    if (const std::optional<FileError> error = ReadFromStart(fd, data, size, got)) {
        errno = error->Number;
        return false;
    }
    if (got != size)
        errno = EIO;
    return got == size;
}

} // namespace

FileBytes ReadFileBytes(const char* path)
{
    if (!path)
        return Failed("no file name was given");
    // Non-blocking, so that opening a FIFO does not wait for a writer; the type check below
    // turns everything but a regular file away before any read.
    FileDescriptor file(open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0)
        return FailedWithErrno("cannot open the file");
    struct stat info {};
    if (fstat(file.Get(), &info) != 0)
        return FailedWithErrno("cannot read the file");
    if (S_ISDIR(info.st_mode))
        return Failed("it is a directory, not a picture");
    if (!S_ISREG(info.st_mode))
        return Failed("it is not a regular file");
    if (info.st_size > kMaxFileBytes)
        return Failed("the file is larger than any picture that is accepted");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    if (!ReadExactly(file.Get(), bytes.data(), bytes.size()))
        return FailedWithErrno("cannot read the file");
    return {std::move(bytes), {}};
}

} // namespace fotodec
