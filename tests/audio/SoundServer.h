#pragma once

#include "ChildProcess.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// The sound servers that desktops run, each as it comes.
enum class ServerRoute {
    PulseAudio,       // PulseAudio with Debian's configuration: its null sink, 44.1 kHz stereo
    PulseAudio48k,    // the same with a 48 kHz stereo sink as the default, as most sound cards are
    PipeWire,         // PipeWire with its session manager and its PulseAudio server: a 48 kHz graph
};

const char* NameOf(ServerRoute route);

// A real sound server private to one test: its own folder, runtime directory, session bus and
// configuration, the stock one but for the hardware it would look for. While the object lives,
// the server is the one this process (and programs it starts) finds, ALSA's default device
// leads to it through ALSA's pulse plugin, and parec records the default sink's monitor at
// 44.1 kHz mono. Without Start the server is missing. Everything it starts is killed with it.
class SoundServer {
public:
    explicit SoundServer(ServerRoute route);
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // Starts the server and waits until its sink is there; throws std::runtime_error, saying
    // what did not start and why, when it cannot.
    void Start();
    // The server processes that the route plays through.
    void Kill();
    void Freeze();
    void Thaw();

    // Records the sink's monitor into a file until StopRecording; true once recording runs.
    bool StartRecording();
    // Frames recorded so far.
    long RecordedFrames() const;
    // What has been recorded from frame `first` on, after letting the recorder catch up.
    std::vector<short> RecordingFrom(long first) const;
    // Stops the recorder after letting it catch up, and returns every sample it recorded.
    std::vector<short> StopRecording();
    // How many streams play into the server now (-1 when it cannot be asked).
    int StreamCount() const;

    const std::string& Directory() const { return m_Directory; }

private:
    void WriteAlsaConfig() const;
    void StartPulseAudio();
    void StartPipeWire();
    std::unique_ptr<ChildProcess> Launch(const std::string& program, const std::vector<std::string>& arguments);
    void WaitUntilReady(const std::string& what);
    std::string Logs() const;
    std::vector<std::string> Environment() const;
    std::string PulseServer() const;
    std::vector<ChildProcess*> RouteProcesses() const;

    ServerRoute m_Route;
    std::string m_Directory;
    std::string m_BusAddress;
    std::unique_ptr<ChildProcess> m_pBus;
    std::unique_ptr<ChildProcess> m_pServer;      // pulseaudio or pipewire
    std::unique_ptr<ChildProcess> m_pSession;     // wireplumber
    std::unique_ptr<ChildProcess> m_pPulseServer; // pipewire-pulse
    std::unique_ptr<ChildProcess> m_pRecorder;
    int m_nLaunched = 0;
};

// A recording is compared with the sound it should hold in blocks of a few milliseconds: a
// server that resamples (to 48 kHz and back) changes every sample a little, a lost, repeated or
// shifted block changes the block's likeness to the sound entirely.

// Samples per block, and how alike (normalised correlation) a block and its recording must be.
constexpr long kMatchBlock = 220;
constexpr double kMatchLikeness = 0.9;
constexpr long kKeyLength = 882;

// Where in recording the sound begins, judged by its first loud stretch; -1 when it is not there.
long FindSoundStart(const std::vector<short>& recording, const std::vector<short>& sound);
// Where in recording the whole sound lies, its last millisecond included; -1 when it does not.
long FindWholeSound(const std::vector<short>& recording, const std::vector<short>& sound);
// How many leading samples of sound, in whole blocks, the recording holds from offset on.
long MatchingPrefix(const std::vector<short>& recording, long offset, const std::vector<short>& sound);
