#include "MidiScore.h"

#include "ColumnLoudness.h"
#include "palette/ColorTable.h"
#include "MidiVoice.h"
#include "synth/ConversionPlan.h"
#include "synth/ToneVoices.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

constexpr int kChannelsPerPort = 15;
constexpr std::array<int, kChannelsPerPort> kChannels = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15};
constexpr int kVelocity = 100;
constexpr int kExpression = 11;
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

std::optional<MidiPitch> PitchOf(const TColorTone& tone)
{
    MidiPitch pitch;
    if (tone.IsNote != 0) {
        pitch.Key = tone.Note + kKeyOfNoteZero;
    } else {
        if (!(tone.Freq > 0.0))
            return std::nullopt;
        const double exactKey = kKeyOfA4 + 12.0 * std::log2(tone.Freq / kA4Hz);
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

// The moment a column's change is half way: the amplitude glides into column x over the
// samples that follow column x - 1.
std::int64_t ColumnTick(int column, int samplesPerColumn)
{
    if (column == 0)
        return 0;
    return static_cast<std::int64_t>(column - 1) * samplesPerColumn + samplesPerColumn / 2;
}

// Expression on the General MIDI curve, where the gain goes with its square: the synthesised
// amplitude follows the tone's.
int ExpressionOf(double amplitude, double loudest)
{
    return static_cast<int>(std::lround(127.0 * std::sqrt(amplitude / loudest)));
}

void SetBendRange(MidiTrack& track, int channel)
{
    track.Controller(0, channel, 101, 0);
    track.Controller(0, channel, 100, 0);
    track.Controller(0, channel, 6, kMidiBendRangeSemitones);
    track.Controller(0, channel, 38, 0);
    // The null parameter, so that later data entries change nothing.
    track.Controller(0, channel, 101, 127);
    track.Controller(0, channel, 100, 127);
}

void WriteNotes(MidiTrack& track, int channel, int key, const ColumnLoudness& loudness, int slot,
                const ConversionPlan& plan)
{
    const double loudest = loudness.Loudest();
    bool sounding = false;
    int expression = -1;
    for (int x = 0; x < loudness.Width(); ++x) {
        const std::int64_t tick = ColumnTick(x, plan.SamplesPerColumn);
        const double amplitude = loudness.At(x, slot);
        if (amplitude > 0.0) {
            const int value = ExpressionOf(amplitude, loudest);
            if (value != expression)
                track.Controller(tick, channel, kExpression, value);
            expression = value;
            if (!sounding)
                track.NoteOn(tick, channel, key, kVelocity);
            sounding = true;
        } else if (sounding) {
            track.NoteOff(tick, channel, key);
            sounding = false;
        }
    }
    if (sounding)
        track.NoteOff(plan.Total, channel, key);
}

void WriteColorTrack(MidiTrack& track, int trackIndex, const TColorTone& tone, const MidiPitch& pitch,
                     const ColumnLoudness& loudness, int slot, const ConversionPlan& plan, bool stereo)
{
    const int channel = kChannels[trackIndex % kChannelsPerPort];
    track.Name(0, ColorName(tone.Color));
    if (const int port = trackIndex / kChannelsPerPort; port > 0)
        track.Port(0, port);
    track.ProgramChange(0, channel, tone.Timbre == ToneTimbre::Sine ? kMidiProgram : MidiProgramOf(tone.Timbre));
    SetBendRange(track, channel);
    if (stereo)
        track.Controller(0, channel, kMidiPanController, MidiPanOf(tone.Pan));
    track.PitchBend(0, channel, pitch.Bend);
    if (plan.Total > 0)
        WriteNotes(track, channel, pitch.Key, loudness, slot, plan);
    track.EndAt(plan.Total);
}

} // namespace

MidiScoreResult MakeMidiScore(const TCanvas& canvas, int width, int height, const ColorTable& table,
                              double durationS, double rangeDb, const std::string& title)
{
    MidiScoreResult result;
    const ConversionPlan plan = PlanConversion(width, height, table, durationS, rangeDb);
    if (!plan.Ok) {
        result.Error = plan.Error;
        return result;
    }
    const ColumnLoudness loudness(canvas, width, height, table, rangeDb);
    MidiFile file(kMidiTicksPerQuarter);
    MidiTrack& tempo = file.AddTrack();
    tempo.Name(0, title);
    tempo.Tempo(0, kMidiMicrosecondsPerQuarter);
    tempo.EndAt(plan.Total);
    for (int slot = 0; slot < table.ColorCount; ++slot) {
        if (!loudness.Sounds(slot))
            continue;
        const std::optional<MidiPitch> pitch = PitchOf(table.Tones[slot]);
        if (!pitch) {
            result.LeftOutSlots.push_back(slot);
            continue;
        }
        WriteColorTrack(file.AddTrack(), result.ColorTracks++, table.Tones[slot], *pitch, loudness, slot, plan,
                        IsStereo(table));
    }
    result.Ok = true;
    result.Bytes = file.Bytes();
    return result;
}
