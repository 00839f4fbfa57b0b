#pragma once

#include "ConvertOptions.h"
#include "document/Document.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class PlayableWaveSignal;
class StreamedSound;

// One run of the command line through the document the window uses: open the picture and take
// its census, give the table its tones, convert, save. Each step reports its failure as a value.
class ConvertJob {
public:
    explicit ConvertJob(ConvertOptions options);
    ~ConvertJob();
    ConvertJob(const ConvertJob&) = delete;
    ConvertJob& operator=(const ConvertJob&) = delete;

    // Loads the picture, takes its census and gives the table the options' tones.
    std::optional<std::string> PreparePicture();
    const std::string& Caption() const { return m_Document.GetCaption(); }
    // The damage the picture was decoded despite, empty for a whole picture.
    std::string PictureWarning() const;
    const ColorTable& Table() const { return m_Document.GetTable(); }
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

    // The converted sound, ready to play; null before Convert (or without the memory for it).
    PlayableWaveSignal* PlayableSound();

private:
    // Whether the sound goes to its file as it is made (StreamedSound) instead of being held:
    // the fast forms, when nothing else needs the whole sound (playing) and the output
    // is a file that can be written again where the encoder seeks.
    bool StreamsToFile() const;

    ConvertOptions m_Options;
    Document m_Document;
    std::unique_ptr<StreamedSound> m_pStreamed; // after Convert, when the sound streams
    std::unique_ptr<PlayableWaveSignal> m_pPlayable; // made by the first PlayableSound
};
