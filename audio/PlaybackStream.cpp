#include "PlaybackStream.h"

#include "AlsaPlaybackStream.h"
#include "PulsePlaybackStream.h"

#include <atomic>
#include <cstdlib>
#include <string_view>

std::unique_ptr<PlaybackStream> PlaybackStream::Create(const Settings& settings, std::string& error)
{
    const char* forced = std::getenv("SONOPIX_AUDIO");
    const std::string_view choice = forced ? forced : "";
    if (choice == "alsa")
        return AlsaPlaybackStream::Open(settings, error);
    if (!choice.empty() && choice != "pulse") {
        error = "SONOPIX_AUDIO is \"" + std::string(choice) + "\"; it may be \"pulse\" or \"alsa\"";
        return nullptr;
    }
    bool noServer = false;
    std::unique_ptr<PlaybackStream> stream = PulsePlaybackStream::Open(settings, error, noServer);
    if (stream || !noServer || choice == "pulse")
        return stream;
    // No sound server runs: a bare console, or a machine with ALSA alone.
    error.clear();
    return AlsaPlaybackStream::Open(settings, error);
}

std::uint64_t PlaybackStream::NextPlayNumber()
{
    static std::atomic<std::uint64_t> s_Plays{0};
    return ++s_Plays;
}
