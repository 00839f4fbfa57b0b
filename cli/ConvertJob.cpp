/*
 * Carries out one conversion as the options describe it: checks the outputs, prepares the picture
 * and its tones, makes the sound and writes the files asked for. PreparePicture has to succeed
 * before the conversion, the stems and the MIDI score, which use the document's picture, tones and
 * settings. Convert leaves its result either in m_pStreamed or in the document, and saving the
 * sound and the stems depends on which of the two holds it. Failures come back as message texts,
 * and an empty optional means success.
 */
#include "ConvertJob.h"

#include "LossyTones.h"
#include "PictureOpening.h"
#include "SignalDeferral.h"
#include "TableSettings.h"
#include "audio/PlayableWaveSignal.h"
#include "core/AtomicFile.h"
#include "core/TBitmap.h"
#include "core/WholeFileSave.h"
#include "document/StreamedSound.h"
#include "formats/soundfile/SoundFileEncoder.h"
#include "formats/soundfile/MixEncoding.h"
#include "formats/soundfile/SoundFileSave.h"
#include "synth/SoundFinish.h"
#include "music/MidiScore.h"
#include "music/StemFiles.h"
#include "music/ToneMappingFile.h"
#include "media/PictureSignal.h"

#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>
#include <vector>

namespace {

// The sound's own messages name the temporary file; the user knows the final one.
// Why the sound cannot be saved at path, found before anything is written; nothing when it can.
std::optional<std::string> CannotSave(const std::string& path)
{
    if (const std::optional<FileError> error = AtomicFile::Probe(path))
        return "cannot write " + path + ": " + std::strerror(error->Number);
    return std::nullopt;
}

// Option and What are not owned; here they point to string literals. An empty Option marks a file
// given without an option, as the picture is.
struct NamedFile {
    std::string Path;
    const char* Option;
    const char* What; // what the file is, for the message
};

// Two names of one file: the same file where it exists, else the same place once links and
// "." and ".." are resolved.
bool SameFile(const std::string& a, const std::string& b)
{
    // This catches links to one file under different names, but it fails when a file is missing,
    // as a new output usually is. The comparison of resolved paths below then decides, so
    // "./a.wav" and "a.wav" still match.
    std::error_code error;
    if (std::filesystem::equivalent(a, b, error))
        return true;
    // weakly_canonical accepts a path whose last parts do not exist yet. If a path cannot be
    // resolved, the two names count as different.
    const std::filesystem::path first = std::filesystem::weakly_canonical(std::filesystem::absolute(a, error), error);
    if (error)
        return false;
    const std::filesystem::path second = std::filesystem::weakly_canonical(std::filesystem::absolute(b, error), error);
    return !error && first == second;
}

// The probe for writing comes last, so a directory or a name clash gets its own message first.
// Comparing with the inputs keeps a conversion from replacing the picture or mapping it was made
// from.
std::optional<std::string> CheckOutputFile(const NamedFile& output, const std::vector<NamedFile>& inputs,
                                           const std::vector<NamedFile>& earlierOutputs)
{
    std::error_code error;
    if (std::filesystem::is_directory(output.Path, error))
        return output.Path + ": is a directory; give a file name with " + output.Option;
    for (const NamedFile& input : inputs) {
        // An input's path is empty when its option was not given, and is passed over.
        if (!input.Path.empty() && SameFile(output.Path, input.Path))
            return output.Path + ": is " + input.What + " itself" + (*input.Option ? std::string(" (") + input.Option + ")" : "") +
                   "; give another name with " + output.Option;
    }
    for (const NamedFile& other : earlierOutputs) {
        if (SameFile(output.Path, other.Path))
            return output.Path + ": is named by both " + other.Option + " and " + output.Option +
                   "; give each file its own name";
    }
    return CannotSave(output.Path);
}

// The stems' folder is made when it is missing (its parent must exist).
std::optional<std::string> PrepareFolder(const std::string& folder)
{
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
        return std::nullopt;
    if (std::filesystem::exists(folder, error))
        return folder + ": is no folder; give a folder for the stems with --stems";
    // Makes one level only, so a missing parent ends in the error message. A folder that already
    // exists is accepted with whatever it holds.
    if (!std::filesystem::create_directory(folder, error))
        return "cannot make the folder " + folder + ": " + error.message();
    return std::nullopt;
}

// The kind of file the output name and depth ask for; nothing for the program's own 16-bit WAV.
std::optional<SoundFileKind> OutputKind(const std::string& path, SampleDepth depth)
{
    const std::optional<SoundFileKind> kind = EncodedKindForPath(path);
    // Depth matters to FLAC and WAV only. A FLAC name gives Flac24 at 24 bits and Flac at 16; the
    // other encoded kinds are returned as they are.
    if (kind == SoundFileKind::Flac && depth == SampleDepth::Pcm24)
        return SoundFileKind::Flac24;
    // For a name without an encoded kind at 16 bits this returns the empty value, which callers
    // take as the program's own WAV. Only the deeper WAV files reach the last line.
    if (kind || depth == SampleDepth::Pcm16)
        return kind;
    return depth == SampleDepth::Pcm24 ? SoundFileKind::Wav24 : SoundFileKind::WavFloat;
}

std::string BaseName(const std::string& path)
{
    // Drops the folders and the last extension: "pics/cat.png" gives "cat".
    return std::filesystem::path(path).stem().string();
}

} // namespace

ConvertJob::ConvertJob(ConvertOptions options) : m_Options(std::move(options)) {}

ConvertJob::~ConvertJob() = default;

// The mapping is read first, so a bad mapping file ends the job before the picture is opened.
std::optional<std::string> ConvertJob::PreparePicture()
{
    std::optional<ToneMapping> mapping;
    if (!m_Options.MappingPath.empty()) {
        MappingRead read = ToneMappingFile::Load(m_Options.MappingPath);
        if (!read.Mapping)
            return read.Error;
        // A mapping of colours alone has no slots to go by, so it is refused unless matching by
        // colour was asked for.
        if (read.Mapping->ColorsOnly && !m_Options.MappingByColor)
            return m_Options.MappingPath + ": holds colours and their tones only; give it with --by-colour";
        mapping = read.Mapping;
    }
    m_Document.UseReferenceForms(m_Options.ReferencePaths);
    m_Document.SetSettings(
        {m_Options.DurationS, m_Options.RangeDb, m_Options.Downgrade, m_Options.Sound.FadeMs, m_Options.Sound.Dither});
    if (std::optional<std::string> error = OpenPicture(m_Options.PicturePath, m_Document))
        return error;
    // The function borrows the local mapping by reference, so it may run only during this call. A
    // null pointer tells ApplyTableSettings that no mapping was given.
    m_Document.EditTones([&](ColorTable& table) { ApplyTableSettings(m_Options, table, mapping ? &*mapping : nullptr); });
    return std::nullopt;
}

std::string ConvertJob::PictureWarning() const
{
    return m_Document.HasPicture() ? m_Document.GetPicture()->GetLoadWarning() : std::string();
}

int ConvertJob::ColumnCount() const
{
    return m_Document.HasPicture() ? m_Document.GetPicture()->GetWidth() : 0;
}

// Meant to run before the conversion, so that a bad name does not cost the whole work. With
// --palette only the saved mapping is checked, because the sound, MIDI and stems names belong to a
// conversion.
std::optional<std::string> ConvertJob::CheckOutput() const
{
    const bool converting = !m_Options.PaletteOnly;
    if (std::optional<SoundFileKind> kind = EncodedKindForPath(m_Options.OutputPath); converting && kind) {
        if (std::optional<std::string> reason = SoundFileEncoder::CannotWrite(*kind))
            return m_Options.OutputPath + ": " + *reason;
    }
    const std::vector<NamedFile> inputs = {{m_Options.PicturePath, "", "the picture"},
                                           {m_Options.MappingPath, "--mapping", "the tone mapping"}};
    std::vector<NamedFile> outputs;
    if (converting) {
        outputs.push_back({m_Options.OutputPath, "-o", ""});
        outputs.push_back({m_Options.MidiPath, "--midi", ""});
    }
    outputs.push_back({m_Options.SaveMappingPath, "--save-mapping", ""});
    std::vector<NamedFile> checked;
    for (const NamedFile& output : outputs) {
        if (output.Path.empty())
            continue;
        // Each output is compared with those already accepted, so "-o x --midi x" is refused at
        // the second, naming both options.
        if (std::optional<std::string> error = CheckOutputFile(output, inputs, checked))
            return error;
        checked.push_back(output);
    }
    // Left to the end so that a refused file name leaves no new folder behind.
    if (converting && !m_Options.StemsFolder.empty())
        return PrepareFolder(m_Options.StemsFolder);
    return std::nullopt;
}

bool ConvertJob::StreamsToFile() const
{
    // Playing needs the document's sound in memory, which PlayableSound reads and the streamed way
    // does not make.
    return !m_Options.ReferencePaths && !m_Options.Play &&
           !AtomicFile::WritesInPlace(m_Options.OutputPath);
}

ConversionReport ConvertJob::Convert(const ConversionCallbacks& callbacks)
{
    if (StreamsToFile()) {
        auto streamed = std::make_unique<StreamedSound>(m_Document.Snapshot());
        // If the streamed sound cannot be set up, the conversion falls through to the one in
        // memory. Once measuring has begun there is no such second try: its error is returned, and
        // m_pStreamed stays empty.
        if (streamed->Ok()) {
            ConversionReport report = streamed->Measure(callbacks);
            if (!report.Error)
                m_pStreamed = std::move(streamed);
            return report;
        }
    }
    return m_Document.Convert(callbacks);
}

std::optional<std::string> ConvertJob::Save()
{
    const std::string& path = m_Options.OutputPath;
    // The streamed sound is asked for first, because the document holds no sound after a streamed
    // conversion. The probe is made only for an empty kind, the program's own 16-bit WAV.
    if (m_pStreamed) {
        SignalDeferral deferral;
        const std::optional<SoundFileKind> kind = OutputKind(path, m_Options.Sound.Depth);
        if (!kind) {
            if (std::optional<std::string> error = CannotSave(path))
                return error;
        }
        return m_pStreamed->Save(path, kind, HighestHeardHz(m_Document.GetTable()));
    }
    if (!m_Document.GetSound())
        return "cannot write " + path;
    SignalDeferral deferral;
    // An encoded file is made in memory first, so only the program's own WAV file is probed
    // beforehand.
    if (std::optional<SoundFileKind> kind = OutputKind(path, m_Options.Sound.Depth))
        return m_Document.SaveSoundAs(path, *kind, HighestHeardHz(m_Document.GetTable()));
    if (std::optional<std::string> error = CannotSave(path))
        return error;
    return m_Document.SaveSound(path);
}

// Needs a finished conversion of either sort and a picture in the document. sound is null after a
// streamed one, and is read only in the branch without m_pStreamed, where the first check has
// shown it to be there. The leading "::" is needed because the plain name would find this method
// instead of the free function.
std::optional<std::string> ConvertJob::SaveStems(std::vector<std::string>& paths)
{
    const Sound* sound = m_Document.GetSound();
    if (!sound && !m_pStreamed)
        return "no sound to split into stems";
    StemRequest request;
    request.Folder = m_Options.StemsFolder;
    request.Name = BaseName(m_Options.PicturePath);
    request.Float = m_Options.FloatStems;
    request.FadeMs = m_Options.Sound.FadeMs;
    request.Dither = m_Options.Sound.Dither;
    SignalDeferral deferral;
    PictureSignal& picture = *m_Document.GetPicture();
    const ConversionSettings& settings = m_Document.GetSettings();
    StemReport report =
        m_pStreamed ? SaveStreamedStems(request, *picture.GetBitmap(), picture.GetWidth(), picture.GetHeight(),
                                        m_Document.GetTable(), settings.DurationS, settings.RangeDb,
                                        StreamedMix{m_pStreamed->Samples16(), m_pStreamed->Peak()})
                    : ::SaveStems(request, picture.GetBitmap()->Canvas(), picture.GetWidth(), picture.GetHeight(),
                                  m_Document.GetTable(), settings.DurationS, settings.RangeDb, *sound);
    // Set even when an error is returned, so the caller also gets the paths reported by a run that
    // failed.
    paths = report.Paths;
    return report.Error;
}

// Works from the picture, the tones and the settings, not from the sound, so it does not depend on
// Convert. The summary is filled in before the first file is written.
std::optional<std::string> ConvertJob::SaveMidi(std::string& summary, std::vector<std::string>& paths)
{
    PictureSignal& picture = *m_Document.GetPicture();
    const ConversionSettings& settings = m_Document.GetSettings();
    const ColorTable& table = m_Document.GetTable();
    const Scale* scale = m_Options.ScaleNotes ? &*m_Options.ScaleNotes : nullptr;
    const MidiScoreResult score = MakeMidiScore(picture.GetBitmap()->Canvas(), picture.GetWidth(), picture.GetHeight(),
                                                table, settings.DurationS, settings.RangeDb,
                                                BaseName(m_Options.PicturePath), scale);
    if (!score.Ok())
        return score.Error;
    summary = std::to_string(score.ColorTracks) + (score.ColorTracks == 1 ? " colour track" : " colour tracks");
    if (score.Files.size() > 1)
        summary += ", 15 to a file for General MIDI's 15 channels besides the drums";
    // Each slot left out adds its own clause, so the summary grows by one "; slot N (...)" for
    // each.
    for (int slot : score.LeftOutSlots)
        summary += "; slot " + std::to_string(slot) + " (" + LabelText(table.Tones[slot], '.') +
                   ") is beyond MIDI's notes and left out";
    SignalDeferral deferral;
    for (std::size_t part = 0; part < score.Files.size(); ++part) {
        const std::vector<std::uint8_t>& bytes = score.Files[part];
        // Parts are numbered from 1. The path is added before the write, so after a failure the
        // last path is the file that failed, and the parts written before it stay on disk.
        paths.push_back(MidiPartPath(m_Options.MidiPath, static_cast<int>(part) + 1));
        if (std::optional<std::string> error = SaveWholeFile(paths.back(), bytes.data(), bytes.size()))
            return error;
    }
    return std::nullopt;
}

std::optional<std::string> ConvertJob::SaveMapping()
{
    SignalDeferral deferral;
    // Saves the table as it stands, with the changes that PreparePicture made from the mapping and
    // the options.
    return ToneMappingFile::Save(MappingOf(m_Document.GetTable()), m_Options.SaveMappingPath);
}

// The job keeps ownership, so the pointer is good only while the job lives. The object is made on
// the first call and handed out again later. Null means there is no sound in memory or that it
// could not be taken over.
PlayableWaveSignal* ConvertJob::PlayableSound()
{
    const Sound* sound = m_Document.GetSound();
    if (!sound)
        return nullptr;
    if (!m_pPlayable) {
        auto playable = std::make_unique<PlayableWaveSignal>();
        // Stored in the member only after this succeeds, so a failed call leaves nothing half made
        // and the next one tries again.
        if (!playable->TakeSound(*sound))
            return nullptr;
        m_pPlayable = std::move(playable);
    }
    return m_pPlayable.get();
}
