#include "BenchPictures.h"
#include "Benchmarks.h"
#include "ProgramRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The command-line converter of the same build, named by the build.
constexpr const char* kConvertProgram = SONOPIX_CONVERT_PROGRAM;

// A fresh directory for the generated JPEG and the written sounds, removed at the end.
class ScratchDirectory {
public:
    ScratchDirectory()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "sonopix-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_Path = pattern;
    }
    ~ScratchDirectory()
    {
        std::error_code ignored;
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    bool Ok() const { return !m_Path.empty(); }
    std::string operator/(const std::string& name) const { return (m_Path / name).string(); }

private:
    std::filesystem::path m_Path;
};

std::string Quote(const std::string& text)
{
    return "'" + text + "'";
}

// The picture through cjpeg at high quality without colour subsampling, fed as binary PPM.
bool EncodeJpeg(const BenchPicture& picture, const std::string& path)
{
    const std::string command = "cjpeg -quality 95 -sample 1x1 -outfile " + Quote(path);
    FILE* encoder = popen(command.c_str(), "w");
    if (!encoder)
        return false;
    std::fprintf(encoder, "P6\n%d %d\n255\n", picture.Width, picture.Height);
    std::vector<unsigned char> row(static_cast<std::size_t>(picture.Width) * 3);
    for (int y = 0; y < picture.Height; ++y) {
        const TColor* pixels = picture.Pixels.data() + static_cast<std::size_t>(y) * picture.Width;
        for (int x = 0; x < picture.Width; ++x) {
            row[3 * x] = static_cast<unsigned char>(RedOf(pixels[x]));
            row[3 * x + 1] = static_cast<unsigned char>(GreenOf(pixels[x]));
            row[3 * x + 2] = static_cast<unsigned char>(BlueOf(pixels[x]));
        }
        std::fwrite(row.data(), 1, row.size(), encoder);
    }
    return pclose(encoder) == 0;
}

// The first line the converter prints for --palette: "Sonopix: NAME [N colors]".
std::string PaletteCaption(const std::string& jpeg)
{
    const std::string command = Quote(kConvertProgram) + " " + Quote(jpeg) + " --palette 2>/dev/null";
    FILE* listing = popen(command.c_str(), "r");
    if (!listing)
        return {};
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, listing) != nullptr;
    pclose(listing);
    return read ? std::string(line) : std::string();
}

// The generated 24-megapixel JPEG, made once per run.
struct JobFiles {
    JobFiles()
    {
        if (!Directory.Ok()) {
            Error = "no scratch directory";
            return;
        }
        Jpeg = Directory / "photo-24mp.jpg";
        if (!EncodeJpeg(ThirtyTwoCellPicture(6000, 4000), Jpeg)) {
            Error = "cjpeg could not make the JPEG (is libjpeg-turbo-progs installed?)";
            return;
        }
        if (PaletteCaption(Jpeg).find("[32 colors]") == std::string::npos)
            Error = "the generated JPEG does not give 32 colours: " + PaletteCaption(Jpeg);
    }

    ScratchDirectory Directory;
    std::string Jpeg;
    std::string Error;
};

const JobFiles& Files()
{
    static const JobFiles files;
    return files;
}

// The whole job as a user runs it: decode, census with downgrade, 60 s with 32 tones, WAV.
void RunJob(benchmark::State& state, bool reference)
{
    const JobFiles& files = Files();
    if (!files.Error.empty()) {
        state.SkipWithError(files.Error.c_str());
        return;
    }
    std::vector<std::string> arguments = {kConvertProgram, files.Jpeg, "--duration", "60", "-o",
                                          files.Directory / "sound.wav"};
    if (reference)
        arguments.push_back("--reference");
    double peakMiB = 0.0;
    for (auto _ : state) {
        const ProgramRun run = RunMeasured(arguments);
        if (!run.Ok) {
            state.SkipWithError("sonopix-convert failed");
            break;
        }
        state.SetIterationTime(run.Seconds);
        peakMiB = std::max(peakMiB, run.PeakMiB);
    }
    state.counters["peak_MiB"] = peakMiB;
}

} // namespace

void RegisterJobBenchmarks()
{
    for (bool reference : {true, false}) {
        benchmark::RegisterBenchmark(reference ? "job 24MP JPEG 60s/reference" : "job 24MP JPEG 60s/production",
                                     [=](benchmark::State& state) { RunJob(state, reference); })
            ->UseManualTime()
            ->MinTime(2.0)
            ->Unit(benchmark::kMillisecond);
    }
}
