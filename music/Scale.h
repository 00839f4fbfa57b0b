#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TColorTone;

// A key signature as a score writes it: sharps (above 0) or flats (below), and whether the key
// is read as minor.
struct KeySignature {
    int Sharps = 0;
    bool Minor = false;

    bool operator==(const KeySignature&) const = default;
};

// A scale in a key, such as "D minor pentatonic": the notes whose distance above the key's
// note, within the octave, is one of the scale's steps.
class Scale {
public:
    // A key (C, C#, ... B, or a flat such as Bb) and a kind, in any letter case.
    static std::optional<Scale> FromName(std::string_view name);
    // The kinds that FromName knows, in the order a list shows them.
    static std::span<const std::string_view> KindNames();
    // Why a name is no scale, with the keys and kinds that are.
    static std::string UnknownNameMessage(std::string_view name);

    Scale(int keyIndex, std::string_view kindName);

    // "D minor pentatonic"
    std::string Name() const;
    bool Contains(int note) const;
    // The signature the scale is written with; none for the chromatic and whole-tone scales.
    std::optional<KeySignature> Signature() const;

    // The first count notes of the scale from the lowest note up (the lowest itself when it is
    // in the scale). A note above highest falls by octaves until it is no longer above it, so
    // that the scale folds back and every tone stays within reach.
    std::vector<int> Notes(int lowestNote, std::optional<int> highestNote, int count) const;

private:
    int m_nKey = 0;             // 0 = C ... 11 = B
    std::string_view m_Kind;    // one of KindNames
    std::vector<int> m_Steps;   // semitones above the key, rising, within the octave
    int m_nMajorKeyAbove = 0;   // see ScaleKind in Scale.cpp
    bool m_bMinor = false;
};

// Why a highest note lies too close above the lowest: notes folding back below it would fall below
// the lowest, so it must lie 11 semitones above it or more. The two notes are named as the caller
// names them ("--highest", "--lowest"): "--highest G3 lies less than 11 semitones above --lowest
// C3, so notes folding back below it would fall below --lowest; give --highest B3 or higher".
std::optional<std::string> FoldingRefusal(int lowestNote, int highestNote, std::string_view lowestName,
                                          std::string_view highestName);

// Gives record i the scale's i-th note, in note mode; colours and enabled flags stay.
void AssignScale(const Scale& scale, int lowestNote, std::optional<int> highestNote, TColorTone* first, int count);
