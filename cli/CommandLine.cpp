/*
 * Turns the program's arguments into a CommandLine: one action, the options it needs, or an error
 * text. Each option name leads through a table to a small reader that checks the value and stores
 * it in ConvertOptions. A reader returns an error text, or nothing on success, and the first error
 * ends the parsing. Checks that involve several options wait until every argument has been read,
 * so the order in which options are typed does not matter to them. The picture and the default
 * output name are settled last.
 */
#include "CommandLine.h"

#include "OptionLimits.h"
#include "OptionValues.h"
#include "formats/soundfile/SoundFileKind.h"
#include "palette/TColorTone.h"

#include <array>
#include <charconv>
#include <optional>
#include <string>

namespace {

// Each option's reader stores its value and returns an error text, or nothing when the value is good.
using OptionReader = std::optional<std::string> (*)(ConvertOptions& options, std::string_view value);

// TakesValue tells the parser whether to use up the next argument. A reader whose entry has it
// false is called with an empty value, which it ignores.
struct OptionEntry {
    std::string_view Name;
    bool TakesValue = false;
    OptionReader Read = nullptr;
};

std::string Quoted(std::string_view text)
{
    return "'" + std::string(text) + "'";
}

// A limit as the messages write it: 1000, 22050.
std::string LimitText(double limit)
{
    // The shortest text that reads back as the same double has at most 24 characters, so 32 are
    // enough. That shortest form may be scientific: 22050 stays 22050, but 100000 would be written
    // 1e+05.
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, limit);
    return std::string(buffer, end);
}

std::string RangeText(int lowest, int highest)
{
    return std::to_string(lowest) + " to " + std::to_string(highest);
}

std::optional<std::string> ReadOutput(ConvertOptions& options, std::string_view value)
{
    if (value.empty())
        return "-o needs a file name";
    options.OutputPath = value;
    return std::nullopt;
}

std::optional<std::string> ReadDuration(ConvertOptions& options, std::string_view value)
{
    std::optional<double> seconds = ParseTypedSetting(value);
    // The empty result must be tested first, since reading the number of a failed parse is
    // undefined. Zero is refused along with negative numbers; no upper limit is set here.
    if (!seconds || *seconds <= 0.0)
        return "--duration " + Quoted(value) + " is not a number of seconds greater than 0";
    options.DurationS = *seconds;
    return std::nullopt;
}

std::optional<std::string> ReadRange(ConvertOptions& options, std::string_view value)
{
    std::optional<double> decibels = ParseTypedSetting(value);
    // Both limits are themselves allowed, which is why the message can say "from ... to".
    if (!decibels || *decibels < kLowestRangeDb || *decibels > kHighestRangeDb)
        return "--range " + Quoted(value) + " is not a number of decibels from " + LimitText(kLowestRangeDb) +
               " to " + LimitText(kHighestRangeDb);
    options.RangeDb = *decibels;
    return std::nullopt;
}

std::optional<std::string> ReadNoteStep(ConvertOptions& options, std::string_view value)
{
    std::optional<int> step = ParseInteger(value);
    if (!step || *step < kLowestNoteStep || *step > kHighestNoteStep)
        return "--note-step " + Quoted(value) + " is not a whole number of semitones from " +
               RangeText(kLowestNoteStep, kHighestNoteStep);
    options.NoteStep = *step;
    // Records that the option was typed, even with the value it would have had anyway, so that
    // CheckCombinations can refuse it beside --scale.
    options.NoteStepGiven = true;
    return std::nullopt;
}

std::optional<std::string> ReadScale(ConvertOptions& options, std::string_view value)
{
    // Stored before it is checked: an unknown name leaves the option empty, and the refusal that
    // follows discards the whole set of options.
    options.ScaleNotes = Scale::FromName(value);
    if (!options.ScaleNotes)
        return "--scale " + Scale::UnknownNameMessage(value);
    return std::nullopt;
}

// Shared by --lowest and --highest; name is the option as the message should show it. The note is
// left empty when the text is not a note in the accepted octaves.
std::optional<std::string> ReadScaleNote(std::string_view name, std::string_view value, std::optional<int>& note)
{
    note = ParseScaleNote(value);
    if (!note)
        return std::string(name) + " " + Quoted(value) +
               " is not a note C, C# or Db, D, ... B with an octave " +
               RangeText(kLowestListedOctave, kHighestListedOctave) + ", such as D3 or Bb2";
    return std::nullopt;
}

std::optional<std::string> ReadLowest(ConvertOptions& options, std::string_view value)
{
    return ReadScaleNote("--lowest", value, options.LowestNote);
}

std::optional<std::string> ReadHighest(ConvertOptions& options, std::string_view value)
{
    return ReadScaleNote("--highest", value, options.HighestNote);
}

// Shared by the options that name a file or folder. An empty value, as in "--midi=", has to be
// refused here, because an empty path in ConvertOptions later means that the option was not given.
std::optional<std::string> ReadPath(std::string_view name, std::string_view value, std::string& path)
{
    if (value.empty())
        return std::string(name) + " needs a file name";
    path = value;
    return std::nullopt;
}

std::optional<std::string> ReadMapping(ConvertOptions& options, std::string_view value)
{
    return ReadPath("--mapping", value, options.MappingPath);
}

std::optional<std::string> ReadByColor(ConvertOptions& options, std::string_view)
{
    options.MappingByColor = true;
    return std::nullopt;
}

std::optional<std::string> ReadSaveMapping(ConvertOptions& options, std::string_view value)
{
    return ReadPath("--save-mapping", value, options.SaveMappingPath);
}

std::optional<std::string> ReadStems(ConvertOptions& options, std::string_view value)
{
    return ReadPath("--stems", value, options.StemsFolder);
}

std::optional<std::string> ReadFloat(ConvertOptions& options, std::string_view)
{
    options.FloatStems = true;
    return std::nullopt;
}

std::optional<std::string> ReadMidi(ConvertOptions& options, std::string_view value)
{
    return ReadPath("--midi", value, options.MidiPath);
}

std::optional<std::string> ReadNoDowngrade(ConvertOptions& options, std::string_view)
{
    options.Downgrade = false;
    return std::nullopt;
}

std::optional<std::string> ReadTone(ConvertOptions& options, std::string_view value)
{
    std::string error;
    std::optional<ToneSetting> tone = ParseToneSetting(value, error);
    if (!tone)
        return "--tone " + Quoted(value) + ": " + error;
    // The option may be repeated; the settings are kept in the order they were typed, and two for
    // the same slot are both kept.
    options.Tones.push_back(*tone);
    return std::nullopt;
}

std::optional<std::string> ReadDisable(ConvertOptions& options, std::string_view value)
{
    std::optional<int> slot = ParseSlot(value);
    // Slots count from 0, so the highest one named in the message is one less than the table's
    // size.
    if (!slot)
        return "--disable " + Quoted(value) + " is not a slot from " + RangeText(0, kColorTableSize - 1);
    options.DisabledSlots.push_back(*slot);
    return std::nullopt;
}

std::optional<std::string> ReadPan(ConvertOptions& options, std::string_view value)
{
    std::optional<PanSetting> pan = ParsePanSetting(value);
    if (!pan)
        return "--pan " + Quoted(value) + " is not SLOT=P (slot " + RangeText(0, kColorTableSize - 1) +
               "; P from -1, left, through 0, the centre, to 1, right, such as 3=-0.5)";
    // Gathered like the tones: one entry for each --pan, in the order typed.
    options.Sound.Pans.push_back(*pan);
    return std::nullopt;
}

std::optional<std::string> ReadSpread(ConvertOptions& options, std::string_view)
{
    options.Sound.Spread = true;
    return std::nullopt;
}

std::optional<std::string> ReadTimbre(ConvertOptions& options, std::string_view value)
{
    std::optional<TimbreSetting> timbre = ParseTimbreSetting(value);
    if (!timbre)
        return "--timbre " + Quoted(value) + " is not SLOT=KIND or all=KIND (slot " +
               RangeText(0, kColorTableSize - 1) + "; KIND sine, triangle, square, saw or noise)";
    // Repeats add up here too, so "all=KIND" and a setting for a single slot can stand side by
    // side in the list.
    options.Sound.Timbres.push_back(*timbre);
    return std::nullopt;
}

std::optional<std::string> ReadFade(ConvertOptions& options, std::string_view value)
{
    std::optional<double> ms = ParseFadeMs(value);
    if (!ms)
        return "--fade " + Quoted(value) + " is not a number of milliseconds from 0 to " + LimitText(kLongestFadeMs);
    options.Sound.FadeMs = *ms;
    return std::nullopt;
}

std::optional<std::string> ReadBits(ConvertOptions& options, std::string_view value)
{
    std::optional<SampleDepth> depth = ParseSampleDepth(value);
    if (!depth)
        return "--bits " + Quoted(value) + " is not 16, 24 or float";
    options.Sound.Depth = *depth;
    return std::nullopt;
}

std::optional<std::string> ReadDither(ConvertOptions& options, std::string_view)
{
    options.Sound.Dither = true;
    return std::nullopt;
}

std::optional<std::string> ReadPalette(ConvertOptions& options, std::string_view)
{
    options.PaletteOnly = true;
    return std::nullopt;
}

std::optional<std::string> ReadPlay(ConvertOptions& options, std::string_view)
{
    options.Play = true;
    return std::nullopt;
}

std::optional<std::string> ReadReference(ConvertOptions& options, std::string_view)
{
    options.ReferencePaths = true;
    return std::nullopt;
}

std::optional<std::string> ReadSoundInfo(ConvertOptions& options, std::string_view value)
{
    return ReadPath("--sound-info", value, options.SoundInfoPath);
}

std::optional<std::string> ReadChannel(ConvertOptions& options, std::string_view value)
{
    // The match is exact, so "Left" is refused. SoundChannel stays empty without the option, which
    // lets CheckCombinations tell "not given" from the left channel's 0.
    if (value == "left")
        options.SoundChannel = 0;
    else if (value == "right")
        options.SoundChannel = 1;
    else
        return "--channel " + Quoted(value) + " is not left or right";
    return std::nullopt;
}

// A new option needs a reader and a line here; the name includes its dashes. "-o" and "--output"
// share a reader, so the later of the two on a line wins. "--", "-h", "--help" and "--version" are
// missing because ParseCommandLine handles them before it looks here.
constexpr std::array kOptions = {
    OptionEntry{"-o", true, ReadOutput},
    OptionEntry{"--output", true, ReadOutput},
    OptionEntry{"--duration", true, ReadDuration},
    OptionEntry{"--range", true, ReadRange},
    OptionEntry{"--note-step", true, ReadNoteStep},
    OptionEntry{"--scale", true, ReadScale},
    OptionEntry{"--lowest", true, ReadLowest},
    OptionEntry{"--highest", true, ReadHighest},
    OptionEntry{"--mapping", true, ReadMapping},
    OptionEntry{"--by-colour", false, ReadByColor},
    OptionEntry{"--save-mapping", true, ReadSaveMapping},
    OptionEntry{"--stems", true, ReadStems},
    OptionEntry{"--float", false, ReadFloat},
    OptionEntry{"--midi", true, ReadMidi},
    OptionEntry{"--no-downgrade", false, ReadNoDowngrade},
    OptionEntry{"--tone", true, ReadTone},
    OptionEntry{"--disable", true, ReadDisable},
    OptionEntry{"--timbre", true, ReadTimbre},
    OptionEntry{"--pan", true, ReadPan},
    OptionEntry{"--spread", false, ReadSpread},
    OptionEntry{"--fade", true, ReadFade},
    OptionEntry{"--bits", true, ReadBits},
    OptionEntry{"--dither", false, ReadDither},
    OptionEntry{"--palette", false, ReadPalette},
    OptionEntry{"--play", false, ReadPlay},
    OptionEntry{"--reference", false, ReadReference},
    OptionEntry{"--sound-info", true, ReadSoundInfo},
    OptionEntry{"--channel", true, ReadChannel},
};

// Matches the whole name, so abbreviations such as "--dur" are not found. The pointer leads into
// the constant table and stays valid for the whole run; null means an unknown option.
const OptionEntry* FindOption(std::string_view name)
{
    for (const OptionEntry& entry : kOptions) {
        if (entry.Name == name)
            return &entry;
    }
    return nullptr;
}

// A path for which no encoded kind is found gives an empty kind, which equals none of the three,
// so the answer is false.
bool IsLossy(const std::string& path)
{
    const std::optional<SoundFileKind> kind = EncodedKindForPath(path);
    return kind == SoundFileKind::OggVorbis || kind == SoundFileKind::OggOpus || kind == SoundFileKind::Mp3;
}

// The depth is the WAV's or the FLAC file's; a lossy file is encoded from the float mix.
std::optional<std::string> CheckSoundCombinations(const ConvertOptions& options)
{
    // The default output name is not filled in yet at this point, so OutputPath is empty when -o
    // was not given.
    const SoundDesignOptions& sound = options.Sound;
    // True for float as well as 24-bit: everything but the 16-bit default.
    const bool deeper = sound.Depth != SampleDepth::Pcm16;
    // When both --bits and --dither are given for a lossy file, the message names --bits.
    if ((deeper || sound.Dither) && IsLossy(options.OutputPath))
        return std::string(deeper ? "--bits" : "--dither") +
               " goes with a WAV or FLAC file; Ogg, Opus and MP3 are encoded from the float mix";
    if (sound.Depth == SampleDepth::Float && EncodedKindForPath(options.OutputPath) == SoundFileKind::Flac)
        return "FLAC holds no float samples: give --bits 16 or 24 for a FLAC file";
    if (sound.Dither && deeper)
        return "--dither goes with 16-bit samples, not --bits 24 or float";
    if (deeper && !options.StemsFolder.empty())
        return "--stems sum to the 16-bit mix: write the stems without --bits 24 or float";
    return std::nullopt;
}

// Options that only make sense together with others.
std::optional<std::string> CheckCombinations(const ConvertOptions& options)
{
    // The order of these checks matters. Past the first three, a HighestNote implies a scale, and
    // a scale implies a LowestNote, so both notes can be read below without another test. Moving
    // the FoldingRefusal call up would read an empty LowestNote for a line with --highest alone.
    if (options.ScaleNotes && options.NoteStepGiven)
        return "--scale takes the place of --note-step: give one of them";
    if (options.ScaleNotes && !options.LowestNote)
        return "--scale needs --lowest, the note it starts from, such as --lowest D3";
    if (!options.ScaleNotes && (options.LowestNote || options.HighestNote))
        return "--lowest and --highest go with --scale";
    if (options.HighestNote) {
        if (std::optional<std::string> refusal =
                FoldingRefusal(*options.LowestNote, *options.HighestNote, "--lowest", "--highest"))
            return refusal;
    }
    if (options.MappingByColor && options.MappingPath.empty())
        return "--by-colour goes with --mapping FILE";
    if (options.FloatStems && options.StemsFolder.empty())
        return "--float goes with --stems DIR";
    if (options.SoundChannel && options.SoundInfoPath.empty())
        return "--channel goes with --sound-info FILE";
    // Comes last, so a missing partner option is reported before a clash of sample formats.
    return CheckSoundCombinations(options);
}

// The options of a failed line are left at their defaults; only Action and Error carry anything.
CommandLine Failure(std::string error)
{
    CommandLine line;
    line.Action = CommandAction::Fail;
    line.Error = std::move(error);
    return line;
}

} // namespace

// Reads from left to right and stops at the first error or request for help or version. So "--help
// --bits 7" shows the help, while "--bits 7 --help" reports the bad depth.
CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments)
{
    CommandLine line;
    std::vector<std::string_view> pictures;
    bool optionsEnded = false;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        // A lone "-", an empty argument and everything after "--" count as pictures. "-- -cat.png"
        // therefore names a picture that starts with a dash, which would otherwise be looked up as
        // an option.
        if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
            pictures.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "-h" || argument == "--help") {
            line.Action = CommandAction::ShowHelp;
            return line;
        }
        if (argument == "--version") {
            line.Action = CommandAction::ShowVersion;
            return line;
        }

        std::string_view name = argument;
        std::optional<std::string_view> attachedValue;
        // Only long options are split, and at the first equals sign: "--pan=3=-0.5" gives the name
        // "--pan" and the value "3=-0.5". "-o=x.wav" is looked up whole and is unknown.
        if (std::size_t equals = argument.find('='); argument.starts_with("--") && equals != std::string_view::npos) {
            name = argument.substr(0, equals);
            attachedValue = argument.substr(equals + 1);
        }
        const OptionEntry* entry = FindOption(name);
        if (!entry)
            return Failure("unknown option " + Quoted(name));
        // Tests whether an equals sign was there, not whether text follows it, so "--play=" is
        // refused too.
        if (!entry->TakesValue && attachedValue)
            return Failure(std::string(name) + " takes no value");

        std::string_view value;
        // An attached value counts even when it is empty: "--output=" passes an empty text to its
        // reader, which refuses it, and does not take the next argument instead.
        if (attachedValue) {
            value = *attachedValue;
        } else if (entry->TakesValue) {
            if (i + 1 >= arguments.size())
                return Failure(std::string(name) + " needs a value");
            // The next argument is taken whatever it looks like, so "-o --play" names an output
            // file "--play". Advancing i here keeps the loop from reading the value again as an
            // option or picture.
            value = arguments[++i];
        }
        if (std::optional<std::string> error = entry->Read(line.Options, value))
            return Failure(*error);
    }

    // Has to wait for the end of the loop, since "--highest A4 --lowest D3 --scale ..." is good
    // although its first options need the later ones.
    if (std::optional<std::string> error = CheckCombinations(line.Options))
        return Failure(*error);
    // Reading a sound's details comes before everything that needs a picture, so it also takes
    // precedence over --palette.
    if (!line.Options.SoundInfoPath.empty()) {
        if (!pictures.empty())
            return Failure("--sound-info reads a sound, not a picture: give no picture");
        line.Action = CommandAction::ShowSoundInfo;
        return line;
    }
    if (pictures.empty())
        return Failure("no picture given");
    if (pictures.size() > 1)
        return Failure("one picture at a time, not " + std::to_string(pictures.size()));
    line.Options.PicturePath = pictures.front();
    // The default is derived from the picture's path, so the picture must be stored first. It is
    // filled in for --palette as well.
    if (line.Options.OutputPath.empty())
        line.Options.OutputPath = DefaultOutputPath(line.Options.PicturePath);
    line.Action = line.Options.PaletteOnly ? CommandAction::ShowPalette : CommandAction::Convert;
    return line;
}
