#include "SoundServer.h"

#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

// POSIX leaves it to the program to declare environ; Environment() walks it up to its null
// terminator.
extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr auto kStartTimeout = 20s;
constexpr const char* kPlainSink = "plain";
constexpr const char* kCardSink = "card";
constexpr const char* kStockSink = "auto_null"; // PulseAudio's own when it finds no card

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
    return route == ServerRoute::PipeWire;
}

// Debian's default.pa without what looks for hardware and login sessions, which a test machine
// has none of: sound cards, JACK, Bluetooth, the session trackers. The rest stays as it comes,
// the null sink that stands in for missing cards and the suspending of idle sinks included.
std::string StockPulseAudioConfig()
{
    static const char* const kHardware[] = {"module-udev-detect", "module-jackdbus-detect", "module-bluetooth",
                                            "module-console-kit", "module-systemd-login"};
    std::istringstream stock(ReadText("/etc/pulse/default.pa"));
    std::string config;
    int skipping = 0;
    for (std::string line; std::getline(stock, line);) {
        const bool opens = line.rfind(".if", 0) == 0;
        if (skipping > 0) {
            skipping += opens ? 1 : line.rfind(".endif", 0) == 0 ? -1 : 0;
            continue;
        }
        if (opens && std::any_of(std::begin(kHardware), std::end(kHardware),
                                 [&](const char* module) { return line.find(module) != std::string::npos; })) {
            skipping = 1;
            continue;
        }
        config += line + "\n";
    }
    return config;
}

} // namespace

const char* NameOf(ServerRoute route)
{
    switch (route) {
    case ServerRoute::PulseAudio: return "PulseAudio";
    case ServerRoute::PulseAudio48k: return "PulseAudio48k";
    case ServerRoute::PipeWire: return "PipeWire";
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
    if (IsPipeWire(m_Route) && !fs::exists(SONOPIX_PIPEWIRE_PULSE_CONFIG))
        throw std::runtime_error(SONOPIX_PIPEWIRE_PULSE_CONFIG " is missing (scripts/unpack-sound-servers unpacks it)");
    if (IsPipeWire(m_Route))
        StartPipeWire();
    else
        StartPulseAudio();
}

// For the output's ALSA side: the way ALSA programs reach a server.
void SoundServer::WriteAlsaConfig() const
{
    std::ofstream(m_Directory + "/asound.conf")
        << "pcm_type.pulse { lib \"" SONOPIX_ALSA_PLUGIN_DIR "/libasound_module_pcm_pulse.so\" }\n"
        << "pcm.!default { type pulse server \"" << PulseServer() << "\" }\n";
}

void SoundServer::StartPulseAudio()
{
    std::string config = StockPulseAudioConfig();
    if (m_Route == ServerRoute::PulseAudio48k)
        config += std::string("load-module module-null-sink sink_name=") + kCardSink +
                  " rate=48000 channels=2\nset-default-sink " + kCardSink + "\n";
    std::ofstream(m_Directory + "/default.pa") << config;
    m_pServer = Launch("pulseaudio", {"-n", "-F", m_Directory + "/default.pa", "--exit-idle-time=-1",
                                      "--daemonize=no", "--log-target=stderr"});
    WaitUntilReady("PulseAudio");
}

// A machine without sound cards has no sink at all, so the test adds PipeWire's null sink, as
// it comes; the graph keeps its stock rate of 48 kHz.
void SoundServer::StartPipeWire()
{
    std::ofstream(m_Directory + "/config/pipewire/pipewire.conf.d/sinks.conf")
        << "context.objects = [\n"
           "  { factory = adapter args = { factory.name = support.null-audio-sink node.name = \""
        << kPlainSink << "\" media.class = \"Audio/Sink\" object.linger = true } }\n"
           "]\n";
    m_pBus = Launch("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--address=" + m_BusAddress});
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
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
    m_pSession = Launch("wireplumber", {});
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
        const char* sink = m_Route == ServerRoute::PulseAudio ? kStockSink
                         : m_Route == ServerRoute::PulseAudio48k ? kCardSink : kPlainSink;
        if (sinks.find(sink) != std::string::npos)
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

// A recorder that a busy server has not linked up after a while is started afresh. On PipeWire it
// takes the monitor in fragments of 100 ms: with 20 ms ones PipeWire's server left gaps in the
// recording on a busy machine, while it reported no underflow of the stream played. PulseAudio's
// sink mixes as far ahead as its monitor's fragments reach, which longer ones would change.
bool SoundServer::StartRecording()
{
    constexpr int kAttempts = 5;
    constexpr auto kAttemptTimeout = 4s;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        m_pRecorder = Launch("parec", {"-d", "@DEFAULT_MONITOR@", "--raw", "--format=s16le", "--rate=44100",
                                       "--channels=1",
                                       IsPipeWire(m_Route) ? "--latency-msec=100" : "--latency-msec=20"});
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

std::vector<short> SoundServer::RecordingFrom(long first) const
{
    std::this_thread::sleep_for(300ms);
    std::ifstream file(m_pRecorder->StdoutPath(), std::ios::binary);
    file.seekg(first * static_cast<long>(sizeof(short)));
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<short> samples(bytes.size() / sizeof(short));
    std::copy_n(bytes.data(), samples.size() * sizeof(short), reinterpret_cast<char*>(samples.data()));
    return samples;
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

constexpr long kBlock = kMatchBlock;

double Likeness(const std::vector<short>& recording, long offset, const std::vector<short>& sound, long first, long count)
{
    double product = 0, recorded = 0, expected = 0;
    for (long i = first; i < first + count; ++i) {
        const long at = offset + i;
        const double r = at >= 0 && at < static_cast<long>(recording.size()) ? recording[at] : 0.0;
        product += r * sound[i];
        recorded += r * r;
        expected += double(sound[i]) * sound[i];
    }
    // A silent stretch of the sound is matched by a silent recording.
    if (expected < count * 100.0)
        return recorded < count * 400.0 ? 1.0 : 0.0;
    return recorded == 0 ? 0.0 : product / std::sqrt(recorded * expected);
}

// The first stretch of the sound loud enough to be found again.
long KeyStart(const std::vector<short>& sound)
{
    for (long at = 0; at + kKeyLength <= static_cast<long>(sound.size()); at += kBlock / 4) {
        double energy = 0;
        for (long i = at; i < at + kKeyLength; ++i)
            energy += double(sound[i]) * sound[i];
        if (energy > kKeyLength * 1000.0 * 1000.0)
            return at;
    }
    return -1;
}

} // namespace

long MatchingPrefix(const std::vector<short>& recording, long offset, const std::vector<short>& sound)
{
    const long size = static_cast<long>(sound.size());
    long count = 0;
    while (count < size) {
        // A short rest joins the block before it, which it would otherwise judge on its own.
        const long length = size - count < 2 * kBlock ? size - count : kBlock;
        if (Likeness(recording, offset, sound, count, length) < kMatchLikeness)
            break;
        count += length;
    }
    return count;
}

// The key runs on for a fifth of a second where the sound has it: a sound of steady tones
// recurs within shorter stretches.
long FindSoundStart(const std::vector<short>& recording, const std::vector<short>& sound)
{
    const long key = KeyStart(sound);
    if (key < 0)
        return -1;
    const long keyLength = std::min<long>(static_cast<long>(sound.size()) - key, 10 * kKeyLength);
    long best = -1;
    double bestLikeness = kMatchLikeness;
    // A short stretch first, which rules most places out at a fraction of the cost.
    constexpr long kProbe = 32;
    for (long at = -key; at + key + keyLength <= static_cast<long>(recording.size()); ++at) {
        if (Likeness(recording, at, sound, key, kProbe) < kMatchLikeness - 0.1)
            continue;
        const double likeness = Likeness(recording, at, sound, key, keyLength);
        if (likeness > bestLikeness) {
            bestLikeness = likeness;
            best = at;
        }
    }
    return best;
}

// The last millisecond is checked on its own as well: a block may hide its loss.
long FindWholeSound(const std::vector<short>& recording, const std::vector<short>& sound)
{
    const long start = FindSoundStart(recording, sound);
    const long size = static_cast<long>(sound.size());
    const long lastMs = std::min(size, 44L);
    if (start < 0 || MatchingPrefix(recording, start, sound) != size ||
        Likeness(recording, start, sound, size - lastMs, lastMs) < kMatchLikeness)
        return -1;
    return start;
}
