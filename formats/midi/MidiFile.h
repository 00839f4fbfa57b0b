#pragma once

#include "MidiTrack.h"

#include <cstdint>
#include <vector>

// A Standard MIDI File of type 1: tracks that play together, timed in ticks of a quarter note.
class MidiFile {
public:
    // ticksPerQuarter 1 ... 32767.
    explicit MidiFile(int ticksPerQuarter) : m_nTicksPerQuarter(ticksPerQuarter) {}

    MidiTrack& AddTrack() { return m_Tracks.emplace_back(); }
    int TrackCount() const { return static_cast<int>(m_Tracks.size()); }

    // The header chunk "MThd" followed by every track's chunk.
    std::vector<std::uint8_t> Bytes() const;

private:
    int m_nTicksPerQuarter;
    std::vector<MidiTrack> m_Tracks;
};
