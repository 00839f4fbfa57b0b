#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A private ALSA configuration, in force for the rest of the process (and the programs it
// starts) while the object lives: its default device is ALSA's file plugin over the null device,
// so the real ALSA path runs without a sound card and what it "plays" lands in OutputPath().
// Each object has a directory of its own, so ALSA sees a new configuration file and reads it
// anew. Unless a test runs a sound server, the output finds none and plays through ALSA.
class TestSoundDevice {
public:
    enum class Output {
        File,    // a regular file: the device plays as fast as it is fed
        Fifo,    // a named pipe: the device plays as fast as a FifoReader reads
        Missing, // the default device names a device that does not exist
    };

    explicit TestSoundDevice(Output output);
    ~TestSoundDevice();
    TestSoundDevice(const TestSoundDevice&) = delete;
    TestSoundDevice& operator=(const TestSoundDevice&) = delete;

    // A directory of the test's own, removed with the object.
    const std::string& Directory() const { return m_Directory; }
    const std::string& OutputPath() const { return m_OutputPath; }
    // The bytes the device has written into the regular file so far.
    std::vector<std::uint8_t> Received() const;
    // How many file descriptors of this process have the output open: 1 while a device plays into it.
    int OpenCount() const;

private:
    void WriteConfig(Output output) const;

    std::string m_Directory;
    std::string m_ConfigPath;
    std::string m_OutputPath;
    bool m_bHidServers = false;
};

// The number of threads this process runs now.
int ThreadCount();
// Whether the process is back to count threads within a few seconds: a thread just joined
// may stay listed for a moment, one left running stays for good.
bool ThreadCountReturnsTo(int count);
