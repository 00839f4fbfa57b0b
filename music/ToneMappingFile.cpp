/*
 * Writes tone mappings as TOML text and reads them back strictly, in a long form with all slots or
 * a short form keyed by colour. Reading goes from the file's bytes through a check of the text's
 * shape, the TOML parser, the kind and version, the known keys and then the values. The helpers
 * below Parse throw a Refusal with a line and a reason, and Parse turns it into the error of a
 * MappingRead, so no Refusal leaves this code. What the writing helpers put out has to stay within
 * what the reading helpers accept.
 */
#include "ToneMappingFile.h"

#include "TomlShape.h"

#include "core/FileRead.h"
#include "core/WholeFileSave.h"
#include "palette/TColorTone.h"
#include "palette/ToneLimits.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::string_view kKind = "sonopix tone mapping";
constexpr std::int64_t kVersion = 1;
// A mapping is a few kilobytes; anything far larger is no mapping.
constexpr std::size_t kLargestFileBytes = 1 << 20;

// A refusal on its way out of the reader: the line it concerns and why.
struct Refusal {
    std::int64_t Line = 1;
    std::string Reason;
};

std::int64_t LineOf(const toml::node& node)
{
    return std::max<std::int64_t>(1, node.source().begin.line);
}

std::string ColorText(TColor color)
{
    // Exactly enough for '#', six digits and the terminating zero, as long as each channel lies
    // within 0 to 255.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", RedOf(color), GreenOf(color), BlueOf(color));
    return text;
}

std::optional<TColor> ColorFromText(std::string_view text)
{
    // With the length fixed at 7, the digits must fill the other six places: "#12G456" passes
    // here, but from_chars stops at the G, short of end, and it is refused below.
    if (text.size() != 7 || text[0] != '#')
        return std::nullopt;
    unsigned value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data() + 1, end, value, 16);
    if (error != std::errc() || ptr != end)
        return std::nullopt;
    // Green and blue still carry the higher channels' bits (for "#28D2D2" they are 0x28D2 and
    // 0x28D2D2), so this relies on MakeColor keeping the low byte of each.
    return MakeColor(static_cast<int>(value >> 16), static_cast<int>(value >> 8), static_cast<int>(value));
}

// The shortest text that reads back as the same double.
std::string ExactNumberText(double value)
{
    // The shortest form of a double needs at most 24 characters. For example, 440.0 comes out as
    // "440" and leaves as "440.0", while 441.5 stays as it is.
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    std::string number(text, end);
    // TOML tells floats from integers by a point or an exponent.
    if (number.find_first_of(".e") == std::string::npos)
        number += ".0";
    return number;
}

std::string SlotText(int index, const MappedTone& tone)
{
    std::string text = "\n[[slot]]\nindex = " + std::to_string(index) + "\n";
    if (tone.Color)
        text += "color = \"" + ColorText(*tone.Color) + "\"\n";
    if (tone.IsNote)
        text += "note = \"" + NoteText(tone.Note) + "\"\n";
    else
        text += "frequency = " + ExactNumberText(tone.FrequencyHz) + "\n";
    text += std::string("enabled = ") + (tone.Enabled ? "true" : "false") + "\n";
    // Written only when set, so that a mapping of centred sines reads as it always has.
    if (tone.Pan != 0.0)
        text += "pan = " + ExactNumberText(tone.Pan) + "\n";
    if (tone.Timbre != ToneTimbre::Sine)
        text += "timbre = \"" + std::string(TimbreName(tone.Timbre)) + "\"\n";
    return text;
}

std::string ColorsText(const ToneMapping& mapping)
{
    std::string text = "\n[colors]\n";
    // ReadColors packs its colours into the first slots, so the first slot without one ends the
    // list. The short form holds just a note or a frequency for each colour; enabled flag, pan and
    // timbre are not written.
    for (const MappedTone& tone : mapping.Slots) {
        if (!tone.Color)
            break;
        text += "\"" + ColorText(*tone.Color) + "\" = ";
        text += tone.IsNote ? "\"" + NoteText(tone.Note) + "\"\n" : ExactNumberText(tone.FrequencyHz) + "\n";
    }
    return text;
}

void CheckKind(const toml::table& root)
{
    const toml::node* kind = root.get("kind");
    // A missing string compares unequal to kKind, so a kind of another type, such as a number, is
    // refused like a wrong text.
    if (!kind || kind->value<std::string>() != kKind)
        throw Refusal{kind ? LineOf(*kind) : 1, "not a Sonopix tone mapping (no kind = \"sonopix tone mapping\")"};
    const toml::node* version = root.get("version");
    if (!version)
        throw Refusal{1, "no version"};
    if (version->value<std::int64_t>() != kVersion)
        throw Refusal{LineOf(*version), "a version this program does not read (it reads version 1)"};
}

void CheckKeys(const toml::table& table, std::initializer_list<std::string_view> known, const std::string& where)
{
    // The table is walked in key order, not file order, so with several unknown keys the one
    // reported need not be the first in the file.
    for (auto&& [key, node] : table) {
        if (std::find(known.begin(), known.end(), key.str()) == known.end())
            throw Refusal{LineOf(node), where + "unknown key '" + std::string(key.str()) + "'"};
    }
}

int ReadIndex(const toml::table& slot)
{
    const toml::node* index = slot.get("index");
    if (!index)
        throw Refusal{LineOf(slot), "a slot without an index"};
    // value<std::int64_t>() would also convert a whole float, so is_integer is asked first and
    // index = 3.0 is refused.
    std::optional<std::int64_t> value = index->is_integer() ? index->value<std::int64_t>() : std::nullopt;
    if (!value || *value < 0 || *value >= kColorTableSize)
        throw Refusal{LineOf(*index), "the index is not a whole number from 0 to 31"};
    return static_cast<int>(*value);
}

// A note as text or a frequency as a number, within the range that every typed tone takes.
void ReadToneValue(const toml::node& value, bool isNote, const std::string& where, MappedTone& tone)
{
    // The caller picks the mode: ReadTone by which key is present, ReadColors by the type of the
    // value. A note key holding a number thus yields no text here and is refused.
    if (isNote) {
        std::optional<std::string> text = value.value<std::string>();
        std::optional<int> note = text ? NoteFromText(*text) : std::nullopt;
        // NoteFromText takes far wider octaves than a mapping may hold, so the range is tested
        // separately. "A4" becomes 9 + 12 * 4 = 57.
        if (!note || !IsTypedNote(*note))
            throw Refusal{LineOf(value), where + "the note is not " + TypedNoteText() + " (as text: \"A4\")"};
        tone.IsNote = true;
        tone.Note = *note;
        return;
    }
    // An integer counts as a number too, so frequency = 441 is read as 441.0. TOML's nan and inf
    // are also numbers; the range test refuses them.
    std::optional<double> hz = value.is_number() ? value.value<double>() : std::nullopt;
    if (!hz || !IsTypedFrequency(*hz))
        throw Refusal{LineOf(value), where + "the frequency is not " + TypedFrequencyText()};
    tone.IsNote = false;
    tone.FrequencyHz = *hz;
}

void ReadTone(const toml::table& slot, const std::string& where, MappedTone& tone)
{
    const toml::node* note = slot.get("note");
    const toml::node* frequency = slot.get("frequency");
    if (note && frequency)
        throw Refusal{LineOf(*frequency), where + "a note and a frequency; give one of them"};
    if (!note && !frequency)
        throw Refusal{LineOf(slot), where + "neither a note nor a frequency"};
    // Exactly one of the two pointers is set by now, so the one not chosen is never dereferenced.
    ReadToneValue(note ? *note : *frequency, note != nullptr, where, tone);
}

void ReadColorAndFlag(const toml::table& slot, const std::string& where, MappedTone& tone)
{
    // Both keys may be absent: the tone then keeps no colour, as for an unused slot, and stays
    // enabled.
    if (const toml::node* color = slot.get("color")) {
        std::optional<std::string> text = color->value<std::string>();
        tone.Color = text ? ColorFromText(*text) : std::nullopt;
        if (!tone.Color)
            throw Refusal{LineOf(*color), where + "the color is not \"#RRGGBB\" in hexadecimal"};
    }
    if (const toml::node* enabled = slot.get("enabled")) {
        // Only a real boolean passes, so enabled = 1 is refused and the dereference below always
        // finds a value.
        if (!enabled->is_boolean())
            throw Refusal{LineOf(*enabled), where + "enabled is neither true nor false"};
        tone.Enabled = *enabled->value<bool>();
    }
}

void ReadSoundDesign(const toml::table& slot, const std::string& where, MappedTone& tone)
{
    if (const toml::node* pan = slot.get("pan")) {
        std::optional<double> value = pan->is_number() ? pan->value<double>() : std::nullopt;
        // Written as a negated range so that nan, for which both comparisons are false, is refused
        // as well.
        if (!value || !(*value >= -1.0 && *value <= 1.0))
            throw Refusal{LineOf(*pan), where + "the pan is not a number from -1 (left) to 1 (right)"};
        tone.Pan = *value;
    }
    if (const toml::node* timbre = slot.get("timbre")) {
        std::optional<std::string> text = timbre->value<std::string>();
        std::optional<ToneTimbre> value = text ? TimbreFromName(*text) : std::nullopt;
        if (!value)
            throw Refusal{LineOf(*timbre),
                          where + "the timbre is not \"sine\", \"triangle\", \"square\", \"saw\" or \"noise\""};
        tone.Timbre = *value;
    }
}

ToneMapping ReadSlots(const toml::node* slots)
{
    // This also refuses a single [slot] table and an empty array. Once it has passed, every
    // element is a table and as_table() below cannot give null.
    if (!slots || !slots->is_array_of_tables())
        throw Refusal{slots ? LineOf(*slots) : 1, "no [[slot]] tables (nor a [colors] table)"};
    ToneMapping mapping;
    std::set<int> seen;
    for (const toml::node& node : *slots->as_array()) {
        const toml::table& slot = *node.as_table();
        const int index = ReadIndex(slot);
        const std::string where = "slot " + std::to_string(index) + ": ";
        // The slots may come in any order in the file; the set catches a repeated index here and a
        // missing one after the loop.
        if (!seen.insert(index).second)
            throw Refusal{LineOf(slot), where + "given twice"};
        // A key that SlotText writes must be in this list, or a saved mapping would be refused
        // when read back.
        CheckKeys(slot, {"index", "color", "note", "frequency", "enabled", "pan", "timbre"}, where);
        // A fresh tone for each slot, so that a key left out gets its default and not the value of
        // the slot before.
        MappedTone tone;
        ReadTone(slot, where, tone);
        ReadColorAndFlag(slot, where, tone);
        ReadSoundDesign(slot, where, tone);
        mapping.Slots[index] = tone;
    }
    for (int index = 0; index < kColorTableSize; ++index) {
        if (!seen.contains(index))
            throw Refusal{LineOf(*slots), "slot " + std::to_string(index) + " is missing; a mapping has all 32"};
    }
    return mapping;
}

// The short form: "#RRGGBB" = "A4" or = 441.5, one line for each colour.
ToneMapping ReadColors(const toml::node& colors)
{
    if (!colors.is_table())
        throw Refusal{LineOf(colors), "colors is not a table of \"#RRGGBB\" = \"A4\" (or = 441.5)"};
    ToneMapping mapping;
    mapping.ColorsOnly = true;
    int count = 0;
    for (auto&& [key, value] : *colors.as_table()) {
        const std::string where = "color " + std::string(key.str()) + ": ";
        MappedTone tone;
        tone.Color = ColorFromText(key.str());
        if (!tone.Color)
            throw Refusal{LineOf(value), where + "the color is not \"#RRGGBB\" in hexadecimal"};
        // TOML keys differ by letter case, so "#ff8000" and "#FF8000" can both stand in one table.
        // They are compared as colours, after conversion, to find such pairs.
        for (int earlier = 0; earlier < count; ++earlier) {
            if (mapping.Slots[earlier].Color == tone.Color)
                throw Refusal{LineOf(value), where + "given twice"};
        }
        // Tested before the write below, so count is at most 31 when it is used as an index; the
        // 33rd distinct colour is refused.
        if (count == kColorTableSize)
            throw Refusal{LineOf(value), "more than 32 colors"};
        // A quoted value is a note and anything else must be a frequency, so a boolean ends in the
        // frequency refusal.
        ReadToneValue(value, value.is_string(), where, tone);
        mapping.Slots[count++] = tone;
    }
    if (count == 0)
        throw Refusal{LineOf(colors), "no colors in the colors table"};
    // In the order of their "#RRGGBB" texts as written back, whatever letter case was read.
    std::sort(mapping.Slots.begin(), mapping.Slots.begin() + count, [](const MappedTone& one, const MappedTone& other) {
        // The sorted range ends at count because the slots after it have no Color to dereference.
        return ColorText(*one.Color) < ColorText(*other.Color);
    });
    return mapping;
}

ToneMapping ReadTones(const toml::table& root)
{
    const toml::node* slots = root.get("slot");
    const toml::node* colors = root.get("colors");
    if (slots && colors)
        throw Refusal{LineOf(*colors), "[[slot]] tables and a [colors] table; give one of them"};
    // With neither form present, slots is null and ReadSlots reports that.
    return colors ? ReadColors(*colors) : ReadSlots(slots);
}

MappingRead Refused(std::int64_t line, const std::string& reason)
{
    MappingRead read;
    read.Error = "line " + std::to_string(line) + ": " + reason;
    return read;
}

std::optional<std::string> ReadWholeFile(const std::string& path, std::string& text)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return path + ": cannot read: " + std::strerror(errno);
    // One byte more than a mapping may have tells a larger file.
    text.resize(kLargestFileBytes + 1);
    std::uint64_t got = 0;
    // The descriptor is closed before the error is looked at, so it is released on both paths.
    const std::optional<FileError> error = ReadFromStart(fd, text.data(), text.size(), got);
    ::close(fd);
    if (error)
        return path + ": cannot read: " + std::strerror(error->Number);
    // Cut down to the bytes really read: 1048576 are still accepted, while 1048577 mean that the
    // file is larger than allowed.
    text.resize(static_cast<std::size_t>(got));
    if (text.size() > kLargestFileBytes)
        return path + ": not a Sonopix tone mapping (larger than 1 MiB)";
    return std::nullopt;
}

} // namespace

std::string ToneMappingFile::Text(const ToneMapping& mapping)
{
    // These keys must come before the first table header, since in TOML a key below a header
    // belongs to that table.
    const std::string kindAndVersion =
        "kind = \"" + std::string(kKind) + "\"\nversion = " + std::to_string(kVersion) + "\n";
    if (mapping.ColorsOnly)
        return "# Sonopix tone mapping: the tones of colours, given by colour.\n" + kindAndVersion + ColorsText(mapping);
    std::string text = "# Sonopix tone mapping: the tones of the 32 slots of the colour table.\n" + kindAndVersion;
    for (int index = 0; index < kColorTableSize; ++index)
        text += SlotText(index, mapping.Slots[index]);
    return text;
}

MappingRead ToneMappingFile::Parse(std::string_view text)
{
    // This has to come before toml::parse: a stack overflow in the parser could not be caught by
    // the handlers below.
    if (std::optional<TomlShapeRefusal> refusal = CheckTomlShape(text))
        return Refused(refusal->Line, refusal->Reason);
    try {
        const toml::table root = toml::parse(text);
        // Kind and version come before the keys, so that some other TOML file is refused as no
        // mapping and not for its first unknown key.
        CheckKind(root);
        CheckKeys(root, {"kind", "version", "slot", "colors"}, "");
        MappingRead read;
        read.Mapping = ReadTones(root);
        return read;
    } catch (const toml::parse_error& error) {
        return Refused(std::max<std::int64_t>(1, error.source().begin.line), std::string(error.description()));
    } catch (const Refusal& refusal) {
        return Refused(refusal.Line, refusal.Reason);
    }
}

MappingRead ToneMappingFile::Load(const std::string& path)
{
    std::string text;
    if (std::optional<std::string> error = ReadWholeFile(path, text)) {
        // ReadWholeFile has already put the path in front of its message, so it is passed on as it
        // is.
        MappingRead read;
        read.Error = *error;
        return read;
    }
    MappingRead read = Parse(text);
    if (!read.Mapping)
        read.Error = path + ": " + *read.Error;
    return read;
}

std::optional<std::string> ToneMappingFile::Save(const ToneMapping& mapping, const std::string& path)
{
    // The whole text is built in memory before the file is touched.
    const std::string text = Text(mapping);
    return SaveWholeFile(path, text.data(), text.size());
}
