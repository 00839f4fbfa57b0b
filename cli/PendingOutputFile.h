#pragma once

#include <optional>
#include <string>

// A new file written under a temporary name beside its final path and renamed over it only
// when complete, so that a failed or interrupted write leaves neither a half-written file
// nor a damaged earlier one.
class PendingOutputFile {
public:
    explicit PendingOutputFile(std::string finalPath);
    // Removes the temporary file unless it was committed.
    ~PendingOutputFile();
    PendingOutputFile(const PendingOutputFile&) = delete;
    PendingOutputFile& operator=(const PendingOutputFile&) = delete;

    // Why the temporary file could not be made; empty when it was.
    const std::string& Error() const { return m_Error; }
    bool IsOpen() const { return m_Error.empty(); }
    const std::string& TemporaryPath() const { return m_TemporaryPath; }

    // Gives the file the permissions of a newly created one and moves it to the final path.
    std::optional<std::string> Commit();

private:
    std::string m_FinalPath;
    std::string m_TemporaryPath;
    std::string m_Error;
    bool m_bCommitted = false;
};
