/*
 * Saves a file through a temporary one in the same directory, which Commit flushes, closes and
 * renames over the target. A target that exists but is not a regular file, such as a pipe, is
 * written directly. The order is Open, then Write calls, then Commit; a failed write is remembered
 * in m_bFailed and makes Commit fail. Discard closes and removes what is left over, also from the
 * destructor.
 */
#include "WaveFileOutput.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kTempNameAttempts = 100;

// A link is followed, so that saving through it updates the file it points to.
std::string ResolveLink(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::string TempName(const std::string& target, int attempt)
{
    // Beside the target, so that the rename stays within one file system. The process id keeps
    // running programs apart: "a.wav" becomes "a.wav.1234.0.tmp".
    return target + "." + std::to_string(::getpid()) + "." + std::to_string(attempt) + ".tmp";
}

} // namespace

TWaveFileOutput::~TWaveFileOutput()
{
    Discard();
}

bool TWaveFileOutput::Open(const std::string& path)
{
    Discard();
    m_bFailed = false;
    if (path.empty())
        return false;
    m_Target = ResolveLink(path);
    struct stat st {};
    if (::stat(m_Target.c_str(), &st) != 0)
        return OpenBeside(m_Target, std::nullopt);
    if (!S_ISREG(st.st_mode))
        return OpenInPlace(m_Target);
    // A file that may not be written is not replaced either.
    if (::access(m_Target.c_str(), W_OK) != 0)
        return false;
    // The mask drops the file type and keeps the permission bits.
    return OpenBeside(m_Target, st.st_mode & 07777);
}

bool TWaveFileOutput::OpenInPlace(const std::string& path)
{
    m_nFile = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    m_bInPlace = m_nFile >= 0;
    return m_bInPlace;
}

bool TWaveFileOutput::OpenBeside(const std::string& path, std::optional<unsigned> keepMode)
{
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        const std::string name = TempName(path, attempt);
        // O_EXCL refuses a name that already exists, so no other file is overwritten; only that
        // case is worth another attempt.
        m_nFile = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_nFile >= 0) {
            m_TempPath = name;
            // A replaced file keeps its permissions; a new one gets the usual ones.
            if (keepMode)
                ::fchmod(m_nFile, *keepMode);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool TWaveFileOutput::Write(const void* bytes, std::size_t size)
{
    if (m_nFile < 0 || m_bFailed)
        return false;
    const char* at = static_cast<const char*>(bytes);
    while (size > 0) {
        // A write may take fewer bytes than asked for, so the loop goes on from where it stopped.
        const ssize_t n = ::write(m_nFile, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_bFailed = true;
            return false;
        }
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool TWaveFileOutput::Commit()
{
    if (m_nFile < 0)
        return false;
    const bool ok = m_bInPlace ? FinishInPlace() : FinishBeside();
    // After a successful rename nothing is left to remove; after a failure this deletes the
    // temporary file.
    Discard();
    return ok;
}

bool TWaveFileOutput::FinishInPlace()
{
    const int file = m_nFile;
    m_nFile = -1;
    return ::close(file) == 0 && !m_bFailed;
}

bool TWaveFileOutput::FinishBeside()
{
    const int file = m_nFile;
    // Cleared before closing, so that Discard cannot close the same descriptor number again.
    m_nFile = -1;
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    const bool flushed = !m_bFailed && ::fsync(file) == 0;
    const bool closed = ::close(file) == 0;
    if (!flushed || !closed || ::rename(m_TempPath.c_str(), m_Target.c_str()) != 0)
        return false;
    m_TempPath.clear();
    return true;
}

void TWaveFileOutput::Discard()
{
    if (m_nFile >= 0) {
        ::close(m_nFile);
        m_nFile = -1;
    }
    if (!m_TempPath.empty()) {
        ::unlink(m_TempPath.c_str());
        m_TempPath.clear();
    }
    m_bInPlace = false;
}
