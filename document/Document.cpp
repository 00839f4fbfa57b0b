/*
 * Holds one picture with its tones, settings and sound, and tells observers after a change.
 * Opening a picture or loading a sound reads first and replaces the state only once the reading
 * has succeeded. Convert takes a snapshot, converts it and passes the sound to Fill, which is also
 * the way in for a sound converted elsewhere. Tell raises the generation for changes a conversion
 * would read, so that a late result can be told from a current one.
 */
#include "Document.h"

#include "core/TBitmap.h"
#include "core/WholeFileSave.h"
#include "formats/soundfile/MixEncoding.h"
#include "formats/soundfile/SoundFileSave.h"
#include "formats/wav/WaveFileSave.h"
#include "media/WaveSignal.h"
#include "music/Scale.h"
#include "music/ToneMapping.h"
#include "palette/census/ColorCensus.h"

#include <algorithm>
#include <cassert>
#include <new>

namespace {

// A WAV file of the sound, written whole or not at all.
std::optional<std::string> SaveWave(const std::string& path, const Sound& sound)
{
    WaveFormat format = MonoPcm16Format(static_cast<std::uint32_t>(sound.RateHz));
    format.Channels = static_cast<std::uint16_t>(sound.Channels);
    // The count is of samples over all channels, not of frames.
    return SaveWaveFile(path, format, sound.Samples.data(), static_cast<int>(sound.Samples.size()));
}

// Lossy files with their peak at -1 dBFS, deeper ones at their depth, each from the same floats.
std::optional<std::string> SaveMix(const std::string& path, SoundFileKind kind, std::span<const float> mix, int rateHz,
                                   int channels, double highestToneHz)
{
    EncodedSound encoded;
    // SaveSoundAs sends only lossy, 24-bit and float kinds here, so the last branch is left with
    // the float WAV. Only the lossy encoder needs the highest tone.
    if (IsLossyKind(kind))
        encoded = EncodeLossyMix(kind, mix, rateHz, channels, highestToneHz);
    else if (kind == SoundFileKind::Wav24 || kind == SoundFileKind::Flac24)
        encoded = SoundFileEncoder::Encode24(kind, MixToPcm24(mix), rateHz, channels);
    else
        encoded = SoundFileEncoder::Encode(kind, std::span<const float>(MixToFloat(mix)), rateHz, channels);
    if (!encoded.Ok())
        return path + ": " + *encoded.Error;
    return SaveWholeFile(path, encoded.Bytes.data(), encoded.Bytes.size());
}

} // namespace

int Document::Observe(DocumentObserver observer)
{
    m_Observers.emplace_back(m_nNextObserver, std::move(observer));
    // Numbers only count up and are not given out again, so forgetting an old number cannot remove
    // a later observer.
    return m_nNextObserver++;
}

void Document::Forget(int observer)
{
    std::erase_if(m_Observers, [observer](const auto& entry) { return entry.first == observer; });
}

// A copy, so that an observer may forget itself or others while it hears the change.
void Document::Tell(DocumentChange change)
{
    // Raised before anyone is told, so an observer that takes a snapshot gets the new number. The
    // sound is a conversion's result, not its input, and leaves the number alone.
    if (change != DocumentChange::Sound)
        ++m_nGeneration;
    // An observer forgotten during this round is still called from the copy; one added during it
    // first hears the next change.
    const auto observers = m_Observers;
    for (const auto& [id, observer] : observers)
        observer(change);
}

std::optional<PictureLoadError> Document::OpenPicture(const std::string& path, const std::string& shownName)
{
    // The two-step route run in one go on the calling thread.
    return TakePicture(ReadPicture(RequestPicture(path, shownName)));
}

PictureRequest Document::RequestPicture(const std::string& path, const std::string& shownName) const
{
    return PictureRequest{path, shownName, m_Table, m_Settings.Downgrade, m_bReferenceForms};
}

std::optional<PictureLoadError> Document::TakePicture(PictureRead read)
{
    // Leaves before any member is touched, which is what keeps the old picture and sound on a
    // failure.
    if (read.Error)
        return std::move(read.Error);
    m_Caption = std::move(read.Caption);
    // The table comes with the reading and replaces the tones the document holds by now.
    m_Table = std::move(read.Table);
    m_pPicture = std::move(read.Picture);
    m_pSound.reset();
    m_Mix.clear();
    m_bUnsaved = false;
    m_Path = std::move(read.Path);
    // Told only after all members are set, so no observer meets the new picture beside the old
    // sound. The generation grows by two here, for the picture and the tones.
    Tell(DocumentChange::Picture);
    Tell(DocumentChange::Sound);
    Tell(DocumentChange::Tones);
    return std::nullopt;
}

std::optional<std::string> Document::LoadSound(const std::string& path)
{
    WaveSignal reader;
    // An empty message is still an error: the optional holds a value, so the document stays as it
    // was.
    if (std::optional<std::string> error = reader.LoadFile(path.c_str()))
        return error;
    m_pPicture.reset();
    m_pSound = std::make_shared<const Sound>(reader.ToSound());
    // A loaded sound has no floats, and it already exists as a file, so it does not count as
    // unsaved.
    m_Mix.clear();
    m_bUnsaved = false;
    m_Path = path;
    m_Caption = "Sonopix: " + FileNamePart(path);
    // No picture, so no colours: the palette is empty until the next picture.
    m_Table.ColorCount = 0;
    Tell(DocumentChange::Picture);
    Tell(DocumentChange::Sound);
    Tell(DocumentChange::Tones);
    return std::nullopt;
}

void Document::SetSettings(const ConversionSettings& settings)
{
    // Equal settings leave the generation alone, so a conversion already under way still matches
    // the present state.
    if (settings == m_Settings)
        return;
    m_Settings = settings;
    Tell(DocumentChange::Settings);
}

void Document::SetTone(int slot, const TColorTone& tone)
{
    // A slot outside the table, a negative one included, makes at() throw before anything changes
    // or anyone is told.
    m_Table.Tones.at(static_cast<std::size_t>(slot)) = tone;
    Tell(DocumentChange::Tones);
}

void Document::AssignNoteStep(int step)
{
    AssignNotes(step, m_Table.Tones.data(), kColorTableSize);
    Tell(DocumentChange::Tones);
}

// The leading :: in the body picks the free function; without it the name would find this member.
void Document::AssignScale(const Scale& scale, int lowestNote, std::optional<int> highestNote)
{
    ::AssignScale(scale, lowestNote, highestNote, m_Table.Tones.data(), kColorTableSize);
    Tell(DocumentChange::Tones);
}

int Document::ApplyMapping(const ToneMapping& mapping, bool byColour)
{
    // A mapping by slot counts as changing the whole table; only one by colour can report fewer
    // slots, or 0.
    int changed = kColorTableSize;
    if (byColour)
        changed = ApplyByColor(mapping, m_Table);
    else
        ApplyBySlot(mapping, m_Table);
    if (changed > 0)
        Tell(DocumentChange::Tones);
    return changed;
}

void Document::EditTones(const std::function<void(ColorTable&)>& edit)
{
    // What edit did is not compared with the table before, so observers are told even if it
    // changed nothing.
    edit(m_Table);
    Tell(DocumentChange::Tones);
}

std::shared_ptr<const TBitmap> Document::SharePixels() const
{
    if (!m_pPicture || !m_pPicture->GetBitmap())
        return nullptr;
    // Shares the ownership of the whole picture, so its bitmap lives as long as the pointer.
    return std::shared_ptr<const TBitmap>(m_pPicture, m_pPicture->GetBitmap());
}

ConversionInput Document::Snapshot() const
{
    // The values follow the order of ConversionInput's fields. The table and settings are copied,
    // while the picture is shared, so later tone changes do not reach the snapshot.
    return ConversionInput{m_pPicture, m_Table, m_Settings, m_bReferenceForms, m_nGeneration};
}

ConversionReport Document::Convert(const ConversionCallbacks& callbacks)
{
    ConvertedSound converted = ConvertSnapshot(Snapshot(), callbacks);
    ConversionReport report;
    report.Error = std::move(converted.Error);
    // Without a new sound Fill is not reached, and the old sound stays.
    if (report.Error)
        return report;
    // Samples of all channels lie in one vector: 441000 samples in 2 channels are 220500 frames.
    // Counted before Fill, which takes the samples away; the max keeps a channel count of 0 from
    // becoming the divisor.
    report.SampleCount = static_cast<int>(converted.Result.Samples.size()) / std::max(converted.Result.Channels, 1);
    report.Stopped = converted.Stopped;
    Fill(std::move(converted));
    return report;
}

void Document::Fill(ConvertedSound converted)
{
    // A new object instead of overwriting the old one, so whoever holds the earlier sound through
    // ShareSound keeps it unchanged.
    m_pSound = std::make_shared<const Sound>(std::move(converted.Result));
    // Floats that are not kept are cleared, so that those of an earlier conversion never stand
    // beside the new samples.
    if (m_bKeepsFloats)
        m_Mix = std::move(converted.Mix);
    else
        m_Mix.clear();
    // A sound without samples leaves nothing to save.
    m_bUnsaved = !m_pSound->Samples.empty();
    Tell(DocumentChange::Sound);
}

void Document::KeepFloats(bool keep)
{
    m_bKeepsFloats = keep;
    // Swapping with an empty vector gives the memory back; clear() would keep it reserved.
    if (!keep)
        std::vector<float>().swap(m_Mix);
}

std::optional<std::string> Document::SaveSound(const std::string& path)
{
    if (!m_pSound)
        return "There is no sound to save. Convert a picture first.";
    // A name that stands for no encoded kind is written as WAV.
    const std::optional<SoundFileKind> kind = EncodedKindForPath(path);
    std::optional<std::string> error = kind ? SaveSoundFile(path, *kind, m_pSound->Samples, m_pSound->RateHz, m_pSound->Channels)
                                            : SaveWave(path, *m_pSound);
    if (!error)
        m_bUnsaved = false;
    return error;
}

std::optional<std::string> Document::SaveSoundAs(const std::string& path, SoundFileKind kind, double highestToneHz)
{
    if (!m_pSound)
        return "There is no sound to save. Convert a picture first.";
    // These kinds are made from the floats, not from the samples already rounded to 16 bits.
    const bool fromMix = IsLossyKind(kind) || kind == SoundFileKind::Wav24 || kind == SoundFileKind::Flac24 ||
                         kind == SoundFileKind::WavFloat;
    assert((!fromMix || m_bKeepsFloats) && "a document that keeps no floats saves through SaveSound");
    // Where asserts are compiled out, this test returns the error instead.
    if (fromMix && !m_bKeepsFloats)
        return path + ": the sound's floats are not kept";
    std::optional<std::string> error;
    // The encoders take copies of the sound (resampled for Opus, scaled, shifted): memory that
    // may run out after the conversion had enough.
    try {
        error = fromMix ? SaveMix(path, kind, m_Mix, m_pSound->RateHz, m_pSound->Channels, highestToneHz)
                        : SaveSoundFile(path, kind, m_pSound->Samples, m_pSound->RateHz, m_pSound->Channels);
    } catch (const std::bad_alloc&) {
        // Becomes an ordinary error, so the sound stays marked as unsaved and the caller can try
        // another kind.
        error = path + ": there is not enough memory to encode the sound";
    }
    if (!error)
        m_bUnsaved = false;
    return error;
}
