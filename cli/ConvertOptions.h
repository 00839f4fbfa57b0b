#pragma once

#include "SoundDesign.h"
#include "music/Scale.h"

#include <optional>
#include <string>
#include <vector>

// A tone given to one slot of the colour table: a note (name index 0..11 over NoteNames and an
// octave) or a free frequency.
struct ToneSetting {
    int Slot = 0;
    bool IsNote = true;
    int NameIndex = 0;
    int Octave = 0;
    double FrequencyHz = 0.0;
};

// What the command line asks for, with the window's defaults. Duration and range are already
// rounded to single precision, as the window reads its boxes.
struct ConvertOptions {
    std::string PicturePath;
    std::string OutputPath; // the picture's name with ".wav" unless given
    double DurationS = 5.0;
    double RangeDb = 60.0;
    int NoteStep = 6;
    bool NoteStepGiven = false;
    std::optional<Scale> ScaleNotes;   // in place of the note step
    std::optional<int> LowestNote;     // where the scale starts
    std::optional<int> HighestNote;    // past which the scale folds back
    std::string MappingPath;           // a tone mapping to load, by slot
    bool MappingByColor = false;       // ... or by colour
    std::string SaveMappingPath;
    std::string StemsFolder;           // one WAV file per sounding colour
    bool FloatStems = false;
    std::string MidiPath;
    bool Downgrade = true;
    std::vector<ToneSetting> Tones;  // in the order given
    std::vector<int> DisabledSlots; // in the order given
    SoundDesignOptions Sound;
    bool PaletteOnly = false;
    bool Play = false; // play the sound to its end once it is written
    bool ReferencePaths = false; // the plain, slow census and conversion, for benchmarking
    std::string SoundInfoPath;   // a sound to describe in place of a conversion
    std::optional<int> SoundChannel; // 0 left, 1 right, for --sound-info
};
