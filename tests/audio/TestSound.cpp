/*
 * Builds a repeatable test signal and turns sounds and WAV files into raw bytes or 16-bit samples,
 * so that what was played or written can be compared exactly.
 */
#include "TestSound.h"

#include "media/WaveSignal.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

void FillTestSound(WaveSignal& sound, int count, short channels)
{
    std::vector<float> values(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        values[static_cast<std::size_t>(i)] = static_cast<float>((i * 37) % 2001 - 1000);
    if (!sound.SetLength(count))
        throw std::runtime_error("cannot size the test sound");
    sound.FillFromFloats(values.data(), kTestRate, channels);
}

std::vector<std::uint8_t> BytesOf(const WaveSignal& sound)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(sound.SampleCount()) * sizeof(short));
    std::memcpy(bytes.data(), sound.Samples(), bytes.size());
    return bytes;
}

bool IsPrefixOf(const std::vector<std::uint8_t>& part, const std::vector<std::uint8_t>& whole)
{
    // The size test comes first because std::equal would otherwise read past the end of whole; an
    // empty part counts as a prefix.
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

std::vector<short> SamplesOfWaveFile(const std::string& path)
{
    constexpr std::size_t kWaveHeaderBytes = 44;
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (bytes.size() < kWaveHeaderBytes)
        return {};
    // The division drops an odd last byte: a file of 49 bytes yields 2 samples.
    std::vector<short> samples((bytes.size() - kWaveHeaderBytes) / sizeof(short));
    std::copy_n(bytes.data() + kWaveHeaderBytes, samples.size() * sizeof(short), reinterpret_cast<char*>(samples.data()));
    return samples;
}
