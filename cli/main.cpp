#include "CommandLine.h"
#include "ConvertJob.h"
#include "ExitCodes.h"
#include "InterruptGuard.h"
#include "PaletteListing.h"
#include "ProgressDisplay.h"
#include "SoundPlayback.h"
#include "UsageText.h"
#include "media/TFotodec.h"
#include "platform/MessageBox.h"

#include <cstdio>
#include <iostream>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kProgramName = "sonopix-convert";

void PrintError(const std::string& text)
{
    std::cerr << kProgramName << ": " << text << "\n";
}

// Whatever the logic would show in a message box reaches stderr in the program's name.
void PrintMessageBoxes()
{
    SetMessageBoxHandler([](const MessageBoxRequest& request) {
        PrintError(request.Text);
        return request.Buttons == MessageBoxButtons::YesNo ? IDNO : IDOK;
    });
}

std::vector<std::string_view> ArgumentsOf(int argc, char** argv)
{
    return std::vector<std::string_view>(argv + 1, argv + argc);
}

std::string SoundLengthText(int sampleCount)
{
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", sampleCount / kSampleRate);
    return std::to_string(sampleCount) + " samples, " + seconds + " s";
}

ConversionReport ConvertWithProgress(ConvertJob& job)
{
    ConversionReport report;
    int columnsBegun = 0;
    {
        ProgressDisplay progress(stderr, isatty(STDERR_FILENO) != 0, job.ColumnCount());
        InterruptGuard interrupt;
        ConversionCallbacks callbacks;
        callbacks.OnColumn = [&progress] { progress.StepColumn(); };
        callbacks.ShouldStop = [&interrupt] { return interrupt.StopRequested(); };
        report = job.Convert(callbacks);
        columnsBegun = progress.ColumnsBegun();
    }
    if (report.Ok && report.Stopped) {
        std::cerr << kProgramName << ": stopped at column " << columnsBegun << " of " << job.ColumnCount()
                  << "; the rest of the sound is silent\n";
    }
    return report;
}

int ShowPalette(ConvertJob& job)
{
    std::cout << PaletteListing(job.Caption(), job.Table());
    return kExitWritten;
}

int PlayWritten(ConvertJob& job, int savedExit)
{
    const PlaybackReport played = PlayToEnd(*job.Sound());
    if (!played.Ok) {
        PrintError("the sound was written but could not be played");
        return kExitFailed;
    }
    if (played.BrokeOff)
        return kExitFailed;
    return played.Stopped ? kExitStopped : savedExit;
}

int ConvertAndSave(ConvertJob& job, const std::string& outputPath, bool play)
{
    if (std::optional<std::string> error = job.CheckOutput()) {
        PrintError(*error);
        return kExitFailed;
    }
    ConversionReport report = ConvertWithProgress(job);
    if (!report.Ok) {
        PrintError(report.Error);
        return kExitFailed;
    }
    if (std::optional<std::string> error = job.Save()) {
        PrintError(*error);
        return kExitFailed;
    }
    std::cout << "Wrote " << outputPath << " (" << SoundLengthText(report.SampleCount) << ")\n";
    const int savedExit = report.Stopped ? kExitStopped : kExitWritten;
    if (!play)
        return savedExit;
    std::cout.flush();
    return PlayWritten(job, savedExit);
}

int Run(const CommandLine& line)
{
    ConvertJob job(line.Options);
    if (std::optional<std::string> error = job.PreparePicture()) {
        PrintError(*error);
        return kExitFailed;
    }
    if (line.Action == CommandAction::ShowPalette)
        return ShowPalette(job);
    return ConvertAndSave(job, line.Options.OutputPath, line.Options.Play);
}

} // namespace

int main(int argc, char** argv)
{
    const TProgramFotodec fotodec;
    PrintMessageBoxes();
    CommandLine line = ParseCommandLine(ArgumentsOf(argc, argv));
    switch (line.Action) {
    case CommandAction::ShowHelp:
        std::cout << UsageText();
        return kExitWritten;
    case CommandAction::ShowVersion:
        std::cout << kProgramName << " " << SONOPIX_VERSION << "\n";
        return kExitWritten;
    case CommandAction::Fail:
        PrintError(line.Error);
        std::cerr << "Try '" << kProgramName << " --help' for more.\n";
        return kExitBadCommandLine;
    case CommandAction::Convert:
    case CommandAction::ShowPalette:
        break;
    }
    return Run(line);
}
