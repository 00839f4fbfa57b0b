#pragma once

#include "FileError.h"

#include <cstddef>
#include <optional>
#include <string>

// The program's one way of saving a file, written so that a failure never destroys what the
// target held: the bytes go to a temporary file beside the target, which replaces the target
// only after every byte is written and flushed. A link is followed to the file it names; a
// replaced file keeps its permissions, a new one gets the usual ones (0666 less the umask); an
// existing file that may not be written is not replaced. A target that exists and is no regular
// file (a device such as /dev/null, a named pipe) is written in place, since it cannot be
// replaced; opening it never waits (a pipe that nobody reads is refused with ENXIO). Without
// Commit the temporary is removed.
class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Removes the temporary file that the last atomic file opened, when it is still there; safe
    // in a signal handler, for a program that ends at once in the middle of a save.
    static void RemovePendingTemporary();

    // Nothing when Open would succeed on path, else the reason (ENOENT for a folder that does
    // not exist, say), found without touching the target.
    static std::optional<FileError> Probe(const std::string& path);

    // Whether Open would write the target in place (it exists and is no regular file), where
    // nothing can be read back or written again.
    static bool WritesInPlace(const std::string& path);

    // Each step gives the first failure so far, nothing while all went well. After a failure
    // later writes are not attempted, and Commit gives that same failure and leaves the target
    // as it was; so a caller may write on and ask only Commit.
    // Creates the file (or opens a target that cannot be replaced).
    std::optional<FileError> Open(const std::string& path);
    // The open file, for writers that write at places of their own (pwrite) and read back what
    // they wrote (pread: a file beside the target is open for both); -1 when none is open.
    int Descriptor() const { return m_nFile; }
    std::optional<FileError> Write(const void* bytes, std::size_t size);
    // Flushes, closes and puts the file in place.
    std::optional<FileError> Commit();

private:
    static int ProbeNumber(const std::string& path);
    std::optional<FileError> Outcome(bool ok) const;
    bool OpenTarget(const std::string& path);
    bool WriteAll(const void* bytes, std::size_t size);
    bool Finish();
    bool OpenInPlace(const std::string& path);
    bool OpenBeside(const std::string& path, std::optional<unsigned> keepMode);
    bool FinishInPlace();
    bool FinishBeside();
    void Discard();
    bool Fail(int error);

    int m_nFile = -1;
    int m_nError = 0;
    bool m_bFailed = false;
    bool m_bInPlace = false;
    std::string m_Target;
    std::string m_TempPath; // empty when writing in place
};
