#pragma once

// Notes count semitones above C of octave 0; a negative note lies below it.

constexpr int kSemitonesPerOctave = 12;

// The octaves the Color Properties dialog lists, and so the ones the command line takes.
constexpr int kLowestListedOctave = 0;
constexpr int kHighestListedOctave = 9;
constexpr int kListedOctaves = kHighestListedOctave - kLowestListedOctave + 1;

// Division and remainder rounded towards minus infinity, so that a negative note falls into the
// octave below: FloorDiv(-1, 12) is -1 and FloorMod(-1, 12) is 11 (B). divisor must be positive.
constexpr int FloorDiv(int value, int divisor)
{
    const int quotient = value / divisor;
    return value % divisor < 0 ? quotient - 1 : quotient;
}

constexpr int FloorMod(int value, int divisor)
{
    const int remainder = value % divisor;
    return remainder < 0 ? remainder + divisor : remainder;
}

// The octave and the name index (0 for C ... 11 for B) of a note.
constexpr int OctaveOf(int note)
{
    return FloorDiv(note, kSemitonesPerOctave);
}

constexpr int NameIndexOf(int note)
{
    return FloorMod(note, kSemitonesPerOctave);
}
