/*
 * Runs the command-line converter: main parses the arguments, answers help, version, sound info
 * and bad command lines at once, and hands the rest to Run. Run prepares the picture in a
 * ConvertJob, which then passes by reference through either the palette listing or the conversion,
 * the save, the further files and the playback. Each step turns a failure into a message on
 * standard error and an exit status, and the steps after it are skipped. A conversion stopped by
 * the user is no failure: its sound is still saved, and the stop is kept in the exit status.
 */
#include "CommandLine.h"
#include "ConvertJob.h"
#include "ExitCodes.h"
#include "InterruptGuard.h"
#include "LossyTones.h"
#include "PaletteListing.h"
#include "ProgressDisplay.h"
#include "SoundInfo.h"
#include "SoundPlayback.h"
#include "UsageText.h"
#include "media/PictureSignal.h"
#include "media/TFotodec.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kProgramName = "sonopix-convert";

// Goes to standard error, so that redirected standard output holds only results such as the
// palette or the "Wrote" lines.
void PrintError(const std::string& text)
{
    std::cerr << kProgramName << ": " << text << "\n";
}

// Skips the program's own name. The views point into argv, which lasts as long as the program.
std::vector<std::string_view> ArgumentsOf(int argc, char** argv)
{
    return std::vector<std::string_view>(argv + 1, argv + argc);
}

// The quotient has to be a double for %.3f. At 44100 Hz, 220500 samples give "220500 samples,
// 5.000 s".
std::string SoundLengthText(int sampleCount)
{
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", sampleCount / kSampleRate);
    return std::to_string(sampleCount) + " samples, " + seconds + " s";
}

// The callbacks refer to progress and interrupt, so they are valid only inside the inner block.
// The block ends the progress display and the interrupt guard before the stop message is printed,
// and columnsBegun is copied out because the message needs it after the display is gone.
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
    if (!report.Error && report.Stopped) {
        std::cerr << kProgramName << ": stopped at column " << columnsBegun << " of " << job.ColumnCount()
                  << "; the rest of the sound is silent\n";
    }
    return report;
}

// Prints what was written, or the error; false on an error.
bool Report(const std::optional<std::string>& error, const std::string& written)
{
    if (error) {
        PrintError(*error);
        return false;
    }
    std::cout << "Wrote " << written << "\n";
    return true;
}

// An empty path means that no mapping was asked for and counts as success, without calling the
// job.
bool SaveMapping(ConvertJob& job, const ConvertOptions& options)
{
    return options.SaveMappingPath.empty() || Report(job.SaveMapping(), options.SaveMappingPath);
}

// The stems, the MIDI file and the mapping that the options ask for, after the sound.
bool SaveFurtherFiles(ConvertJob& job, const ConvertOptions& options, bool stopped)
{
    if (!options.StemsFolder.empty()) {
        // A stopped conversion only skips the stems; the MIDI file and the mapping are still
        // written. A save that fails, by contrast, returns at once and leaves the later files
        // unwritten.
        if (stopped) {
            PrintError("the conversion was stopped, so no stems were written");
        } else {
            std::vector<std::string> paths;
            // A statement of its own, because SaveStems fills paths: inside the call to Report,
            // paths.size() could be evaluated before it.
            std::optional<std::string> error = job.SaveStems(paths);
            if (!Report(error, std::to_string(paths.size()) + " stems to " + options.StemsFolder))
                return false;
        }
    }
    if (!options.MidiPath.empty()) {
        std::string summary;
        std::vector<std::string> paths;
        std::optional<std::string> error = job.SaveMidi(summary, paths);
        std::string written = paths.empty() ? options.MidiPath : paths.front();
        // Three files read "a.mid, a-2.mid and a-3.mid": part 1 gets a comma, and part 2, the
        // last, gets "and".
        for (std::size_t part = 1; part < paths.size(); ++part)
            written += (part + 1 == paths.size() ? " and " : ", ") + paths[part];
        if (!Report(error, written + " (" + summary + ")"))
            return false;
    }
    return SaveMapping(job, options);
}

int ShowPalette(ConvertJob& job, const ConvertOptions& options)
{
    if (std::optional<std::string> error = job.CheckOutput()) {
        PrintError(*error);
        return kExitFailed;
    }
    std::cout << PaletteListing(job.Caption(), job.Table());
    return SaveMapping(job, options) ? kExitWritten : kExitFailed;
}

// A user's stop is tested first, so it gives kExitStopped whatever Ok says. A sound played to its
// end returns savedExit, so that a conversion stopped earlier is still reported as stopped.
int PlayWritten(ConvertJob& job, int savedExit)
{
    PlayableWaveSignal* sound = job.PlayableSound();
    const PlaybackReport played = sound ? PlayToEnd(*sound) : PlaybackReport{};
    if (played.Stopped)
        return kExitStopped;
    if (!played.Ok) {
        PrintError("the sound was written but could not be played");
        return kExitFailed;
    }
    return played.BrokeOff ? kExitFailed : savedExit;
}

// The output is checked and the warnings are printed before the conversion, so that a bad output
// path costs no converting time. The warnings do not change the exit status.
int ConvertAndSave(ConvertJob& job, const ConvertOptions& options)
{
    const std::string& outputPath = options.OutputPath;
    if (std::optional<std::string> error = job.CheckOutput()) {
        PrintError(*error);
        return kExitFailed;
    }
    if (const std::string warning = FoldedSlotsWarning(job.Table()); !warning.empty())
        PrintError("warning: " + warning);
    if (const std::optional<SoundFileKind> kind = EncodedKindForPath(outputPath)) {
        if (const std::string warning = UncarriedTonesWarning(job.Table(), *kind); !warning.empty())
            PrintError("warning: " + outputPath + ": " + warning);
    }
    ConversionReport report = ConvertWithProgress(job);
    if (report.Error) {
        PrintError(*report.Error);
        return kExitFailed;
    }
    if (std::optional<std::string> error = job.Save()) {
        PrintError(*error);
        return kExitFailed;
    }
    std::cout << "Wrote " << outputPath << " (" << SoundLengthText(report.SampleCount) << ")\n";
    if (!SaveFurtherFiles(job, options, report.Stopped))
        return kExitFailed;
    const int savedExit = report.Stopped ? kExitStopped : kExitWritten;
    if (!options.Play)
        return savedExit;
    // Playback can last as long as the sound, and buffered "Wrote" lines would otherwise appear
    // only after it.
    std::cout.flush();
    return PlayWritten(job, savedExit);
}

// Without --channel the value is 0, the left channel that the usage text names as the default.
// Text holds either the description or the reason for the refusal, and Ok decides which stream it
// goes to.
int ShowSoundInfo(const ConvertOptions& options)
{
    const SoundInfo info = DescribeSound(options.SoundInfoPath, options.SoundChannel.value_or(0));
    if (!info.Ok) {
        PrintError(info.Text);
        return kExitFailed;
    }
    std::cout << info.Text;
    return kExitWritten;
}

int Run(const CommandLine& line)
{
    ConvertJob job(line.Options);
    if (std::optional<std::string> error = job.PreparePicture()) {
        PrintError(*error);
        return kExitFailed;
    }
    if (const std::string warning = job.PictureWarning(); !warning.empty())
        PrintError(line.Options.PicturePath + ": " + warning);
    if (line.Action == CommandAction::ShowPalette)
        return ShowPalette(job, line.Options);
    return ConvertAndSave(job, line.Options);
}

} // namespace

int main(int argc, char** argv)
{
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
    case CommandAction::ShowSoundInfo:
        return ShowSoundInfo(line.Options);
    case CommandAction::Convert:
    case CommandAction::ShowPalette:
        break;
    }
    // The picture library and the decoders it links take milliseconds to load, which a small
    // job or a bitmap does not need to wait for.
    std::optional<ProgramFotodec> fotodec;
    // The optional stands outside this condition so that the library, once set up, stays alive
    // until Run has returned and its job is gone.
    if (!PictureSignal::IsBitmapFileName(line.Options.PicturePath.c_str()))
        fotodec.emplace();
    return Run(line);
}
