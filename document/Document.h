#pragma once

#include "Conversion.h"
#include "ConversionSettings.h"
#include "DocumentChange.h"
#include "PictureRead.h"
#include "formats/soundfile/SoundFileKind.h"
#include "media/PictureSignal.h"
#include "media/Sound.h"
#include "palette/ColorTable.h"
#include "synth/ImageToSound.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class Scale;
class TBitmap;
struct ToneMapping;

struct ConversionReport {
    std::optional<std::string> Error; // why there is no new sound
    int SampleCount = 0;  // frames
    bool Stopped = false; // stopped early: the rest of the sound is silent
};

// The state of one open picture and its sound, which the window and the converter both
// drive: the picture, its colour table, the conversion settings, the sound and whether it
// has been saved. Every step that changes a part tells the observers which part changed, after
// the change. Lives on one thread; only ConvertSnapshot (Conversion.h) may run elsewhere.
class Document {
public:
    Document() = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // The observer hears every change until it is forgotten; the returned number names it.
    int Observe(DocumentObserver observer);
    void Forget(int observer);

    // Reads the picture file at path and takes its colour census (coarsening it when the
    // settings say so); shownName is the name the caption shows. The picture then replaces the
    // old picture and sound. A file that gives no picture changes nothing and comes back as
    // the reason.
    std::optional<PictureLoadError> OpenPicture(const std::string& path, const std::string& shownName);
    // The same in two steps, the reading elsewhere (ReadPicture, PictureRead.h): what the
    // reading needs from the present state, and the picture read taking the old one's place, or
    // its error, which changes nothing.
    PictureRequest RequestPicture(const std::string& path, const std::string& shownName) const;
    std::optional<PictureLoadError> TakePicture(PictureRead read);
    // Reads a WAV file in place of the sound; the picture goes and the palette is empty.
    // A file that cannot be read changes nothing and comes back as the message that says why,
    // which is empty when there is nothing to say (a cancelled channel question).
    std::optional<std::string> LoadSound(const std::string& path);

    void SetSettings(const ConversionSettings& settings);
    // The census and conversion in their plain, slow forms (for benchmarking); same results.
    void UseReferenceForms(bool reference) { m_bReferenceForms = reference; }

    // Tone changes; each tells the observers of the tones.
    void SetTone(int slot, const TColorTone& tone);
    void AssignNoteStep(int step);
    void AssignScale(const Scale& scale, int lowestNote, std::optional<int> highestNote);
    // By slot, or by colour for the slots whose colour the mapping holds; returns the number
    // of slots that took a tone (tells nobody when none did).
    int ApplyMapping(const ToneMapping& mapping, bool byColour);
    // Any other change of the table, such as the command line's tone options.
    void EditTones(const std::function<void(ColorTable&)>& edit);

    // What a conversion of the present state reads.
    ConversionInput Snapshot() const;
    // The present state's generation (ConversionInput::Generation).
    std::uint64_t GetGeneration() const { return m_nGeneration; }
    // Converts the present state and fills the result in as the sound.
    ConversionReport Convert(const ConversionCallbacks& callbacks = {});
    // Puts a converted sound in place of the old one; it counts as not saved.
    void Fill(ConvertedSound converted);
    // Whether a converted sound's floats are kept beside its samples for SaveSoundAs (the
    // default). The window saves from the samples alone and keeps no second copy of the sound.
    void KeepFloats(bool keep);
    // Writes the sound's samples: WAV, or FLAC, Ogg Vorbis, Opus or MP3 by the name's
    // extension, as the window saves. An earlier file of that name stays until the new one is
    // complete. Counts as saved after.
    std::optional<std::string> SaveSound(const std::string& path);
    // Writes a file of that kind as the converter does: lossy, 24-bit and float files from the
    // converted floats, the others from the samples. A lossy encoder keeps every tone up to
    // highestToneHz, as far as its format carries.
    std::optional<std::string> SaveSoundAs(const std::string& path, SoundFileKind kind, double highestToneHz);

    PictureSignal* GetPicture() const { return m_pPicture.get(); } // null while there is none
    // The picture's pixels, kept alive for whoever holds them (a conversion on another
    // thread) after the document has moved on to another picture; null while there is none.
    std::shared_ptr<const TBitmap> SharePixels() const;
    bool HasPicture() const { return m_pPicture != nullptr; }
    const ColorTable& GetTable() const { return m_Table; }
    const ConversionSettings& GetSettings() const { return m_Settings; }
    const Sound* GetSound() const { return m_pSound.get(); } // null while there is none
    std::shared_ptr<const Sound> ShareSound() const { return m_pSound; }
    bool HasSamples() const { return m_pSound && !m_pSound->Samples.empty(); }
    // A converted sound that has not been saved since.
    bool IsUnsaved() const { return m_bUnsaved; }
    // The picture or sound file opened last, as it was given; empty before the first.
    const std::string& GetPath() const { return m_Path; }
    // "Sonopix: NAME [N colors]" after a picture, "Sonopix: NAME" after a sound.
    const std::string& GetCaption() const { return m_Caption; }

private:
    void Tell(DocumentChange change);

    std::shared_ptr<PictureSignal> m_pPicture;
    // The 32 slots, default-constructed in slot order with the document, and ColorCount.
    ColorTable m_Table;
    ConversionSettings m_Settings;
    std::shared_ptr<const Sound> m_pSound;
    std::vector<float> m_Mix; // the floats of the last conversion; empty for a loaded sound
    bool m_bKeepsFloats = true;
    bool m_bUnsaved = false;
    bool m_bReferenceForms = false;
    std::string m_Path;
    std::uint64_t m_nGeneration = 0;
    std::string m_Caption = "Sonopix";
    std::vector<std::pair<int, DocumentObserver>> m_Observers;
    int m_nNextObserver = 1;
};
