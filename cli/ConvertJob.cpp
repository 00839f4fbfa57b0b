#include "ConvertJob.h"

#include "LossyTones.h"
#include "PictureOpening.h"
#include "SignalDeferral.h"
#include "TableSettings.h"
#include "audio/PlayableWaveSignal.h"
#include "core/AtomicFile.h"
#include "core/TBitmap.h"
#include "core/TCanvas.h"
#include "core/WholeFileSave.h"
#include "formats/soundfile/SoundFileEncoder.h"
#include "formats/soundfile/MixEncoding.h"
#include "formats/soundfile/SoundFileSave.h"
#include "synth/SoundFinish.h"
#include "music/MidiScore.h"
#include "music/StemFiles.h"
#include "music/ToneMappingFile.h"
#include "media/PictureSignal.h"
#include "media/WaveSignal.h"
#include "palette/census/ColorCensus.h"
#include "platform/MessageBox.h"

#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>
#include <vector>

namespace {

// Collects the texts of the message boxes shown while it lives, instead of printing them.
class MessageCapture {
public:
    MessageCapture()
    {
        m_Previous = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            m_Texts += (m_Texts.empty() ? "" : "; ") + request.Text;
            return IDOK;
        });
    }
    ~MessageCapture() { SetMessageBoxHandler(m_Previous); }
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    const std::string& Texts() const { return m_Texts; }

private:
    MessageBoxHandler m_Previous;
    std::string m_Texts;
};

// The sound's own messages name the temporary file; the user knows the final one.
// Why the sound cannot be saved at path, found before anything is written; nothing when it can.
std::optional<std::string> CannotSave(const std::string& path)
{
    if (const int error = TAtomicFile::Probe(path))
        return "cannot write " + path + ": " + std::strerror(error);
    return std::nullopt;
}

struct NamedFile {
    std::string Path;
    const char* Option;
    const char* What; // what the file is, for the message
};

// Two names of one file: the same file where it exists, else the same place once links and
// "." and ".." are resolved.
bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code error;
    if (std::filesystem::equivalent(a, b, error))
        return true;
    const std::filesystem::path first = std::filesystem::weakly_canonical(std::filesystem::absolute(a, error), error);
    if (error)
        return false;
    const std::filesystem::path second = std::filesystem::weakly_canonical(std::filesystem::absolute(b, error), error);
    return !error && first == second;
}

std::optional<std::string> CheckOutputFile(const NamedFile& output, const std::vector<NamedFile>& inputs,
                                           const std::vector<NamedFile>& earlierOutputs)
{
    std::error_code error;
    if (std::filesystem::is_directory(output.Path, error))
        return output.Path + ": is a directory; give a file name with " + output.Option;
    for (const NamedFile& input : inputs) {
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
    if (!std::filesystem::create_directory(folder, error))
        return "cannot make the folder " + folder + ": " + error.message();
    return std::nullopt;
}

// The kind of file the output name and depth ask for; nothing for the program's own 16-bit WAV.
std::optional<SoundFileKind> OutputKind(const std::string& path, SampleDepth depth)
{
    const std::optional<SoundFileKind> kind = EncodedKindForPath(path);
    if (kind == SoundFileKind::Flac && depth == SampleDepth::Pcm24)
        return SoundFileKind::Flac24;
    if (kind || depth == SampleDepth::Pcm16)
        return kind;
    return depth == SampleDepth::Pcm24 ? SoundFileKind::Wav24 : SoundFileKind::WavFloat;
}

std::string BaseName(const std::string& path)
{
    return std::filesystem::path(path).stem().string();
}

} // namespace

ConvertJob::ConvertJob(ConvertOptions options) : m_Options(std::move(options)) {}

ConvertJob::~ConvertJob() = default;

std::string ConvertJob::PictureWarning() const
{
    return m_pPicture ? m_pPicture->GetLoadWarning() : std::string();
}

std::optional<std::string> ConvertJob::PreparePicture()
{
    std::optional<ToneMapping> mapping;
    if (!m_Options.MappingPath.empty()) {
        MappingRead read = ToneMappingFile::Load(m_Options.MappingPath);
        if (!read.Mapping)
            return read.Error;
        if (read.Mapping->ColorsOnly && !m_Options.MappingByColor)
            return m_Options.MappingPath + ": holds colours and their tones only; give it with --by-colour";
        mapping = read.Mapping;
    }
    m_pPicture = std::make_unique<PictureSignal>(nullptr);
    if (std::optional<std::string> error = OpenPicture(m_Options.PicturePath, *m_pPicture))
        return error;
    const auto countColors = m_Options.ReferencePaths ? CountColorsReference : CountColors;
    m_Caption = countColors(m_Options.PicturePath, m_pPicture->GetBitmap()->Canvas(), m_pPicture->GetWidth(),
                            m_pPicture->GetHeight(), m_Options.Downgrade, m_Table);
    ApplyTableSettings(m_Options, m_Table, mapping ? &*mapping : nullptr);
    return std::nullopt;
}

int ConvertJob::ColumnCount() const
{
    return m_pPicture ? m_pPicture->GetWidth() : 0;
}

std::optional<std::string> ConvertJob::CheckOutput() const
{
    const bool converting = !m_Options.PaletteOnly;
    if (std::optional<SoundFileKind> kind = EncodedKindForPath(m_Options.OutputPath);
        converting && kind && !SoundFileEncoder::CanWrite(*kind))
        return m_Options.OutputPath + ": this system's libsndfile writes no " + std::string(SoundFileKindName(*kind));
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
        if (std::optional<std::string> error = CheckOutputFile(output, inputs, checked))
            return error;
        checked.push_back(output);
    }
    if (converting && !m_Options.StemsFolder.empty())
        return PrepareFolder(m_Options.StemsFolder);
    return std::nullopt;
}

ConversionReport ConvertJob::Convert(const ConversionCallbacks& callbacks)
{
    ConversionReport report;
    const auto convertPicture = m_Options.ReferencePaths ? ConvertPictureReference : ConvertPicture;
    ConversionResult result = convertPicture(m_pPicture->GetBitmap()->Canvas(), m_pPicture->GetWidth(),
                                             m_pPicture->GetHeight(), m_Table, m_Options.DurationS,
                                             m_Options.RangeDb, callbacks);
    if (!result.Ok) {
        report.Error = result.Error;
        return report;
    }
    m_pSound = std::make_unique<PlayableWaveSignal>(nullptr);
    const int count = static_cast<int>(result.Samples.size());
    if (!m_pSound->SetLength(count)) {
        report.Error = "not enough memory for a sound of " + std::to_string(count) + " samples";
        return report;
    }
    FadeEnds(result.Samples, result.Channels, m_Options.Sound.FadeMs);
    m_nChannels = result.Channels;
    // A silent sound (all colours disabled, say) keeps its zero samples; it is still a sound.
    const auto fill = m_Options.Sound.Dither ? &WaveSignal::FillFromFloatsDithered : &WaveSignal::FillFromFloats;
    (m_pSound.get()->*fill)(result.Samples.data(), static_cast<int>(kSampleRate), static_cast<short>(m_nChannels));
    m_Mix = std::move(result.Samples);
    report.Ok = true;
    report.SampleCount = count / m_nChannels;
    report.Stopped = result.Stopped;
    return report;
}

// Lossy files come from the float mix, deeper ones from the same floats at their depth, 16-bit
// ones from the sound object's samples.
std::optional<std::string> ConvertJob::SaveEncoded(const std::string& path, SoundFileKind kind)
{
    // The encoders take copies of the sound (resampled for Opus, scaled, shifted): memory that
    // may run out after the conversion had enough.
    try {
        return EncodeAndSave(path, kind);
    } catch (const std::bad_alloc&) {
        return path + ": there is not enough memory to encode the sound";
    }
}

std::optional<std::string> ConvertJob::EncodeAndSave(const std::string& path, SoundFileKind kind)
{
    const int rate = static_cast<int>(kSampleRate);
    const std::span<const float> mix(m_Mix);
    EncodedSound encoded;
    if (IsLossyKind(kind))
        encoded = EncodeLossyMix(kind, mix, rate, m_nChannels, HighestHeardHz(m_Table));
    else if (kind == SoundFileKind::Wav24 || kind == SoundFileKind::Flac24)
        encoded = SoundFileEncoder::Encode24(kind, MixToPcm24(mix), rate, m_nChannels);
    else if (kind == SoundFileKind::WavFloat)
        encoded = SoundFileEncoder::Encode(kind, std::span<const float>(MixToFloat(mix)), rate, m_nChannels);
    else
        encoded = SoundFileEncoder::Encode(
            kind, std::span<const short>(m_pSound->Samples(), static_cast<std::size_t>(m_pSound->SampleCount())), rate,
            m_nChannels);
    if (!encoded.Ok())
        return path + ": " + encoded.Error;
    return SaveWholeFile(path, encoded.Bytes.data(), encoded.Bytes.size());
}

std::optional<std::string> ConvertJob::Save()
{
    const std::string& path = m_Options.OutputPath;
    if (std::optional<SoundFileKind> kind = OutputKind(path, m_Options.Sound.Depth)) {
        if (!m_pSound)
            return "cannot write " + path;
        SignalDeferral deferral;
        return SaveEncoded(path, *kind);
    }
    SignalDeferral deferral;
    if (std::optional<std::string> error = CannotSave(path))
        return error;
    MessageCapture messages;
    if (!m_pSound || !m_pSound->Save(path.c_str()))
        return messages.Texts().empty() ? "cannot write " + path : messages.Texts();
    return std::nullopt;
}

std::optional<std::string> ConvertJob::SaveStems(std::vector<std::string>& paths)
{
    if (!m_pSound)
        return "no sound to split into stems";
    StemRequest request;
    request.Folder = m_Options.StemsFolder;
    request.Name = BaseName(m_Options.PicturePath);
    request.Float = m_Options.FloatStems;
    SignalDeferral deferral;
    StemReport report = ::SaveStems(request, m_pPicture->GetBitmap()->Canvas(), m_pPicture->GetWidth(),
                                    m_pPicture->GetHeight(), m_Table, m_Options.DurationS, m_Options.RangeDb,
                                    *m_pSound);
    paths = report.Paths;
    return report.Error;
}

std::optional<std::string> ConvertJob::SaveMidi(std::string& summary, std::vector<std::string>& paths)
{
    const Scale* scale = m_Options.ScaleNotes ? &*m_Options.ScaleNotes : nullptr;
    const MidiScoreResult score =
        MakeMidiScore(m_pPicture->GetBitmap()->Canvas(), m_pPicture->GetWidth(), m_pPicture->GetHeight(), m_Table,
                      m_Options.DurationS, m_Options.RangeDb, BaseName(m_Options.PicturePath), scale);
    if (!score.Ok)
        return score.Error;
    summary = std::to_string(score.ColorTracks) + (score.ColorTracks == 1 ? " colour track" : " colour tracks");
    if (score.Files.size() > 1)
        summary += ", 15 to a file for General MIDI's 15 channels besides the drums";
    for (int slot : score.LeftOutSlots)
        summary += "; slot " + std::to_string(slot) + " (" + LabelText(m_Table.Tones[slot], '.') +
                   ") is beyond MIDI's notes and left out";
    SignalDeferral deferral;
    for (std::size_t part = 0; part < score.Files.size(); ++part) {
        const std::vector<std::uint8_t>& bytes = score.Files[part];
        paths.push_back(MidiPartPath(m_Options.MidiPath, static_cast<int>(part) + 1));
        if (std::optional<std::string> error = SaveWholeFile(paths.back(), bytes.data(), bytes.size()))
            return error;
    }
    return std::nullopt;
}

std::optional<std::string> ConvertJob::SaveMapping()
{
    SignalDeferral deferral;
    return ToneMappingFile::Save(MappingOf(m_Table), m_Options.SaveMappingPath);
}
