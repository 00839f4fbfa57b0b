/*
 * Chooses the backend for a new output, PulseAudio first with ALSA as fallback, and hands out play
 * numbers.
 */
#include "PlaybackStream.h"

#include "AlsaPlaybackStream.h"
#include "PulsePlaybackStream.h"

#include <atomic>
#include <cstdlib>
#include <string_view>

PlaybackStream::Opening PlaybackStream::Create(const Settings& settings)
{
    const char* forced = std::getenv("SONOPIX_AUDIO");
    // An unset variable counts as an empty one: neither forces a backend.
    const std::string_view choice = forced ? forced : "";
    if (choice == "alsa")
        return AlsaPlaybackStream::Open(settings);
    if (!choice.empty() && choice != "pulse")
        return {nullptr, "SONOPIX_AUDIO is \"" + std::string(choice) + "\"; it may be \"pulse\" or \"alsa\""};
    PulsePlaybackStream::ServerOpening server = PulsePlaybackStream::Open(settings);
    if (!server.Error)
        return {std::move(server.Stream), std::nullopt};
    // A server that is there but fails, or a caller that gave up, ends here without trying ALSA.
    if (!server.Error->NoServer || choice == "pulse")
        return {nullptr, std::move(server.Error->Message)};
    // No sound server runs: a bare console, or a machine with ALSA alone.
    return AlsaPlaybackStream::Open(settings);
}

std::uint64_t PlaybackStream::NextPlayNumber()
{
    // Incremented before it is returned, so the first number is 1.
    static std::atomic<std::uint64_t> s_Plays{0};
    return ++s_Plays;
}
