/*
 * Keeps one temporary file whose contents are replaced for each input, and ends the process with a
 * message when that file or a checked result fails.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

TFuzzFile::TFuzzFile(const char* suffix)
{
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/sonopix-fuzz-XXXXXX" + suffix;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemps rewrites the X's in place, hence the writable, NUL-ended copy; it needs the
    // ending's length, 4 for ".wav", to find them.
    const int fd = ::mkstemps(name.data(), static_cast<int>(std::string(suffix).size()));
    if (fd < 0)
        FuzzFailure("cannot create a file for the inputs from " + pattern);
    ::close(fd);
    m_Path = name.data();
}

TFuzzFile::~TFuzzFile()
{
    ::unlink(m_Path.c_str());
}

void TFuzzFile::Write(const std::uint8_t* data, std::size_t size)
{
    const int fd = ::open(m_Path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        FuzzFailure("cannot open " + m_Path);
    // write may take fewer bytes than asked, so the rest is offered again.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0)
            FuzzFailure("cannot write " + m_Path);
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    ::close(fd);
}

void FuzzFailure(const std::string& what)
{
    std::fprintf(stderr, "fuzz expectation failed: %s\n", what.c_str());
    std::abort();
}
