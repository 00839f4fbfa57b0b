/*
 * Runs PulseAudio, or PipeWire with its session bus, session manager and PulseAudio server, as
 * child processes in one temporary directory, and finds a known sound in what was recorded from
 * the sink. The constructor writes the ALSA configuration and points this process's environment at
 * it; Start then writes the server's configuration, launches the processes in order of dependence
 * and polls until the sinks are listed. The children get a separate environment, built afresh for
 * each launch. Recording goes through parec into a file, whose samples the free functions at the
 * end compare with the sound within a tolerance.
 */
#include "SoundServer.h"

#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

// POSIX leaves it to the program to declare environ; Environment() walks it up to its null
// terminator.
extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Each stage of waiting gets a new allowance. For PipeWire the bus and the server's socket share
// one, the listing of the sinks has a second and the default sink a third, so a failing start can
// take about a minute.
constexpr auto kStartTimeout = 20s;
constexpr const char* kPlainSink = "plain";
constexpr const char* kCardSink = "card";

// Set for the servers and tools, replaced in this process's own environment.
const char* const kPrivateVariables[] = {
    "HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "PIPEWIRE_RUNTIME_DIR", "PULSE_RUNTIME_PATH",
    "DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER", "ALSA_CONFIG_PATH",
};

std::string MakeDirectory()
{
    // mkdtemp replaces the six X in place, so the pattern has to be a writable string, and it
    // makes the directory accessible to its owner alone.
    std::string pattern = (fs::temp_directory_path() / "sonopix-server-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a directory for the sound server");
    return pattern;
}

std::string ReadText(const std::string& path)
{
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool IsPrivate(const std::string& entry)
{
    // The equals sign is part of the comparison: "HOME=/root" is private, while a variable whose
    // name merely begins with HOME is kept.
    return std::any_of(std::begin(kPrivateVariables), std::end(kPrivateVariables), [&](const char* name) {
        return entry.compare(0, std::char_traits<char>::length(name) + 1, std::string(name) + "=") == 0;
    });
}

bool IsPipeWire(ServerRoute route)
{
    // PipeWirePulse counts as PipeWire here although PluginPath gives it the pulse plugin: just
    // the client's side of that route is PulseAudio's.
    return route != ServerRoute::PulseAudio;
}

// Where the two ALSA plugins live: the pulse plugin as Debian installs it, PipeWire's unpacked
// into the build folder (its package cannot be installed beside PulseAudio, nor can PipeWire's
// PulseAudio server, whose configuration is unpacked there too).
std::string PluginPath(ServerRoute route)
{
    if (route == ServerRoute::PipeWire || route == ServerRoute::PipeWireCardSink)
        return SONOPIX_PIPEWIRE_ALSA_DIR "/libasound_module_pcm_pipewire.so";
    return SONOPIX_ALSA_PLUGIN_DIR "/libasound_module_pcm_pulse.so";
}

} // namespace

const char* NameOf(ServerRoute route)
{
    switch (route) {
    case ServerRoute::PulseAudio: return "PulseAudio";
    case ServerRoute::PipeWire: return "PipeWire";
    case ServerRoute::PipeWireCardSink: return "PipeWireCardSink";
    case ServerRoute::PipeWirePulse: return "PipeWirePulse";
    }
    return "?";
}

SoundServer::SoundServer(ServerRoute route) : m_Route(route), m_Directory(MakeDirectory())
{
    for (const char* sub : {"/home", "/run", "/run/pulse", "/config/pipewire/pipewire.conf.d"})
        fs::create_directories(m_Directory + sub);
    // XDG_RUNTIME_DIR must be accessible to its owner alone; replace also drops the group and
    // other bits that the umask left.
    fs::permissions(m_Directory + "/run", fs::perms::owner_all, fs::perm_options::replace);
    m_BusAddress = "unix:path=" + m_Directory + "/bus";
    WriteAlsaConfig();
    // ALSA loads its plugins into the process that opens the device, so this process itself needs
    // the variables by which they find the server. They hold for the whole process: of two
    // SoundServer objects alive at once, the later one redirects both, and the first to be
    // destroyed unsets them.
    setenv("ALSA_CONFIG_PATH", (m_Directory + "/asound.conf").c_str(), 1);
    setenv("PIPEWIRE_RUNTIME_DIR", (m_Directory + "/run").c_str(), 1);
    setenv("PULSE_SERVER", PulseServer().c_str(), 1);
}

SoundServer::~SoundServer()
{
    // A stopped process acts on signals such as SIGTERM only after it is continued, so frozen
    // servers are woken first. Then clients go before what they are connected to: the recorder
    // first, the bus last.
    Thaw();
    m_pRecorder.reset();
    m_pPulseServer.reset();
    m_pSession.reset();
    m_pServer.reset();
    m_pBus.reset();
    for (const char* name : {"ALSA_CONFIG_PATH", "PIPEWIRE_RUNTIME_DIR", "PULSE_SERVER"})
        unsetenv(name);
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing out of the destructor. It comes
    // after the processes are gone, as they keep their sockets and logs in this directory.
    fs::remove_all(m_Directory, error);
}

void SoundServer::Start()
{
    for (const std::string& path : {PluginPath(m_Route), std::string(SONOPIX_PIPEWIRE_PULSE_CONFIG)}) {
        if (!fs::exists(path))
            throw std::runtime_error(path + " is missing (scripts/unpack-sound-servers unpacks it)");
    }
    if (IsPipeWire(m_Route))
        StartPipeWire();
    else
        StartPulseAudio();
}

void SoundServer::WriteAlsaConfig() const
{
    std::ofstream config(m_Directory + "/asound.conf");
    // The PipeWire plugin is told its sink by name, so SinkName() decides where it plays. The
    // pulse plugin gets a server address alone and plays into that server's default sink, which is
    // why both start methods set the default to the plain sink.
    if (m_Route == ServerRoute::PipeWire || m_Route == ServerRoute::PipeWireCardSink) {
        config << "pcm_type.pipewire { lib \"" << PluginPath(m_Route) << "\" }\n"
               << "pcm.!default { type pipewire playback_node \"" << SinkName() << "\" }\n";
    } else {
        config << "pcm_type.pulse { lib \"" << PluginPath(m_Route) << "\" }\n"
               << "pcm.!default { type pulse server \"" << PulseServer() << "\" }\n";
    }
}

void SoundServer::StartPulseAudio()
{
    // The stream is a temporary, closed at the end of the statement, so the script is complete on
    // disk before pulseaudio reads it.
    std::ofstream(m_Directory + "/default.pa")
        << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << m_Directory << "/run/pulse/native\n"
        << "load-module module-null-sink sink_name=" << kPlainSink << " rate=44100 channels=1 format=s16le norewinds=1\n"
        << "set-default-sink " << kPlainSink << "\n";
    // -n leaves out the installed start-up script. Without --daemonize=no the server would fork
    // away from the child held in m_pServer, and Running() and the signals would miss it; an idle
    // time of -1 keeps it from leaving when no client is connected.
    m_pServer = Launch("pulseaudio", {"-n", "-F", m_Directory + "/default.pa", "--exit-idle-time=-1",
                                      "--daemonize=no", "--log-target=stderr"});
    WaitUntilReady("PulseAudio");
}

// The graph runs at the sounds' rate, so that nothing is resampled on its way to the recording.
// The second sink stands where a sound card's sink stands on a desktop: an ALSA device under
// the server, with the headroom that session managers give card sinks, so that it reports a
// latency of its own.
void SoundServer::StartPipeWire()
{
    // PipeWire merges this fragment into its main configuration. Both sinks exist on all PipeWire
    // routes, whichever one is played into. The headroom of 1024 frames is about 23 ms at 44100
    // Hz.
    std::ofstream(m_Directory + "/config/pipewire/pipewire.conf.d/sinks.conf")
        << "context.properties = { default.clock.rate = 44100 default.clock.allowed-rates = [ 44100 ] }\n"
           "context.objects = [\n"
           "  { factory = adapter args = { factory.name = support.null-audio-sink node.name = \""
        << kPlainSink
        << "\" media.class = \"Audio/Sink\" audio.position = [ MONO ] audio.rate = 44100 object.linger = true } }\n"
           "  { factory = adapter args = { factory.name = api.alsa.pcm.sink node.name = \""
        << kCardSink
        << "\" media.class = \"Audio/Sink\" api.alsa.path = \"null\" api.alsa.headroom = 1024 audio.channels = 1 audio.format = \"S16LE\""
           " audio.position = [ MONO ] audio.rate = 44100 object.linger = true } }\n"
           "]\n";
    m_pBus = Launch("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--address=" + m_BusAddress});
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    // The socket's appearance is the sign that the daemon accepts connections. Checking Running()
    // too ends the wait soon after a crash instead of at the deadline.
    while (!fs::exists(m_Directory + "/bus")) {
        if (std::chrono::steady_clock::now() > deadline || !m_pBus->Running())
            throw std::runtime_error("the session bus did not start: " + Logs());
        std::this_thread::sleep_for(10ms);
    }
    m_pServer = Launch("pipewire", {});
    while (!fs::exists(m_Directory + "/run/pipewire-0")) {
        if (std::chrono::steady_clock::now() > deadline || !m_pServer->Running())
            throw std::runtime_error("PipeWire did not start: " + Logs());
        std::this_thread::sleep_for(10ms);
    }
    // The session manager and the PulseAudio server are clients of the first pipewire process, so
    // its socket has to exist before they start.
    m_pSession = Launch("wireplumber", {});
    // The same program acts as the PulseAudio server when given this configuration. The plain
    // PipeWire routes need it as well, because pactl and parec speak PulseAudio's protocol.
    m_pPulseServer = Launch("pipewire", {"-c", SONOPIX_PIPEWIRE_PULSE_CONFIG});
    WaitUntilReady("PipeWire");
    // The session manager links streams to sinks; it is at work once it has taken the default.
    Launch("pactl", {"set-default-sink", kPlainSink})->Wait();
    const auto linking = std::chrono::steady_clock::now() + kStartTimeout;
    for (;;) {
        std::unique_ptr<ChildProcess> pactl = Launch("pactl", {"info"});
        pactl->Wait();
        if (pactl->Stdout().find(std::string("Default Sink: ") + kPlainSink) != std::string::npos)
            return;
        if (std::chrono::steady_clock::now() > linking || !m_pSession->Running())
            throw std::runtime_error("WirePlumber did not start: " + Logs());
        std::this_thread::sleep_for(50ms);
    }
}

std::unique_ptr<ChildProcess> SoundServer::Launch(const std::string& program, const std::vector<std::string>& arguments)
{
    // The counter keeps launches of one program apart: a PipeWire start gives 0-dbus-daemon,
    // 1-pipewire, 2-wireplumber, 3-pipewire, 4-pactl and so on.
    const std::string directory = m_Directory + "/" + std::to_string(m_nLaunched++) + "-" + program;
    fs::create_directories(directory);
    return std::make_unique<ChildProcess>(program, arguments, directory, Environment());
}

// Ready once the server lists its sinks through its PulseAudio interface.
void SoundServer::WaitUntilReady(const std::string& what)
{
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    for (;;) {
        std::unique_ptr<ChildProcess> pactl = Launch("pactl", {"list", "short", "sinks"});
        pactl->Wait();
        const std::string sinks = pactl->Stdout();
        // A pactl that could not connect lists no sinks and is simply run again. PipeWire must
        // show both sinks, as its configuration defines both.
        if (sinks.find(kPlainSink) != std::string::npos &&
            (!IsPipeWire(m_Route) || sinks.find(kCardSink) != std::string::npos))
            return;
        if (std::chrono::steady_clock::now() > deadline || !m_pServer->Running())
            throw std::runtime_error(what + " did not start: " + Logs());
        std::this_thread::sleep_for(50ms);
    }
}

std::string SoundServer::Logs() const
{
    std::string logs;
    for (const auto& entry : fs::directory_iterator(m_Directory)) {
        // The polling loops leave many pactl directories full of refused connections, which would
        // bury the servers' messages. Directories are visited in no particular order; the number
        // in front tells the order of launch.
        if (fs::exists(entry.path() / "stderr.txt") && entry.path().filename().string().find("pactl") == std::string::npos)
            logs += "\n[" + entry.path().filename().string() + "] " + ReadText(entry.path() / "stderr.txt");
    }
    return logs;
}

std::vector<std::string> SoundServer::Environment() const
{
    // Inherited values are dropped before the private ones are added, since a name present twice
    // would leave it open which value a child sees. ALSA_CONFIG_PATH is not added back: the card
    // sink's "null" device must come from the system's ALSA configuration, as asound.conf defines
    // just the default device.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        if (!IsPrivate(*entry))
            environment.emplace_back(*entry);
    }
    environment.push_back("HOME=" + m_Directory + "/home");
    environment.push_back("XDG_RUNTIME_DIR=" + m_Directory + "/run");
    environment.push_back("XDG_CONFIG_HOME=" + m_Directory + "/config");
    environment.push_back("PIPEWIRE_RUNTIME_DIR=" + m_Directory + "/run");
    environment.push_back("PULSE_RUNTIME_PATH=" + m_Directory + "/run/pulse");
    environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + m_BusAddress);
    environment.push_back("PULSE_SERVER=" + PulseServer());
    return environment;
}

std::string SoundServer::PulseServer() const
{
    // This has to stay the socket path written into default.pa, inside the directory that the
    // children get as PULSE_RUNTIME_PATH.
    return "unix:" + m_Directory + "/run/pulse/native";
}

std::string SoundServer::SinkName() const
{
    return m_Route == ServerRoute::PipeWireCardSink ? kCardSink : kPlainSink;
}

std::vector<ChildProcess*> SoundServer::RouteProcesses() const
{
    std::vector<ChildProcess*> processes;
    // Processes that were not launched are skipped: PulseAudio has just m_pServer, and before
    // Start the list is empty, so Kill, Freeze and Thaw do nothing. The bus and the recorder are
    // left out and keep running through a freeze.
    for (ChildProcess* process : {m_pServer.get(), m_pPulseServer.get(), m_pSession.get()}) {
        if (process)
            processes.push_back(process);
    }
    return processes;
}

void SoundServer::Kill()
{
    for (ChildProcess* process : RouteProcesses()) {
        process->Signal(SIGKILL);
        process->Wait();
    }
}

void SoundServer::Freeze()
{
    // A stopped server keeps its sockets open, so its clients meet silence rather than the broken
    // connection that Kill causes.
    for (ChildProcess* process : RouteProcesses())
        process->Signal(SIGSTOP);
}

void SoundServer::Thaw()
{
    for (ChildProcess* process : RouteProcesses())
        process->Signal(SIGCONT);
}

// A recorder that a busy server has not linked up after a while is started afresh.
bool SoundServer::StartRecording()
{
    constexpr int kAttempts = 5;
    constexpr auto kAttemptTimeout = 4s;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Each attempt records into a new directory, so RecordedFrames() starts again from 0. Five
        // attempts of 4 seconds give up after about 20 seconds.
        m_pRecorder = Launch("parec", {"-d", SinkName() + ".monitor", "--raw", "--format=s16le", "--rate=44100",
                                       "--channels=1", "--latency-msec=20"});
        const auto deadline = std::chrono::steady_clock::now() + kAttemptTimeout;
        while (RecordedFrames() == 0 && std::chrono::steady_clock::now() < deadline && m_pRecorder->Running())
            std::this_thread::sleep_for(5ms);
        if (RecordedFrames() > 0)
            return true;
    }
    return false;
}

long SoundServer::RecordedFrames() const
{
    // Needs a recorder, so it may be called after StartRecording and before StopRecording. A file
    // that is not there yet counts as 0 frames, and half a sample is left out: 7 bytes are 3
    // frames.
    std::error_code error;
    const auto bytes = fs::file_size(m_pRecorder->StdoutPath(), error);
    return error ? 0 : static_cast<long>(bytes / sizeof(short));
}

std::vector<short> SoundServer::StopRecording()
{
    // The pause lets sound still on its way through the server reach the file. The file is read
    // after Wait, when parec can no longer add to it.
    std::this_thread::sleep_for(300ms);
    m_pRecorder->Signal(SIGTERM);
    m_pRecorder->Wait();
    std::ifstream file(m_pRecorder->StdoutPath(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<short> samples(bytes.size() / sizeof(short));
    std::copy_n(bytes.data(), samples.size() * sizeof(short), reinterpret_cast<char*>(samples.data()));
    m_pRecorder.reset();
    return samples;
}

int SoundServer::StreamCount() const
{
    // Launch advances m_nLaunched and so cannot be called from a const method; the child is made
    // directly.
    ChildProcess pactl("pactl", {"list", "short", "sink-inputs"}, m_Directory, Environment());
    if (pactl.Wait() != 0)
        return -1;
    const std::string lines = pactl.Stdout();
    return static_cast<int>(std::count(lines.begin(), lines.end(), '\n'));
}

namespace {

// Where the sound's first loud samples recur in the recording: the sound's start then lies as
// far before as those samples lie in the sound.
constexpr long kKeyLength = 64;

long KeyStart(const std::vector<short>& sound)
{
    // A quiet beginning would match any silence in the recording, so the key starts at the first
    // sample beyond 2000 either way. It must have 64 samples from there on; a sound that is
    // shorter, or loud just in its last 63 samples, has no key.
    for (std::size_t i = 0; i + kKeyLength <= sound.size(); ++i) {
        if (std::abs(sound[i]) > 2000)
            return static_cast<long>(i);
    }
    return -1;
}

bool Matches(short a, short b, int tolerance)
{
    return std::abs(int(a) - int(b)) <= tolerance;
}

} // namespace

long MatchingPrefix(const std::vector<short>& recording, long offset, const std::vector<short>& sound, int tolerance)
{
    // The bounds are tested before the samples are read, so a negative offset, or one past the
    // end, gives 0. At offset 98 of a 100-sample recording the count is at most 2.
    long count = 0;
    while (count < static_cast<long>(sound.size()) && offset + count < static_cast<long>(recording.size()) &&
           offset + count >= 0 && Matches(recording[offset + count], sound[count], tolerance))
        ++count;
    return count;
}

long FindSoundStart(const std::vector<short>& recording, const std::vector<short>& sound, int tolerance)
{
    const long key = KeyStart(sound);
    if (key < 0)
        return -1;
    // With the key at sample 120 of the sound and found at 5120 in the recording, the sound starts
    // at 5000. The earliest match wins.
    const std::vector<short> keySamples(sound.begin() + key, sound.begin() + key + kKeyLength);
    for (long at = 0; at + kKeyLength <= static_cast<long>(recording.size()); ++at) {
        if (MatchingPrefix(recording, at, keySamples, tolerance) == kKeyLength)
            return at - key;
    }
    return -1;
}

long FindWholeSound(const std::vector<short>& recording, const std::vector<short>& sound, int tolerance)
{
    const long start = FindSoundStart(recording, sound, tolerance);
    // A negative start also covers a recording that began after the sound did: its key is there,
    // but its first samples are not.
    if (start < 0 || MatchingPrefix(recording, start, sound, tolerance) != static_cast<long>(sound.size()))
        return -1;
    return start;
}
