/*
 * Saves samples through an AtomicFile: Open first, then the pieces that WriteWaveFile hands to the
 * callback, and Commit last, whose result decides between success and a message.
 */
#include "WaveFileSave.h"

#include "WaveFileLayout.h"
#include "WaveFileOutput.h"

#include <cerrno>
#include <cstring>

namespace {

// An error number of 0 is reported as EIO, because strerror(0) would describe a success.
std::string Reason(int error)
{
    return std::strerror(error != 0 ? error : EIO);
}

} // namespace

std::optional<std::string> SaveWaveFile(const std::string& fileName, const WaveFormat& format, const short* samples,
                                        int count)
{
    WaveFileOutput output;
    if (const std::optional<FileError> error = output.Open(fileName))
        return "Can not create " + fileName + ": " + Reason(error->Number);
    const auto write = [&output](const void* bytes, std::size_t size) { return !output.Write(bytes, size); };
    // A piece that fails stops the writing; Commit then gives its failure.
    WriteWaveFile(format, samples, count, write);
    if (const std::optional<FileError> error = output.Commit())
        return "Can not write " + fileName + ": " + Reason(error->Number);
    return std::nullopt;
}
