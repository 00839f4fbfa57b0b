/*
 * Turns a picture into MIDI files in one pass over the colour slots. The conversion plan is
 * checked first and gives the length and the samples per column; the column amplitudes are then
 * summed once and shared by all tracks. A slot that sounds and has a MIDI pitch gets the next
 * track, and a new file is begun whenever the channels of the current one are used up. Times are
 * counted in ticks that equal samples, and loudness is measured against the loudest tone of the
 * whole score, so the files fit together when played side by side.
 */
#include "MidiScore.h"

#include "ColumnLoudness.h"
#include "MidiVoice.h"
#include "Scale.h"
#include "palette/ColorTable.h"
#include "synth/ConversionPlan.h"
#include "synth/ToneVoices.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace {

constexpr int kChannelsPerFile = 15;
// Channels count from 0 here, so the missing 9 is the drums' channel 10.
constexpr std::array<int, kChannelsPerFile> kChannels = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15};
constexpr int kHighestLevel = 127;
constexpr int kExpression = 11;
// The middle of the 14-bit bend range 0 ... 16383, which leaves the key at its own pitch.
constexpr int kNoBend = 8192;
constexpr int kHighestBend = 16383;
constexpr int kHighestKey = 127;
// MIDI's key 60 is C4, our note 48.
constexpr int kKeyOfNoteZero = 12;
constexpr int kKeyOfA4 = 69;
constexpr double kA4Hz = 440.0;

struct MidiPitch {
    int Key = 0;
    int Bend = kNoBend;
};

// The key and bend that play the tone, or nothing when it lies outside keys 0 ... 127. Only a
// frequency is bent; a note keeps the centre.
std::optional<MidiPitch> PitchOf(const TColorTone& tone)
{
    MidiPitch pitch;
    if (tone.IsNote != 0) {
        pitch.Key = tone.Note + kKeyOfNoteZero;
    } else {
        // Written as a negation so that a NaN is refused along with 0 and negative values.
        if (!(tone.Freq > 0.0))
            return std::nullopt;
        // 441.5 Hz gives 69.059: key 69 and a rest of 0.059 semitones, which makes the bend 8192 +
        // 241 = 8433.
        const double exactKey = kKeyOfA4 + 12.0 * std::log2(tone.Freq / kA4Hz);
        // Keeps infinite and huge values away from lround. The margin of one key lets 127.4
        // through as key 127 bent up; 127.6 rounds to 128 and is refused below.
        if (!(exactKey > -1.0 && exactKey < kHighestKey + 1.0))
            return std::nullopt;
        pitch.Key = static_cast<int>(std::lround(exactKey));
        const double semitones = exactKey - pitch.Key;
        pitch.Bend = std::clamp(static_cast<int>(std::lround(kNoBend + semitones / kMidiBendRangeSemitones * kNoBend)),
                                0, kHighestBend);
    }
    if (pitch.Key < 0 || pitch.Key > kHighestKey)
        return std::nullopt;
    return pitch;
}

std::string ColorName(TColor color)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", RedOf(color), GreenOf(color), BlueOf(color));
    return text;
}

// "03 A4 #28D2D2" or "04 441.50 Hz #E62828": the slot, its tone and its colour.
std::string TrackName(int slot, const TColorTone& tone)
{
    char number[4];
    std::snprintf(number, sizeof number, "%02d", slot);
    const std::string toneText = tone.IsNote != 0 ? NoteText(tone.Note) : FrequencyText(tone.Freq, '.') + " Hz";
    return std::string(number) + " " + toneText + " " + ColorName(tone.Color);
}

// The moment a column's change is half way: the amplitude glides into column x over the
// samples that follow column x - 1.
std::int64_t ColumnTick(int column, int samplesPerColumn)
{
    // The first column has no column before it to glide from. With 100 samples per column, columns
    // 0, 1, 2 and 3 fall on ticks 0, 50, 150 and 250.
    if (column == 0)
        return 0;
    // Widened before the multiplication, so a long sound does not overflow int.
    return static_cast<std::int64_t>(column - 1) * samplesPerColumn + samplesPerColumn / 2;
}

// A level 0 ... 127 on the General MIDI curve, where the gain goes with the level's square, so
// that the synthesised amplitude follows the tone's.
int LevelOf(double amplitude, double loudest)
{
    // A quarter of the loudest amplitude gives 127 * 0.5 = 63.5, rounded to 64. The loudest must
    // be above 0.
    return static_cast<int>(std::lround(kHighestLevel * std::sqrt(amplitude / loudest)));
}

void SetBendRange(MidiTrack& track, int channel)
{
    // Controllers 101 and 100 select registered parameter 0, the bend range; 6 and 38 then enter
    // its semitones and cents. The selection has to come before the values.
    track.Controller(0, channel, 101, 0);
    track.Controller(0, channel, 100, 0);
    track.Controller(0, channel, 6, kMidiBendRangeSemitones);
    track.Controller(0, channel, 38, 0);
    // The null parameter, so that later data entries change nothing.
    track.Controller(0, channel, 101, 127);
    track.Controller(0, channel, 100, 127);
}

// The loudest amplitude of the slot from column first to where it falls silent.
double NoteLoudest(const ColumnLoudness& loudness, int slot, int first)
{
    double loudest = 0.0;
    for (int x = first; x < loudness.Width() && loudness.At(x, slot) > 0.0; ++x)
        loudest = std::max(loudest, loudness.At(x, slot));
    return loudest;
}

// Each note is struck with the velocity of its loudest column and follows the loudness below
// that by expression: the gains of the two multiply, so together they give every column's
// loudness, and a note never needs more than full expression.
void WriteNotes(MidiTrack& track, int channel, int key, const ColumnLoudness& loudness, int slot,
                const ConversionPlan& plan)
{
    // Taken over all slots, not this one, so that quiet colours stay quiet beside loud ones.
    const double loudest = loudness.Loudest();
    bool sounding = false;
    int velocity = 0;
    // No real value is -1, so the first note always sends its expression.
    int expression = -1;
    for (int x = 0; x < loudness.Width(); ++x) {
        const std::int64_t tick = ColumnTick(x, plan.SamplesPerColumn);
        const double amplitude = loudness.At(x, slot);
        if (amplitude > 0.0) {
            // A note-on with velocity 0 means note-off in MIDI, so a very faint note is raised to
            // 1; that also keeps the division below from dividing by 0.
            if (!sounding)
                velocity = std::max(1, LevelOf(NoteLoudest(loudness, slot, x), loudest));
            // The expression makes up for the velocity's rounding as well.
            const double level = kHighestLevel * kHighestLevel * std::sqrt(amplitude / loudest) / velocity;
            // For a note whose peak is a quarter of the loudest amplitude, the velocity is 64 and
            // the expression there 16129 * 0.5 / 64 = 126. A velocity that was rounded down can
            // push the result to 128, hence the limit.
            const int value = std::min(kHighestLevel, static_cast<int>(std::lround(level)));
            // Sent only when it changes, and ahead of the note-on, so that the note starts at its
            // right loudness. The channel keeps the value between notes, which is why it isn't
            // reset at a silence.
            if (value != expression)
                track.Controller(tick, channel, kExpression, value);
            expression = value;
            if (!sounding)
                track.NoteOn(tick, channel, key, velocity);
            sounding = true;
        } else if (sounding) {
            track.NoteOff(tick, channel, key);
            sounding = false;
        }
    }
    // A colour that sounds in the last column has no silent column to end its note, so the end of
    // the sound does.
    if (sounding)
        track.NoteOff(plan.Total, channel, key);
}

void WriteColorTrack(MidiTrack& track, int trackIndex, int slot, const TColorTone& tone, const MidiPitch& pitch,
                     const ColumnLoudness& loudness, const ConversionPlan& plan, bool stereo)
{
    // The index counts within one file, so no two of its colour tracks share a channel and its
    // program, bend and expression.
    const int channel = kChannels[trackIndex];
    track.Name(0, TrackName(slot, tone));
    track.ProgramChange(0, channel, tone.Timbre == ToneTimbre::Sine ? kMidiProgram : MidiProgramOf(tone.Timbre));
    SetBendRange(track, channel);
    if (stereo)
        track.Controller(0, channel, kMidiPanController, MidiPanOf(tone.Pan));
    track.PitchBend(0, channel, pitch.Bend);
    if (plan.Total > 0)
        WriteNotes(track, channel, pitch.Key, loudness, slot, plan);
    // Ends with the sound even when the colour falls silent earlier.
    track.EndAt(plan.Total);
}

MidiFile StartFile(const std::string& title, const Scale* scale, std::int64_t total)
{
    // 22050 ticks in a quarter of 500000 microseconds make 44100 ticks a second. Every file
    // carries this tempo track, since each is played as a file of its own.
    MidiFile file(kMidiTicksPerQuarter);
    MidiTrack& tempo = file.AddTrack();
    tempo.Name(0, title);
    tempo.Tempo(0, kMidiMicrosecondsPerQuarter);
    if (std::optional<KeySignature> signature = scale ? scale->Signature() : std::nullopt)
        tempo.KeySignature(0, signature->Sharps, signature->Minor);
    tempo.EndAt(total);
    return file;
}

} // namespace

MidiScoreResult MakeMidiScore(const TCanvas& canvas, int width, int height, const ColorTable& table,
                              double durationS, double rangeDb, const std::string& title, const Scale* scale)
{
    MidiScoreResult result;
    const ConversionPlan plan = PlanConversion(width, height, table, durationS, rangeDb);
    if (plan.Error) {
        result.Error = plan.Error;
        return result;
    }
    const ColumnLoudness loudness(canvas, width, height, table, rangeDb);
    std::vector<MidiFile> files;
    // Started before any slot is looked at, so a picture in which nothing sounds still gives one
    // file.
    files.push_back(StartFile(title, scale, plan.Total));
    for (int slot = 0; slot < table.ColorCount; ++slot) {
        if (!loudness.Sounds(slot))
            continue;
        const std::optional<MidiPitch> pitch = PitchOf(table.Tones[slot]);
        if (!pitch) {
            // Reported to the caller, and takes up no track or channel.
            result.LeftOutSlots.push_back(slot);
            continue;
        }
        // The count goes up after its old value is used: the 16th colour has 15 % 15 = 0 and opens
        // the second file. The test for more than one track keeps the first colour in the file
        // already started.
        const int trackIndex = result.ColorTracks++ % kChannelsPerFile;
        if (trackIndex == 0 && result.ColorTracks > 1)
            files.push_back(StartFile(title, scale, plan.Total));
        WriteColorTrack(files.back().AddTrack(), trackIndex, slot, table.Tones[slot], *pitch, loudness, plan,
                        IsStereo(table));
    }
    // Serialised only now, when every track has been written.
    for (const MidiFile& file : files)
        result.Files.push_back(file.Bytes());
    return result;
}

std::string MidiPartPath(const std::string& path, int part)
{
    if (part <= 1)
        return path;
    // Only the last extension is split off: part 2 of "sea.old.mid" is "sea.old-2.mid", in the
    // same directory.
    const std::filesystem::path whole(path);
    std::filesystem::path named = whole;
    named.replace_filename(whole.stem().string() + "-" + std::to_string(part) + whole.extension().string());
    return named.string();
}
