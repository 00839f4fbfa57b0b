/*
 * Reserves a uniquely named file beside the target and renames it over the target on Commit. The
 * constructor creates and closes it, the caller fills it through TemporaryPath, and the destructor
 * removes it unless Commit succeeded.
 */
#include "PendingOutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// umask can be read only by setting it, so the old mask is put back at once. A mask of 022 gives
// 0644.
mode_t NewFileMode()
{
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

PendingOutputFile::PendingOutputFile(std::string finalPath) : m_FinalPath(std::move(finalPath))
{
    std::string pattern = m_FinalPath + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int descriptor = mkstemp(name.data());
    if (descriptor < 0) {
        m_Error = "cannot write " + m_FinalPath + ": " + std::strerror(errno);
        return;
    }
    close(descriptor);
    m_TemporaryPath = name.data();
}

PendingOutputFile::~PendingOutputFile()
{
    if (IsOpen() && !m_bCommitted)
        std::remove(m_TemporaryPath.c_str());
}

std::optional<std::string> PendingOutputFile::Commit()
{
    if (!IsOpen())
        return m_Error;
    // mkstemp made the file private to its owner, so the mode is widened before the rename puts it
    // in place.
    if (chmod(m_TemporaryPath.c_str(), NewFileMode()) != 0 ||
        std::rename(m_TemporaryPath.c_str(), m_FinalPath.c_str()) != 0)
        return "cannot write " + m_FinalPath + ": " + std::strerror(errno);
    m_bCommitted = true;
    return std::nullopt;
}
