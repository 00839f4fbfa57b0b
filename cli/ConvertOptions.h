#pragma once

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
    bool Downgrade = true;
    std::vector<ToneSetting> Tones;  // in the order given
    std::vector<int> DisabledSlots; // in the order given
    bool PaletteOnly = false;
    bool Play = false; // play the sound to its end once it is written
    bool ReferencePaths = false; // the plain, slow census and conversion, for benchmarking
};
