/*
 * Reads scale names, lists a scale's notes and gives them to colour tones. A name is split into
 * key and kind, and the kind is looked up in one fixed table, from which the Scale object takes
 * its steps and its key signature rule. Notes walks upwards from the lowest note and keeps those
 * that Contains accepts, folding them down by octaves under an optional upper limit; AssignScale
 * writes the result into the tones. FoldingRefusal tells beforehand whether that limit leaves
 * enough room.
 */
#include "Scale.h"

#include "core/NoteArithmetic.h"
#include "palette/TColorTone.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

// No major key to take a signature from: the chromatic and whole-tone scales.
constexpr int kNoSignature = -1;

// Steps are semitones above the key, within one octave.
struct ScaleKind {
    std::string_view Name;
    std::vector<int> Steps;
    // The key signature the scale is written with: that of the major key this many semitones
    // above the scale's key (the relative major of a minor, the parent major of a mode), read
    // as a minor key when Minor is set.
    int MajorKeyAbove = kNoSignature;
    bool Minor = false;
};

const std::vector<ScaleKind>& Kinds()
{
    // Built once and kept until the program ends, so pointers to entries and views of their names
    // stay valid. The chromatic scale must stay first: the constructor falls back on it.
    static const std::vector<ScaleKind> kinds = {
        {"chromatic", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"major", {0, 2, 4, 5, 7, 9, 11}, 0},
        {"natural minor", {0, 2, 3, 5, 7, 8, 10}, 3, true},
        {"harmonic minor", {0, 2, 3, 5, 7, 8, 11}, 3, true},
        {"ionian", {0, 2, 4, 5, 7, 9, 11}, 0},
        {"dorian", {0, 2, 3, 5, 7, 9, 10}, 10},
        {"phrygian", {0, 1, 3, 5, 7, 8, 10}, 8},
        {"lydian", {0, 2, 4, 6, 7, 9, 11}, 7},
        {"mixolydian", {0, 2, 4, 5, 7, 9, 10}, 5},
        {"aeolian", {0, 2, 3, 5, 7, 8, 10}, 3, true},
        {"locrian", {0, 1, 3, 5, 6, 8, 10}, 1},
        {"major pentatonic", {0, 2, 4, 7, 9}, 0},
        {"minor pentatonic", {0, 3, 5, 7, 10}, 3, true},
        {"blues", {0, 3, 5, 6, 7, 10}, 3, true},
        {"whole tone", {0, 2, 4, 6, 8, 10}},
    };
    return kinds;
}

const std::vector<std::string_view>& KindNameList()
{
    // Static as well, because KindNames hands out a span over it.
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> list;
        for (const ScaleKind& kind : Kinds())
            list.push_back(kind.Name);
        return list;
    }();
    return names;
}

// "minor" alone is the natural minor, as musicians say it.
std::string_view CanonicalKind(std::string_view kind)
{
    return kind == "minor" ? std::string_view("natural minor") : kind;
}

// Compares exactly, so the name must already be in lower case; null when no kind has it.
const ScaleKind* FindKind(std::string_view name)
{
    for (const ScaleKind& kind : Kinds()) {
        if (kind.Name == CanonicalKind(name))
            return &kind;
    }
    return nullptr;
}

std::string Lowered(std::string_view text)
{
    std::string lowered(text);
    // std::tolower is undefined for negative values, which a plain char may hold, hence the cast.
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

// Words separated by single spaces, whatever spacing the text had.
std::string NormalisedSpaces(std::string_view text)
{
    std::string result;
    bool pendingSpace = false;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            // The space is written only when another word follows, so leading and trailing spaces
            // vanish.
            pendingSpace = !result.empty();
            continue;
        }
        if (pendingSpace)
            result += ' ';
        pendingSpace = false;
        result += c;
    }
    return result;
}

// The key's index in NoteNames, whatever its case; nothing for an unknown key. Full names are
// tried first, so a lone "b" is the note B and not a flat sign.
std::optional<int> KeyIndex(std::string_view key)
{
    const std::string lowered = Lowered(key);
    for (int index = 0; index < kSemitonesPerOctave; ++index) {
        if (Lowered(NoteNames[index]) == lowered)
            return index;
    }
    // A flat is the sharp of the note below: Bb is A#, Cb is B.
    if (lowered.size() == 2 && lowered[1] == 'b') {
        for (int index = 0; index < kSemitonesPerOctave; ++index) {
            // Adding 11 instead of taking away 1 keeps the index from going negative: Cb is (0 +
            // 11) % 12 = 11, which is B.
            if (Lowered(NoteNames[index]) == lowered.substr(0, 1))
                return (index + kSemitonesPerOctave - 1) % kSemitonesPerOctave;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<Scale> Scale::FromName(std::string_view name)
{
    const std::string words = NormalisedSpaces(name);
    // The first space ends the key and the rest is the kind, which may itself hold spaces: "d
    // Minor pentatonic" becomes "d" and "minor pentatonic". A key alone is refused.
    const std::size_t space = words.find(' ');
    if (space == std::string::npos)
        return std::nullopt;
    std::optional<int> key = KeyIndex(std::string_view(words).substr(0, space));
    const ScaleKind* kind = FindKind(Lowered(std::string_view(words).substr(space + 1)));
    if (!key || !kind)
        return std::nullopt;
    // Passes the table's own name, so "D minor" is afterwards called "D natural minor".
    return Scale(*key, kind->Name);
}

std::span<const std::string_view> Scale::KindNames()
{
    return KindNameList();
}

std::string Scale::UnknownNameMessage(std::string_view name)
{
    std::string message = "'" + std::string(name) +
                          "' is no scale: give a key (C, C#, D, D#, E, F, F#, G, G#, A, A#, B, or a flat such as Bb) "
                          "and one of: ";
    for (std::string_view kind : KindNames())
        message += std::string(kind) + (kind == KindNames().back() ? "" : ", ");
    return message + " (\"minor\" is the natural minor), such as \"D minor pentatonic\"";
}

Scale::Scale(int keyIndex, std::string_view kindName) : m_nKey(NameIndexOf(keyIndex))
{
    const ScaleKind* kind = FindKind(kindName);
    // An unknown kind becomes chromatic here; FromName has refused it before this point.
    if (!kind)
        kind = &Kinds().front();
    m_Kind = kind->Name;
    m_Steps = kind->Steps;
    m_nMajorKeyAbove = kind->MajorKeyAbove;
    m_bMinor = kind->Minor;
}

std::optional<KeySignature> Scale::Signature() const
{
    if (m_nMajorKeyAbove == kNoSignature)
        return std::nullopt;
    // Each step up the circle of fifths adds a sharp; past six sharps, flats are the shorter spelling.
    constexpr int kFifth = 7;
    constexpr int kMostSharps = 6;
    // A fifth is 7 semitones, and 7 * 7 = 49 = 1 modulo 12, so multiplying by 7 turns a key into
    // its number of sharps. D natural minor: (2 + 3) * 7 = 35, modulo 12 is 11, past six, so -1:
    // one flat.
    int sharps = NameIndexOf((m_nKey + m_nMajorKeyAbove) * kFifth);
    if (sharps > kMostSharps)
        sharps -= kSemitonesPerOctave;
    return KeySignature{sharps, m_bMinor};
}

std::string Scale::Name() const
{
    return std::string(NoteNames[m_nKey]) + " " + std::string(m_Kind);
}

bool Scale::Contains(int note) const
{
    const int step = NameIndexOf(note - m_nKey);
    return std::find(m_Steps.begin(), m_Steps.end(), step) != m_Steps.end();
}

// Exactly count notes, in the order of the walk, or none for a count of 0 or less. Folding repeats
// notes: C major from 36 with 47 as the highest gives 36, 38, 40, 41, 43, 45, 47, and then 48
// folded to 36.
std::vector<int> Scale::Notes(int lowestNote, std::optional<int> highestNote, int count) const
{
    std::vector<int> notes;
    for (int note = lowestNote; static_cast<int>(notes.size()) < count; ++note) {
        if (!Contains(note))
            continue;
        int folded = note;
        if (highestNote) {
            // Whole octaves keep the note in the scale. Nothing here stops it from falling below
            // lowestNote; that takes the span FoldingRefusal asks for.
            while (folded > *highestNote)
                folded -= kSemitonesPerOctave;
        }
        notes.push_back(folded);
    }
    return notes;
}

std::optional<std::string> FoldingRefusal(int lowestNote, int highestNote, std::string_view lowestName,
                                          std::string_view highestName)
{
    // The first note above the limit folds to highestNote - 11, which must not lie below
    // lowestNote. From 36, a limit of 47 folds 48 to 36, while 46 would fold 47 to 35.
    constexpr int kLeastSpan = kSemitonesPerOctave - 1;
    if (highestNote >= lowestNote + kLeastSpan)
        return std::nullopt;
    const std::string lowest(lowestName);
    const std::string highest(highestName);
    return highest + " " + NoteText(highestNote) + " lies less than 11 semitones above " + lowest + " " +
           NoteText(lowestNote) + ", so notes folding back below it would fall below " + lowest + "; give " +
           highest + " " + NoteText(lowestNote + kLeastSpan) + " or higher";
}

// first must point to at least count tones; they get their notes in the order of the walk.
void AssignScale(const Scale& scale, int lowestNote, std::optional<int> highestNote, TColorTone* first, int count)
{
    const std::vector<int> notes = scale.Notes(lowestNote, highestNote, count);
    for (int i = 0; i < count; ++i)
        first[i].SetNote(NameIndexOf(notes[i]), OctaveOf(notes[i]));
}
