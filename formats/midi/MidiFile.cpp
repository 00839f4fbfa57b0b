/*
 * Assembles the whole MIDI file in memory: the header chunk with its three 16-bit fields, then
 * each track's own chunk in the order the tracks were added.
 */
#include "MidiFile.h"

namespace {

constexpr int kMultipleTracks = 1;

void AppendBigEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value, int size)
{
    // The highest byte goes first: 480 in two bytes gives 0x01 at shift 8 and 0xE0 at shift 0.
    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

} // namespace

std::vector<std::uint8_t> MidiFile::Bytes() const
{
    std::vector<std::uint8_t> bytes = {'M', 'T', 'h', 'd'};
    AppendBigEndian(bytes, 6, 4);
    AppendBigEndian(bytes, kMultipleTracks, 2);
    AppendBigEndian(bytes, static_cast<std::uint32_t>(m_Tracks.size()), 2);
    AppendBigEndian(bytes, static_cast<std::uint32_t>(m_nTicksPerQuarter), 2);
    for (const MidiTrack& track : m_Tracks) {
        const std::vector<std::uint8_t> chunk = track.Chunk();
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    }
    return bytes;
}
