#include "ConvertJob.h"

#include "PictureOpening.h"
#include "SignalDeferral.h"
#include "TableSettings.h"
#include "audio/PlayableWaveSignal.h"
#include "core/AtomicFile.h"
#include "core/TBitmap.h"
#include "core/TCanvas.h"
#include "media/PictureSignal.h"
#include "media/WaveSignal.h"
#include "palette/census/ColorCensus.h"
#include "platform/MessageBox.h"

#include <cstring>
#include <filesystem>
#include <system_error>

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

} // namespace

ConvertJob::ConvertJob(ConvertOptions options) : m_Options(std::move(options)) {}

ConvertJob::~ConvertJob() = default;

std::optional<std::string> ConvertJob::PreparePicture()
{
    m_pPicture = std::make_unique<PictureSignal>(nullptr);
    if (std::optional<std::string> error = OpenPicture(m_Options.PicturePath, *m_pPicture))
        return error;
    const auto countColors = m_Options.ReferencePaths ? CountColorsReference : CountColors;
    m_Caption = countColors(m_Options.PicturePath, m_pPicture->GetBitmap()->Canvas(), m_pPicture->GetWidth(),
                            m_pPicture->GetHeight(), m_Options.Downgrade, m_Table);
    ApplyTableSettings(m_Options, m_Table);
    return std::nullopt;
}

int ConvertJob::ColumnCount() const
{
    return m_pPicture ? m_pPicture->GetWidth() : 0;
}

std::optional<std::string> ConvertJob::CheckOutput() const
{
    const std::string& path = m_Options.OutputPath;
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return path + ": is a directory; give a file name with -o";
    if (std::filesystem::equivalent(path, m_Options.PicturePath, error))
        return path + ": is the picture itself; give another name with -o";
    return CannotSave(path);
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
    // A silent sound (all colours disabled, say) keeps its zero samples; it is still a sound.
    m_pSound->FillFromFloats(result.Samples.data(), static_cast<int>(kSampleRate), 1);
    report.Ok = true;
    report.SampleCount = count;
    report.Stopped = result.Stopped;
    return report;
}

std::optional<std::string> ConvertJob::Save()
{
    const std::string& path = m_Options.OutputPath;
    SignalDeferral deferral;
    if (std::optional<std::string> error = CannotSave(path))
        return error;
    MessageCapture messages;
    if (!m_pSound || !m_pSound->Save(path.c_str()))
        return messages.Texts().empty() ? "cannot write " + path : messages.Texts();
    return std::nullopt;
}
