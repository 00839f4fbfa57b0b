#pragma once

#include "ConvertOptions.h"
#include "formats/soundfile/SoundFileKind.h"
#include "palette/ColorTable.h"
#include "synth/ImageToSound.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class PictureSignal;
class PlayableWaveSignal;

struct ConversionReport {
    bool Ok = false;
    std::string Error;   // why there is no sound, when !Ok
    int SampleCount = 0;
    bool Stopped = false; // stopped early: the rest of the sound is silent
};

// One run of the command line, step by step as the window goes: open the picture and take its
// census, give the table its tones, convert, save. Each step reports its failure as a value.
class ConvertJob {
public:
    explicit ConvertJob(ConvertOptions options);
    ~ConvertJob();
    ConvertJob(const ConvertJob&) = delete;
    ConvertJob& operator=(const ConvertJob&) = delete;

    // Loads the picture, takes its census and gives the table the options' tones.
    std::optional<std::string> PreparePicture();
    const std::string& Caption() const { return m_Caption; }
    // The damage the picture was decoded despite, empty for a whole picture.
    std::string PictureWarning() const;
    const ColorTable& Table() const { return m_Table; }
    int ColumnCount() const;

    // Refuses an output path that cannot be written or that names the picture itself, before
    // a long conversion is spent on it.
    std::optional<std::string> CheckOutput() const;
    ConversionReport Convert(const ConversionCallbacks& callbacks);
    // Writes the converted sound; an earlier file of that name stays until the new one is complete.
    std::optional<std::string> Save();
    // The further files the options ask for, each written whole or not at all. A stopped
    // conversion's sound has no stems.
    std::optional<std::string> SaveStems(std::vector<std::string>& paths);
    // A score of more than 15 colours goes on in further files beside the first, named in paths.
    std::optional<std::string> SaveMidi(std::string& summary, std::vector<std::string>& paths);
    std::optional<std::string> SaveMapping();

    // The converted sound; null before Convert.
    PlayableWaveSignal* Sound() { return m_pSound.get(); }

private:
    std::optional<std::string> SaveEncoded(const std::string& path, SoundFileKind kind);
    std::optional<std::string> EncodeAndSave(const std::string& path, SoundFileKind kind);

    ConvertOptions m_Options;
    std::vector<float> m_Mix; // the converted floats, faded: the source of every file
    int m_nChannels = 1;
    std::unique_ptr<PictureSignal> m_pPicture;
    std::unique_ptr<PlayableWaveSignal> m_pSound;
    ColorTable m_Table;
    std::string m_Caption;
};
