#pragma once

#include "audio/PlayableWaveSignal.h"
#include "media/WaveSignal.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int kTestRate = 44100;

// Fills sound with count samples at kTestRate, each different from its neighbours, so that a
// dropped, repeated or shifted sample shows in what the device received.
void FillTestSound(WaveSignal& sound, int count, short channels = 1);
std::vector<std::uint8_t> BytesOf(const WaveSignal& sound);
bool IsPrefixOf(const std::vector<std::uint8_t>& part, const std::vector<std::uint8_t>& whole);
// The samples of a WAV file the converter wrote (its 44-byte header skipped); empty when unreadable.
std::vector<short> SamplesOfWaveFile(const std::string& path);

// Stops a sound that a failing test leaves playing; declared after the sound's notification
// target, so that the device is gone before the target.
struct StopGuard {
    PlayableWaveSignal& Sound;
    ~StopGuard() { Sound.Stop(); }
};
