#pragma once

#include <cstddef>
#include <optional>
#include <string>

// A file being saved, written so that a failure never destroys what the target held: the bytes
// go to a temporary file beside the target, which replaces the target only after every byte is
// written and flushed. A target that exists and is no regular file (a device such as /dev/null)
// is written in place, since it cannot be replaced. Without Commit the temporary is removed.
class TWaveFileOutput {
public:
    TWaveFileOutput() = default;
    ~TWaveFileOutput();
    TWaveFileOutput(const TWaveFileOutput&) = delete;
    TWaveFileOutput& operator=(const TWaveFileOutput&) = delete;

    // False when the file cannot be created.
    bool Open(const std::string& path);
    // False once any write has failed; later writes are not attempted.
    bool Write(const void* bytes, std::size_t size);
    // Flushes, closes and puts the file in place; false on any failure, which leaves the
    // target as it was.
    bool Commit();

private:
    bool OpenInPlace(const std::string& path);
    bool OpenBeside(const std::string& path, std::optional<unsigned> keepMode);
    bool FinishInPlace();
    bool FinishBeside();
    void Discard();

    int m_nFile = -1;
    bool m_bFailed = false;
    bool m_bInPlace = false;
    std::string m_Target;
    std::string m_TempPath; // empty when writing in place
};
