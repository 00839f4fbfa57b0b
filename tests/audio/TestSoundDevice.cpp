#include "TestSoundDevice.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string MakeDirectory()
{
    std::string pattern = (fs::temp_directory_path() / "sonopix-playback-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a directory for the test device");
    return pattern;
}

int CountEntries(const fs::path& directory, const std::string& linkTarget)
{
    int count = 0;
    std::error_code error;
    // An empty linkTarget counts all entries, otherwise just the links that point to it.
    // Descriptors and threads can vanish during the listing; the error_code overloads make that a
    // missing entry rather than an exception.
    for (const auto& entry : fs::directory_iterator(directory, error)) {
        if (linkTarget.empty())
            ++count;
        else if (fs::read_symlink(entry.path(), error) == linkTarget)
            ++count;
    }
    return count;
}

} // namespace

TestSoundDevice::TestSoundDevice(Output output)
    : m_Directory(MakeDirectory()), m_ConfigPath(m_Directory + "/asound.conf"), m_OutputPath(m_Directory + "/played.raw")
{
    if (output == Output::Fifo && mkfifo(m_OutputPath.c_str(), 0600) != 0)
        throw std::runtime_error("cannot make the pipe of the test device");
    WriteConfig(output);
    setenv("ALSA_CONFIG_PATH", m_ConfigPath.c_str(), 1);
    // No sound server that the machine may run is found (unless a test started one): the
    // output then falls back to ALSA, as on a machine without a server.
    if (!getenv("PULSE_SERVER")) {
        setenv("PULSE_SERVER", ("unix:" + m_Directory + "/no-server").c_str(), 1);
        m_bHidServers = true;
    }
}

TestSoundDevice::~TestSoundDevice()
{
    unsetenv("ALSA_CONFIG_PATH");
    if (m_bHidServers)
        unsetenv("PULSE_SERVER");
    std::error_code error;
    fs::remove_all(m_Directory, error);
}

// The configuration stands alone rather than including the system's, so that no sound card,
// sound server or user setting of the machine has a say in the tests.
void TestSoundDevice::WriteConfig(Output output) const
{
    std::ofstream config(m_ConfigPath);
    if (output == Output::Missing) {
        config << "pcm.!default {\n    type plug\n    slave.pcm \"nosuchdevice\"\n}\n";
        return;
    }
    config << "pcm.!default {\n"
              "    type file\n"
              "    slave.pcm { type null }\n"
              "    file \"" << m_OutputPath << "\"\n"
              "    format \"raw\"\n"
              "}\n";
}

std::vector<std::uint8_t> TestSoundDevice::Received() const
{
    std::ifstream file(m_OutputPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

int TestSoundDevice::OpenCount() const
{
    return CountEntries("/proc/self/fd", m_OutputPath);
}

int ThreadCount()
{
    return CountEntries("/proc/self/task", "");
}

bool ThreadCountReturnsTo(int count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ThreadCount() != count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
