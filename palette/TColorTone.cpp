#include "TColorTone.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <system_error>

int NoteSequence::NextNote = 0;
int NoteSequence::NoteStep = 6;

const std::array<const char*, 12> NoteNames = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

namespace {

constexpr int kSemitonesPerOctave = 12;
constexpr int kA4Note = 57;
constexpr long double kA4FrequencyHz = 440.0L;
constexpr int kHighestNote = 254;

// Note arithmetic wraps around in 32 bits like the rest of the note sequence, so a huge
// typed step or octave gives a strange note but never undefined behaviour.
int WrapToInt32(long long value)
{
    return static_cast<std::int32_t>(value);
}

int FloorDiv(int value, int divisor)
{
    int quotient = value / divisor;
    return (value % divisor < 0) ? quotient - 1 : quotient;
}

int FloorMod(int value, int divisor)
{
    int remainder = value % divisor;
    return (remainder < 0) ? remainder + divisor : remainder;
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

std::string NoteText(int note)
{
    return std::string(NoteNames[FloorMod(note, kSemitonesPerOctave)])
        + std::to_string(FloorDiv(note, kSemitonesPerOctave));
}

std::optional<int> NoteFromText(std::string_view text)
{
    // The two-letter names first, so that "C#4" is not read as "C" with the octave "#4".
    for (std::size_t length : {2u, 1u}) {
        for (int nameIndex = 0; nameIndex < kSemitonesPerOctave; ++nameIndex) {
            const std::string_view name = NoteNames[nameIndex];
            if (name.size() != length || !text.starts_with(name))
                continue;
            const std::string_view octaveText = text.substr(length);
            int octave = 0;
            const char* end = octaveText.data() + octaveText.size();
            const auto [ptr, error] = std::from_chars(octaveText.data(), end, octave, 10);
            // Far beyond any octave a tone can use, so that the note cannot overflow.
            constexpr int kOctaveLimit = 1000;
            if (octaveText.empty() || error != std::errc() || ptr != end || octave < -kOctaveLimit ||
                octave > kOctaveLimit)
                return std::nullopt;
            return nameIndex + kSemitonesPerOctave * octave;
        }
    }
    return std::nullopt;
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

// ---- Reading typed numbers ----

namespace {

// A number as the text spells it, split into its parts.
struct NumberParts {
    bool Negative = false;
    std::string IntegerDigits;
    std::string FractionDigits;
    long long Exponent = 0; // saturated far beyond any double's range
};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Only the C locale's white space: the text may hold UTF-8, whose bytes are never space.
bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string ScanDigits(std::string_view text, std::size_t& pos)
{
    std::size_t start = pos;
    while (pos < text.size() && IsDigit(text[pos]))
        ++pos;
    return std::string(text.substr(start, pos - start));
}

// An exponent is taken only when digits follow the "E"; otherwise pos stays before the "E".
void ScanExponent(std::string_view text, std::size_t& pos, NumberParts& parts)
{
    constexpr long long kExponentLimit = 1'000'000'000;
    std::size_t p = pos;
    if (p >= text.size() || (text[p] != 'e' && text[p] != 'E'))
        return;
    ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
        negative = text[p++] == '-';
    if (p >= text.size() || !IsDigit(text[p]))
        return;
    long long exponent = 0;
    for (; p < text.size() && IsDigit(text[p]); ++p)
        exponent = std::min(exponent * 10 + (text[p] - '0'), kExponentLimit);
    parts.Exponent = negative ? -exponent : exponent;
    pos = p;
}

// Sign, digits with at most one separator, optional exponent, starting at pos; on success
// pos ends after the longest such number.
std::optional<NumberParts> ScanNumber(std::string_view text, std::size_t& pos, char decimalSeparator)
{
    NumberParts parts;
    std::size_t p = pos;
    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
        parts.Negative = text[p++] == '-';
    parts.IntegerDigits = ScanDigits(text, p);
    if (p < text.size() && text[p] == decimalSeparator) {
        std::size_t afterSeparator = p + 1;
        std::string fraction = ScanDigits(text, afterSeparator);
        if (!parts.IntegerDigits.empty() || !fraction.empty()) {
            parts.FractionDigits = std::move(fraction);
            p = afterSeparator;
        }
    }
    if (parts.IntegerDigits.empty() && parts.FractionDigits.empty())
        return std::nullopt;
    ScanExponent(text, p, parts);
    pos = p;
    return parts;
}

// The decimal exponent of the number's first non-zero digit; only called for a number that
// is too large or too small for a double, which therefore has one.
long long LeadingDigitExponent(const NumberParts& parts)
{
    std::string digits = parts.IntegerDigits + parts.FractionDigits;
    std::size_t first = digits.find_first_not_of('0');
    return static_cast<long long>(parts.IntegerDigits.size()) - static_cast<long long>(first) - 1 + parts.Exponent;
}

// The value, or nothing when it is too large for a double. A value too small for one is 0.
std::optional<double> ToDouble(const NumberParts& parts)
{
    std::string text = (parts.Negative ? "-" : "") + (parts.IntegerDigits.empty() ? "0" : parts.IntegerDigits) + "."
        + parts.FractionDigits + "e" + std::to_string(parts.Exponent);
    double value = 0.0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        if (LeadingDigitExponent(parts) >= 0)
            return std::nullopt;
        return parts.Negative ? -0.0 : 0.0;
    }
    assert(ec == std::errc() && end == text.data() + text.size());
    return value;
}

std::size_t SkipSpaces(std::string_view text, std::size_t pos)
{
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    return pos;
}

std::optional<double> ReadWholeText(std::string_view text, char decimalSeparator)
{
    std::size_t pos = SkipSpaces(text, 0);
    std::optional<NumberParts> parts = ScanNumber(text, pos, decimalSeparator);
    if (!parts || SkipSpaces(text, pos) != text.size())
        return std::nullopt;
    return ToDouble(*parts);
}

std::optional<double> ReadLeadingNumber(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && IsWhiteSpace(text[pos]))
        ++pos;
    std::optional<NumberParts> parts = ScanNumber(text, pos, '.');
    if (!parts)
        return std::nullopt;
    return ToDouble(*parts);
}

} // namespace

double TextToNumber(const std::string& text, char decimalSeparator)
{
    if (std::optional<double> value = ReadWholeText(text, decimalSeparator))
        return *value;
    // A leading number too large for a double reads as no number: infinity is no frequency,
    // duration or range that anything downstream could use.
    return ReadLeadingNumber(text).value_or(0.0);
}
