#include "TColorTone.h"

#include "ToneLimits.h"
#include "core/NoteArithmetic.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

int NoteSequence::NextNote = 0;
int NoteSequence::NoteStep = 6;

const std::array<const char*, 12> NoteNames = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

namespace {

constexpr int kA4Note = 57;
constexpr long double kA4FrequencyHz = 440.0L;
constexpr int kHighestNote = 254;

// Note arithmetic wraps around in 32 bits like the rest of the note sequence, so a huge
// typed step or octave gives a strange note but never undefined behaviour.
int WrapToInt32(long long value)
{
    return static_cast<std::int32_t>(value);
}

} // namespace

TColorTone::TColorTone()
{
    int note = NoteSequence::NextNote;
    SetNote(note % kSemitonesPerOctave, note / kSemitonesPerOctave);
    NoteSequence::NextNote = WrapToInt32(static_cast<long long>(note) + NoteSequence::NoteStep);
}

void TColorTone::SetColor(TColor color)
{
    Color = color;
}

void TColorTone::SetNote(int nameIndex, int octave)
{
    IsNote = 1;
    Note = WrapToInt32(nameIndex + static_cast<long long>(kSemitonesPerOctave) * octave);
    Freq = NoteToFreq(Note);
}

void TColorTone::SetFreq(double frequencyHz)
{
    IsNote = 0;
    Freq = frequencyHz;
    Note = FreqToNote(frequencyHz);
}

double TColorTone::NoteToFreq(int note)
{
    // The exponent and the power are taken in extended precision: with doubles throughout, half
    // the notes would land a unit or two in the last place away, and the sound of a picture is
    // meant to be the same to the bit.
    constexpr long double kOneTwelfth = 1.0L / 12.0L;
    long double exponent = static_cast<long double>(static_cast<long long>(note) - kA4Note) * kOneTwelfth;
    return static_cast<double>(kA4FrequencyHz * std::pow(2.0L, exponent));
}

int TColorTone::FreqToNote(double frequencyHz)
{
    for (int note = 0; note <= kHighestNote; ++note) {
        if (NoteToFreq(note) >= frequencyHz)
            return note;
    }
    return -1;
}

std::optional<int> TColorTone::NearestNote(double frequencyHz)
{
    if (!(frequencyHz > 0.0) || !std::isfinite(frequencyHz))
        return std::nullopt;
    // Every positive double lies within about 12800 semitones of A4, so the note fits an int.
    // The logarithms are taken apart: the quotient of the smallest doubles by 440 would be 0.
    const double octavesFromA4 = std::log2(frequencyHz) - std::log2(static_cast<double>(kA4FrequencyHz));
    const double semitonesFromA4 = kSemitonesPerOctave * octavesFromA4;
    return kA4Note + static_cast<int>(std::lround(semitonesFromA4));
}

std::string NoteText(int note)
{
    return std::string(NoteNames[NameIndexOf(note)]) + std::to_string(OctaveOf(note));
}

namespace {

// The octave that follows a note's name: a whole number, which may be negative.
std::optional<int> OctaveFromText(std::string_view text)
{
    int octave = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, octave, 10);
    // Far beyond any octave a tone can use, so that the note cannot overflow.
    constexpr int kOctaveLimit = 1000;
    if (text.empty() || error != std::errc() || ptr != end || octave < -kOctaveLimit || octave > kOctaveLimit)
        return std::nullopt;
    return octave;
}

// The name at the start of a note's text as a name index, and its length. A flat is the sharp
// of the note below, and Cb lies in the octave below (Cb4 is B3): its index is -1.
std::optional<std::pair<int, std::size_t>> NoteNameAt(std::string_view text)
{
    // The two-letter names first, so that "C#4" is not read as "C" with the octave "#4".
    for (std::size_t length : {2u, 1u}) {
        for (int nameIndex = 0; nameIndex < kSemitonesPerOctave; ++nameIndex) {
            const std::string_view name = NoteNames[nameIndex];
            if (name.size() != length || !text.starts_with(name))
                continue;
            if (length == 1 && text.substr(1).starts_with('b'))
                return std::pair{nameIndex - 1, std::size_t{2}};
            return std::pair{nameIndex, length};
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<int> NoteFromText(std::string_view text)
{
    const std::optional<std::pair<int, std::size_t>> name = NoteNameAt(text);
    if (!name)
        return std::nullopt;
    const std::optional<int> octave = OctaveFromText(text.substr(name->second));
    if (!octave)
        return std::nullopt;
    return name->first + kSemitonesPerOctave * *octave;
}

void AssignNotes(int step, TColorTone* first, int count)
{
    assert(first != nullptr || count <= 0);
    NoteSequence::NoteStep = step;
    NoteSequence::NextNote = 0;
    for (int i = 0; i < count; ++i) {
        int note = NoteSequence::NextNote;
        first[i].SetNote(note % kSemitonesPerOctave, note / kSemitonesPerOctave);
        NoteSequence::NextNote = WrapToInt32(static_cast<long long>(note) + step);
    }
}

std::string LabelText(const TColorTone& tone, char decimalSeparator)
{
    if (!tone.Enabled)
        return "-disabled-";
    if (tone.IsNote)
        return "Note " + NoteText(tone.Note);
    return "Freq. " + FrequencyText(tone.Freq, decimalSeparator) + " Hz";
}

std::string RgbText(const TColorTone& tone)
{
    TColor color = tone.GetColor();
    return std::to_string(RedOf(color)) + ", " + std::to_string(GreenOf(color)) + ", "
        + std::to_string(BlueOf(color));
}

std::string HexText(TColor color)
{
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text = "#";
    for (int channel : {RedOf(color), GreenOf(color), BlueOf(color)}) {
        text += kDigits[channel >> 4];
        text += kDigits[channel & 0xF];
    }
    return text;
}

std::string SpokenRowText(const TColorTone& tone, int slot, char decimalSeparator)
{
    std::string tail = "disabled";
    if (tone.Enabled)
        tail = tone.IsNote ? "note " + NoteText(tone.Note) : FrequencyText(tone.Freq, decimalSeparator) + " Hz";
    if (const std::string folded = FoldedText(tone, decimalSeparator); !folded.empty())
        tail += ", " + folded;
    return "slot " + std::to_string(slot) + ", " + HexText(tone.GetColor()) + ", " + tail;
}

// ---- Frequency text ----

namespace {

constexpr int kFrequencyDecimals = 2;
// Digits shown at most before the separator; a larger value is written with an exponent.
constexpr int kFrequencyPrecision = 9;

std::string ToChars(double value, std::chars_format format, int precision)
{
    // Room for the largest double in fixed form: 309 digits, sign, point and decimals.
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    assert(ec == std::errc());
    return std::string(buffer, end);
}

int DigitsBeforePoint(const std::string& fixed)
{
    std::size_t start = fixed.starts_with('-') ? 1 : 0;
    return static_cast<int>(fixed.find('.') - start);
}

void ReplacePoint(std::string& text, char decimalSeparator)
{
    for (char& c : text) {
        if (c == '.')
            c = decimalSeparator;
    }
}

} // namespace

std::string FrequencyText(double frequencyHz, char decimalSeparator)
{
    std::string text = ToChars(frequencyHz, std::chars_format::fixed, kFrequencyDecimals);
    if (std::isfinite(frequencyHz) && DigitsBeforePoint(text) > kFrequencyPrecision)
        text = ToChars(frequencyHz, std::chars_format::general, kFrequencyPrecision);
    ReplacePoint(text, decimalSeparator);
    return text;
}
