#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// One track of a Standard MIDI File: events at absolute ticks, kept in the order they were
// added among events of the same tick.
class MidiTrack {
public:
    void Name(std::int64_t tick, std::string_view name);
    void Port(std::int64_t tick, int port);
    void Tempo(std::int64_t tick, int microsecondsPerQuarter);
    // sharps -7 ... 7, flats counting below 0.
    void KeySignature(std::int64_t tick, int sharps, bool minor);
    void ProgramChange(std::int64_t tick, int channel, int program);
    void Controller(std::int64_t tick, int channel, int controller, int value);
    // value 0 ... 16383, 8192 being no bend.
    void PitchBend(std::int64_t tick, int channel, int value);
    void NoteOn(std::int64_t tick, int channel, int key, int velocity);
    void NoteOff(std::int64_t tick, int channel, int key);
    // The track ends at this tick, or at its last event if that is later.
    void EndAt(std::int64_t tick) { m_nEnd = tick; }

    // The track chunk: "MTrk", its length and the events with their delta times.
    std::vector<std::uint8_t> Chunk() const;

private:
    struct Event {
        std::int64_t Tick = 0;
        std::vector<std::uint8_t> Bytes;
    };
    void Add(std::int64_t tick, std::vector<std::uint8_t> bytes);
    void Meta(std::int64_t tick, std::uint8_t type, std::vector<std::uint8_t> data);

    std::vector<Event> m_Events;
    std::int64_t m_nEnd = 0;
};
