/*
 * Saves a group of files so that they appear together or, after a failed step, the folder's
 * earlier files are put back. Open makes a hidden staging folder inside the target folder, Create
 * opens new files there for the caller to write, and Commit flushes them and renames them into
 * place. Files that are replaced or retired move into the staging folder, and each rename is
 * logged in m_Done so that it can be reversed. The destructor deletes the staging folder with
 * whatever it still holds, so any undoing has to happen before that.
 */
#include "AtomicFileSet.h"

#include "ParallelWork.h"
#include "WorkerThreads.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The name an earlier file of the set's names takes in the hidden folder while the new one
// stands in its place; no new name ends so.
constexpr const char* kEarlierSuffix = ".earlier";

// Flushes a folder, so that the names in it last and not just the files' bytes. Returns 0 or the
// error number, taken before close can change errno.
int SyncPath(const std::string& path)
{
    const int file = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (file < 0)
        return errno;
    const int error = ::fsync(file) == 0 ? 0 : errno;
    ::close(file);
    return error;
}

// Uses lstat, so a link whose target is missing still counts as an existing name.
bool Exists(const std::string& path, struct stat& st)
{
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

AtomicFileSet::~AtomicFileSet()
{
    for (int file : m_Files) {
        if (file >= 0)
            ::close(file);
    }
    if (!m_Staging.empty()) {
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_Staging, ignored);
    }
}

std::optional<std::string> AtomicFileSet::Open(const std::string& folder, const std::string& label)
{
    return Outcome(MakeStaging(folder, label));
}

// The set keeps ownership of the descriptor, so the caller writes to it but must not close it.
// O_EXCL makes a second Create with the same name fail.
AtomicFileSet::NewFile AtomicFileSet::Create(const std::string& name)
{
    const std::string path = Staged(name);
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file < 0) {
        Fail(InFolder(name), errno);
        return {-1, m_Error};
    }
    m_Names.push_back(name);
    m_Files.push_back(file);
    return {file, std::nullopt};
}

std::optional<std::string> AtomicFileSet::Commit(const std::vector<std::string>& retired)
{
    return Outcome(CommitAll(retired));
}

// The first failure is the one told, whichever step comes after it.
std::optional<std::string> AtomicFileSet::Outcome(bool ok) const
{
    if (ok)
        return std::nullopt;
    return m_Error;
}

bool AtomicFileSet::MakeStaging(const std::string& folder, const std::string& label)
{
    m_Folder = folder;
    // Staging inside the target folder keeps both on one file system, as rename requires. mkdtemp
    // replaces the six X in place.
    std::string pattern = InFolder("." + label + "-XXXXXX");
    if (!::mkdtemp(pattern.data()))
        return Fail(folder, errno);
    m_Staging = pattern;
    return true;
}

bool AtomicFileSet::CommitAll(const std::vector<std::string>& retired)
{
    // Comes first because it needs the open descriptors, which FlushAll closes.
    KeepPermissions();
    if (!FlushAll())
        return false;
    if (const int error = SyncPath(m_Staging))
        return Fail(m_Folder, error);
    if (!MoveAll(retired))
        return false;
    if (const int error = SyncPath(m_Folder)) {
        UndoMoves();
        return Fail(m_Folder, error);
    }
    m_Done.clear();
    return true;
}

// A file that replaces another keeps the other's permissions, as a saved file does.
void AtomicFileSet::KeepPermissions()
{
    for (std::size_t n = 0; n < m_Names.size(); ++n) {
        struct stat st {};
        if (::stat(InFolder(m_Names[n]).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::fchmod(m_Files[n], st.st_mode & 07777);
    }
}

// The files are flushed side by side: each waits mostly for its own writes to reach the disk.
bool AtomicFileSet::FlushAll()
{
    const int count = static_cast<int>(m_Files.size());
    std::vector<int> errors(m_Files.size(), 0);
    // Ten files in four parts give part 1 the files 1, 5 and 9, so no two parts write the same
    // error entry. With no files the result is one idle part.
    const int parts = std::clamp(std::min(count, WorkerThreads()), 1, std::max(count, 1));
    RunInParallel(parts, [&](int part) {
        for (int n = part; n < count; n += parts) {
            if (::fsync(m_Files[n]) != 0)
                errors[n] = errno;
        }
    });
    for (int n = 0; n < count; ++n) {
        const int closed = ::close(m_Files[n]) == 0 ? 0 : errno;
        m_Files[n] = -1;
        if (errors[n] == 0)
            errors[n] = closed;
    }
    for (int n = 0; n < count; ++n) {
        if (errors[n] != 0)
            return Fail(InFolder(m_Names[n]), errors[n]);
    }
    return true;
}

bool AtomicFileSet::MoveAll(const std::vector<std::string>& retired)
{
    for (const std::string& name : m_Names) {
        struct stat st {};
        if (Exists(InFolder(name), st)) {
            if (S_ISDIR(st.st_mode)) {
                UndoMoves();
                return Fail(InFolder(name), EISDIR);
            }
            if (!MoveOne(InFolder(name), Staged(name + kEarlierSuffix)))
                return false;
        }
        if (!MoveOne(Staged(name), InFolder(name)))
            return false;
    }
    // Retired files go into the staging folder and are deleted with it. A name that was also newly
    // written is left alone, and a missing one is skipped.
    for (const std::string& name : retired) {
        struct stat st {};
        if (std::find(m_Names.begin(), m_Names.end(), name) == m_Names.end() && Exists(InFolder(name), st) &&
            !MoveOne(InFolder(name), Staged(name)))
            return false;
    }
    return true;
}

bool AtomicFileSet::MoveOne(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0) {
        // Saved first, since the renames in UndoMoves can overwrite errno.
        const int error = errno;
        UndoMoves();
        return Fail(from, error);
    }
    m_Done.push_back(Move{from, to});
    return true;
}

// Runs backwards so that a new file leaves its name before the earlier one returns to it.
// Forwards, the earlier file would overwrite the new one and then be moved into staging itself.
void AtomicFileSet::UndoMoves()
{
    for (auto move = m_Done.rbegin(); move != m_Done.rend(); ++move)
        ::rename(move->To.c_str(), move->From.c_str());
    m_Done.clear();
}

bool AtomicFileSet::Fail(const std::string& path, int error)
{
    if (m_Error.empty())
        m_Error = "cannot write " + path + ": " + std::strerror(error);
    return false;
}

std::string AtomicFileSet::InFolder(const std::string& name) const
{
    return (std::filesystem::path(m_Folder) / name).string();
}

std::string AtomicFileSet::Staged(const std::string& name) const
{
    return (std::filesystem::path(m_Staging) / name).string();
}
