/*
 * Pins the exact bytes that MidiTrack and MidiFile produce. The track tests add events, serialize
 * the chunk and compare what follows its 8-byte header, so each expected list also ends with the
 * end-of-track event FF 2F 00 and its delta. The last test checks the file header and total size.
 */
#include "formats/midi/MidiFile.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The events of a track chunk, after "MTrk" and the length.
Bytes EventsOf(const MidiTrack& track)
{
    const Bytes chunk = track.Chunk();
    return Bytes(chunk.begin() + 8, chunk.end());
}

TEST(MidiTrack, DeltaTimesAreVariableLengthQuantities)
{
    struct Case {
        std::int64_t Tick;
        Bytes Delta;
    };
    // The values sit on both sides of each length change. Seven bits go in each byte, high group
    // first, with the top bit set on all but the last: 0x80 splits into 1 and 0, giving 81 00.
    const Case cases[] = {
        {0, {0x00}},
        {0x40, {0x40}},
        {0x7F, {0x7F}},
        {0x80, {0x81, 0x00}},
        {0x2000, {0xC0, 0x00}},
        {0x3FFF, {0xFF, 0x7F}},
        {0x4000, {0x81, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Tick);
        MidiTrack track;
        track.NoteOn(c.Tick, 0, 60, 100);
        Bytes expected = c.Delta;
        expected.insert(expected.end(), {0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00});
        EXPECT_EQ(EventsOf(track), expected);
    }
}

TEST(MidiTrack, EventsAreSortedByTickKeepingTheOrderOfEqualTicksAndTheEndFollowsTheLast)
{
    MidiTrack track;
    // Added out of order on purpose; the two events at tick 100 must keep their insertion order.
    track.NoteOff(300, 2, 64);
    track.Controller(100, 2, 11, 90);
    track.NoteOn(100, 2, 64, 100);
    track.PitchBend(0, 2, 8192 + 100);
    track.EndAt(1000);
    // Deltas count from the previous event: 300 - 100 = 200 is 1 * 128 + 72, so 81 48, and 1000 -
    // 300 = 700 is 5 * 128 + 60, so 85 3C.
    const Bytes expected = {0x00, 0xE2, 0x64, 0x40,        // bend 8292: low 7 bits, high 7 bits
                            0x64, 0xB2, 11, 90,            // at 100
                            0x00, 0x92, 64, 100,           // also at 100, after the controller
                            0x81, 0x48, 0x82, 64, 0,       // at 300
                            0x85, 0x3C, 0xFF, 0x2F, 0x00}; // the end at 1000
    EXPECT_EQ(EventsOf(track), expected);

    // An end before the last event ends the track with that event.
    MidiTrack late;
    late.NoteOn(50, 0, 1, 1);
    late.EndAt(10);
    EXPECT_EQ(EventsOf(late), (Bytes{0x32, 0x90, 1, 1, 0x00, 0xFF, 0x2F, 0x00}));
}

TEST(MidiTrack, MetaEventsCarryTheirLength)
{
    MidiTrack track;
    track.Name(0, "#FF8000");
    track.Tempo(0, 500000);
    track.Port(0, 1);
    const Bytes expected = {0x00, 0xFF, 0x03, 7, '#', 'F', 'F', '8', '0', '0', '0',
                            0x00, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20,
                            0x00, 0xFF, 0x21, 1, 1,
                            0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(EventsOf(track), expected);
    const Bytes chunk = track.Chunk();
    // The length leaves out the 8 header bytes: 11 for the name, 7 for the tempo, 5 for the port
    // and 4 for the end make 27.
    EXPECT_EQ(Bytes(chunk.begin(), chunk.begin() + 8), (Bytes{'M', 'T', 'r', 'k', 0, 0, 0, 27}));
}

TEST(MidiFile, TheHeaderNamesTypeOneTheTracksAndTheDivision)
{
    MidiFile file(22050);
    file.AddTrack();
    file.AddTrack().NoteOn(0, 0, 60, 1);
    const Bytes bytes = file.Bytes();
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 14),
              (Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x56, 0x22}));
    // The empty track still holds its 4-byte end event; the other adds a 4-byte note.
    EXPECT_EQ(bytes.size(), 14u + (8 + 4) + (8 + 8));
}

} // namespace
