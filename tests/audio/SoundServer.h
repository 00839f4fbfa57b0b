#pragma once

#include "ChildProcess.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// The ways a desktop's ALSA programs reach a sound server, each tested on its own.
enum class ServerRoute {
    PulseAudio,         // PulseAudio through ALSA's pulse plugin
    PipeWire,           // PipeWire through its own ALSA plugin, into a sink of no latency
    PipeWireCardSink,   // the same into a sink over an ALSA device, which reports a latency
    PipeWirePulse,      // PipeWire's PulseAudio server through ALSA's pulse plugin
};

const char* NameOf(ServerRoute route);

// A real sound server private to one test: its own folder, runtime directory, session bus and
// configuration, with a mono 44.1 kHz null sink (and for PipeWireCardSink a sink on alsa-lib's
// null device). While the object lives, ALSA's default device in this process (and in programs it
// starts) is the route's, and parec records from the sink's monitor. Without Start the server is
// missing: the route leads nowhere. Everything it starts is killed with it.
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
    std::string SinkName() const;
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

// Where in recording the sound begins, judged by its first loud samples; -1 when they are not there.
long FindSoundStart(const std::vector<short>& recording, const std::vector<short>& sound, int tolerance);
// Where in recording the sound begins: the offset at which every sample of sound matches within
// tolerance, or -1 when the recording does not hold the whole sound.
long FindWholeSound(const std::vector<short>& recording, const std::vector<short>& sound, int tolerance);
// How many leading samples of sound the recording holds from offset on (within tolerance).
long MatchingPrefix(const std::vector<short>& recording, long offset, const std::vector<short>& sound, int tolerance);
