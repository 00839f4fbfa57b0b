#include "AtomicFile.h"

#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kTempNameAttempts = 100;

// The temporary file being written last, for a program that must end at once (a second Ctrl-C)
// and remove it from a signal handler, where only a plain buffer may be read.
char g_PendingTemporary[PATH_MAX] = {};
volatile std::sig_atomic_t g_bTemporaryPending = 0;

void NotePendingTemporary(const std::string& path)
{
    g_bTemporaryPending = 0;
    if (path.size() >= sizeof g_PendingTemporary)
        return;
    path.copy(g_PendingTemporary, path.size());
    g_PendingTemporary[path.size()] = '\0';
    g_bTemporaryPending = 1;
}

void ForgetPendingTemporary(const std::string& path)
{
    if (g_bTemporaryPending && path == g_PendingTemporary)
        g_bTemporaryPending = 0;
}

// Links are followed as the system follows them when it opens a file.
constexpr int kMostLinksFollowed = 40;

// The target a link names, read relative to the link's folder.
std::string LinkTarget(const std::string& link)
{
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0)
        return link;
    const std::string named(target, static_cast<std::size_t>(length));
    const std::size_t slash = link.rfind('/');
    if (named.front() == '/' || slash == std::string::npos)
        return named;
    return link.substr(0, slash + 1) + named;
}

// A link is followed, so that saving through it updates the file it points to; a link to a
// file that does not exist yet (a dangling one) makes that file, as writing through it would.
std::string ResolveLink(const std::string& path)
{
    std::string resolved = path;
    for (int links = 0; links < kMostLinksFollowed; ++links) {
        struct stat st {};
        if (::lstat(resolved.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return resolved;
        resolved = LinkTarget(resolved);
    }
    return path;
}

std::string TempName(const std::string& target, int attempt)
{
    // The name lies beside the target because rename works only within one file system. For
    // out.wav in process 4321 the first name is out.wav.4321.0.tmp; the attempt number steps over
    // names already taken.
    return target + "." + std::to_string(::getpid()) + "." + std::to_string(attempt) + ".tmp";
}

// 0 when a temporary file can be made beside path, else the error number.
int ProbeBeside(const std::string& path)
{
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        const std::string name = TempName(path, attempt);
        const int file = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file >= 0) {
            ::close(file);
            ::unlink(name.c_str());
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

} // namespace

std::optional<FileError> AtomicFile::Probe(const std::string& path)
{
    if (const int error = ProbeNumber(path))
        return FileError{error};
    return std::nullopt;
}

int AtomicFile::ProbeNumber(const std::string& path)
{
    if (path.empty())
        return ENOENT;
    const std::string target = ResolveLink(path);
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0)
        return ProbeBeside(target);
    if (::access(target.c_str(), W_OK) != 0)
        return errno;
    return S_ISREG(st.st_mode) ? ProbeBeside(target) : 0;
}

bool AtomicFile::WritesInPlace(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(ResolveLink(path).c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

AtomicFile::~AtomicFile()
{
    Discard();
}

std::optional<FileError> AtomicFile::Open(const std::string& path)
{
    return Outcome(OpenTarget(path));
}

std::optional<FileError> AtomicFile::Write(const void* bytes, std::size_t size)
{
    return Outcome(WriteAll(bytes, size));
}

std::optional<FileError> AtomicFile::Commit()
{
    return Outcome(Finish());
}

std::optional<FileError> AtomicFile::Outcome(bool ok) const
{
    if (ok)
        return std::nullopt;
    return FileError{m_nError};
}

bool AtomicFile::OpenTarget(const std::string& path)
{
    Discard();
    m_bFailed = false;
    m_nError = 0;
    if (path.empty())
        return Fail(ENOENT);
    m_Target = ResolveLink(path);
    struct stat st {};
    if (::stat(m_Target.c_str(), &st) != 0)
        return OpenBeside(m_Target, std::nullopt);
    if (!S_ISREG(st.st_mode))
        return OpenInPlace(m_Target);
    // A file that may not be written is not replaced either.
    if (::access(m_Target.c_str(), W_OK) != 0)
        return Fail(errno);
    return OpenBeside(m_Target, st.st_mode & 07777);
}

void AtomicFile::RemovePendingTemporary()
{
    if (g_bTemporaryPending)
        ::unlink(g_PendingTemporary);
}

// Opening never waits: a named pipe that no program reads refuses at once (ENXIO) instead of
// blocking the open. The writes then block as usual while a reader takes the bytes.
bool AtomicFile::OpenInPlace(const std::string& path)
{
    m_nFile = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK);
    m_bInPlace = m_nFile >= 0;
    if (!m_bInPlace)
        return Fail(errno);
    const int flags = ::fcntl(m_nFile, F_GETFL);
    if (flags >= 0)
        ::fcntl(m_nFile, F_SETFL, flags & ~O_NONBLOCK);
    return true;
}

bool AtomicFile::OpenBeside(const std::string& path, std::optional<unsigned> keepMode)
{
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        const std::string name = TempName(path, attempt);
        m_nFile = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_nFile >= 0) {
            m_TempPath = name;
            NotePendingTemporary(name);
            // A replaced file keeps its permissions; a new one gets the usual ones.
            if (keepMode)
                ::fchmod(m_nFile, *keepMode);
            return true;
        }
        if (errno != EEXIST)
            return Fail(errno);
    }
    return Fail(EEXIST);
}

bool AtomicFile::WriteAll(const void* bytes, std::size_t size)
{
    if (m_nFile < 0 || m_bFailed)
        return false;
    const char* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t n = ::write(m_nFile, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_bFailed = true;
            return Fail(n < 0 ? errno : EIO);
        }
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool AtomicFile::Finish()
{
    if (m_nFile < 0)
        return m_nError != 0 ? false : Fail(EBADF);
    const bool ok = m_bInPlace ? FinishInPlace() : FinishBeside();
    Discard();
    return ok;
}

bool AtomicFile::FinishInPlace()
{
    const int file = m_nFile;
    m_nFile = -1;
    if (::close(file) != 0)
        return Fail(errno);
    return !m_bFailed;
}

bool AtomicFile::FinishBeside()
{
    const int file = m_nFile;
    m_nFile = -1;
    const bool flushed = !m_bFailed && (::fsync(file) == 0 || Fail(errno));
    const bool closed = ::close(file) == 0 || Fail(errno);
    if (!flushed || !closed)
        return false;
    if (::rename(m_TempPath.c_str(), m_Target.c_str()) != 0)
        return Fail(errno);
    ForgetPendingTemporary(m_TempPath);
    m_TempPath.clear();
    return true;
}

// Keeps the first failure's error number; always false.
bool AtomicFile::Fail(int error)
{
    if (m_nError == 0)
        m_nError = error;
    return false;
}

void AtomicFile::Discard()
{
    if (m_nFile >= 0) {
        ::close(m_nFile);
        m_nFile = -1;
    }
    if (!m_TempPath.empty()) {
        ForgetPendingTemporary(m_TempPath);
        ::unlink(m_TempPath.c_str());
        m_TempPath.clear();
    }
    m_bInPlace = false;
}
