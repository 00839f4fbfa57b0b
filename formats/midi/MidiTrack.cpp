/*
 * Turns MIDI events into the bytes of one track chunk. The event methods encode a message at once
 * and store it through Add with its absolute tick; meta events go through Meta first, which puts
 * type and length before the data. Events may be added in any tick order, since Chunk sorts a copy
 * and writes the gaps between them as delta times.
 */
#include "MidiTrack.h"

#include <algorithm>
#include <cassert>

namespace {

constexpr std::uint8_t kMetaEvent = 0xFF;
constexpr std::uint8_t kTrackName = 0x03;
constexpr std::uint8_t kMidiPort = 0x21;
constexpr std::uint8_t kEndOfTrack = 0x2F;
constexpr std::uint8_t kSetTempo = 0x51;
constexpr std::uint8_t kKeySignature = 0x59;
constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kControlChange = 0xB0;
constexpr std::uint8_t kProgramChange = 0xC0;
constexpr std::uint8_t kPitchBend = 0xE0;

std::uint8_t DataByte(int value)
{
    // A data byte must keep its top bit clear, because a set top bit marks a status byte; the mask
    // keeps to that where asserts are compiled out.
    assert(value >= 0 && value <= 127);
    return static_cast<std::uint8_t>(value & 0x7F);
}

std::uint8_t Status(std::uint8_t kind, int channel)
{
    assert(channel >= 0 && channel < 16);
    return static_cast<std::uint8_t>(kind | (channel & 0x0F));
}

// The file's variable-length quantity: seven bits a byte, most significant first.
void AppendVariableLength(std::vector<std::uint8_t>& bytes, std::uint64_t value)
{
    // 64 bits make at most ten groups of seven. 200 gives the groups 0x48 and 0x01, written as
    // 0x81 0x48.
    std::uint8_t groups[10];
    int count = 0;
    do {
        groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    // The top bit tells the reader that another byte follows, so the last byte goes without it.
    while (count > 1)
        bytes.push_back(static_cast<std::uint8_t>(groups[--count] | 0x80));
    bytes.push_back(groups[0]);
}

void AppendBigEndian32(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

} // namespace

void MidiTrack::Name(std::int64_t tick, std::string_view name)
{
    Meta(tick, kTrackName, std::vector<std::uint8_t>(name.begin(), name.end()));
}

void MidiTrack::Port(std::int64_t tick, int port)
{
    Meta(tick, kMidiPort, {DataByte(port)});
}

void MidiTrack::Tempo(std::int64_t tick, int microsecondsPerQuarter)
{
    // Three bytes, high first: 500000 becomes 07 A1 20. The value must fit 24 bits.
    const auto value = static_cast<std::uint32_t>(microsecondsPerQuarter);
    Meta(tick, kSetTempo,
         {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
}

void MidiTrack::KeySignature(std::int64_t tick, int sharps, bool minor)
{
    // Flats are stored as a two's complement byte: -3 becomes 0xFD.
    Meta(tick, kKeySignature, {static_cast<std::uint8_t>(static_cast<std::int8_t>(sharps)), minor ? std::uint8_t{1} : std::uint8_t{0}});
}

void MidiTrack::ProgramChange(std::int64_t tick, int channel, int program)
{
    Add(tick, {Status(kProgramChange, channel), DataByte(program)});
}

void MidiTrack::Controller(std::int64_t tick, int channel, int controller, int value)
{
    Add(tick, {Status(kControlChange, channel), DataByte(controller), DataByte(value)});
}

void MidiTrack::PitchBend(std::int64_t tick, int channel, int value)
{
    assert(value >= 0 && value <= 16383);
    // The low seven bits go first: 8192 becomes 0x00 0x40.
    Add(tick, {Status(kPitchBend, channel), DataByte(value & 0x7F), DataByte(value >> 7)});
}

void MidiTrack::NoteOn(std::int64_t tick, int channel, int key, int velocity)
{
    Add(tick, {Status(kNoteOn, channel), DataByte(key), DataByte(velocity)});
}

void MidiTrack::NoteOff(std::int64_t tick, int channel, int key)
{
    Add(tick, {Status(kNoteOff, channel), DataByte(key), 0});
}

void MidiTrack::Add(std::int64_t tick, std::vector<std::uint8_t> bytes)
{
    assert(tick >= 0);
    m_Events.push_back(Event{tick, std::move(bytes)});
}

void MidiTrack::Meta(std::int64_t tick, std::uint8_t type, std::vector<std::uint8_t> data)
{
    std::vector<std::uint8_t> bytes = {kMetaEvent, type};
    AppendVariableLength(bytes, data.size());
    bytes.insert(bytes.end(), data.begin(), data.end());
    Add(tick, std::move(bytes));
}

std::vector<std::uint8_t> MidiTrack::Chunk() const
{
    std::vector<Event> events = m_Events;
    // Stable, so that a note's end added before the next start of the same key at the same tick
    // stays before it.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.Tick < b.Tick; });
    std::vector<std::uint8_t> body;
    std::int64_t previous = 0;
    for (const Event& event : events) {
        // The sorted order keeps this difference from falling below 0, which the unsigned cast
        // would turn into a huge delta.
        AppendVariableLength(body, static_cast<std::uint64_t>(event.Tick - previous));
        body.insert(body.end(), event.Bytes.begin(), event.Bytes.end());
        previous = event.Tick;
    }
    // With the last event at 960, an end at 1920 gives a delta of 960 and an end at 480 gives 0.
    AppendVariableLength(body, static_cast<std::uint64_t>(std::max<std::int64_t>(m_nEnd - previous, 0)));
    body.insert(body.end(), {kMetaEvent, kEndOfTrack, 0});

    std::vector<std::uint8_t> chunk = {'M', 'T', 'r', 'k'};
    AppendBigEndian32(chunk, static_cast<std::uint32_t>(body.size()));
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
}
