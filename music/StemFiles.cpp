#include "StemFiles.h"

#include "ColumnLoudness.h"
#include "StemSplitter.h"
#include "formats/soundfile/SoundFileEncoder.h"
#include "core/AtomicFile.h"
#include "media/WaveSignal.h"
#include "palette/ColorTable.h"
#include "synth/ImageToSound.h"
#include "synth/SoundFinish.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

constexpr int kFloatGridPerStep = 256;
constexpr double kStepsPerFullScale = 32768.0;
constexpr double kHighestStep = 32767.0;
constexpr double kLowestStep = -32768.0;

// The table with only one slot sounding: the conversion then yields that tone alone.
ColorTable OnlySlot(const ColorTable& table, int slot)
{
    ColorTable alone = table;
    for (int other = 0; other < kColorTableSize; ++other) {
        if (other != slot)
            alone.Tones[other].Enabled = 0;
    }
    return alone;
}

std::vector<int> SoundingSlots(const ColumnLoudness& loudness, const ColorTable& table)
{
    std::vector<int> slots;
    for (int slot = 0; slot < table.ColorCount; ++slot) {
        if (loudness.Sounds(slot))
            slots.push_back(slot);
    }
    return slots;
}

std::optional<std::string> Encode(const std::vector<double>& stem, bool asFloat, int slot, int channels,
                                  EncodedSound& encoded)
{
    const int rate = static_cast<int>(kSampleRate);
    if (asFloat) {
        std::vector<float> values(stem.size());
        for (std::size_t i = 0; i < stem.size(); ++i)
            values[i] = static_cast<float>(stem[i] / kStepsPerFullScale);
        encoded = SoundFileEncoder::Encode(SoundFileKind::WavFloat, std::span<const float>(values), rate, channels);
    } else {
        std::vector<short> values(stem.size());
        for (std::size_t i = 0; i < stem.size(); ++i) {
            if (stem[i] > kHighestStep || stem[i] < kLowestStep)
                return "the stem of slot " + std::to_string(slot) +
                       " passes the 16-bit range (its tone is louder than the mix where tones cancel); "
                       "write float stems instead";
            values[i] = static_cast<short>(stem[i]);
        }
        encoded = SoundFileEncoder::Encode(SoundFileKind::Wav16, std::span<const short>(values), rate, channels);
    }
    if (!encoded.Ok())
        return encoded.Error;
    return std::nullopt;
}

// Whether the sound is the one that these samples make.
bool IsMixOf(const ConversionResult& whole, bool dither, const WaveSignal& mix)
{
    WaveSignal remade(nullptr);
    const std::vector<float>& samples = whole.Samples;
    const int count = static_cast<int>(samples.size());
    if (count != mix.SampleCount() || !remade.SetLength(count))
        return false;
    const auto fill = dither ? &WaveSignal::FillFromFloatsDithered : &WaveSignal::FillFromFloats;
    (remade.*fill)(samples.data(), static_cast<int>(kSampleRate), static_cast<short>(whole.Channels));
    return std::equal(remade.Samples(), remade.Samples() + count, mix.Samples());
}

std::string WriteError(const std::string& path, const TAtomicFile& output)
{
    const int error = output.Error();
    return "cannot write " + path + (error != 0 ? std::string(": ") + std::strerror(error) : std::string());
}

} // namespace

std::string StemFileName(const std::string& name, int slot, int color)
{
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "-slot%02d-%02X%02X%02X.wav", slot, RedOf(color), GreenOf(color),
                  BlueOf(color));
    return name + suffix;
}

StemReport SaveStems(const StemRequest& request, const TCanvas& canvas, int width, int height,
                     const ColorTable& table, double durationS, double rangeDb, const WaveSignal& mix)
{
    StemReport report;
    std::error_code folderError;
    if (!std::filesystem::is_directory(request.Folder, folderError)) {
        report.Error = request.Folder + ": is no folder";
        return report;
    }
    ConversionResult whole = ConvertPicture(canvas, width, height, table, durationS, rangeDb);
    if (!whole.Ok) {
        report.Error = whole.Error;
        return report;
    }
    FadeEnds(whole.Samples, whole.Channels, request.FadeMs);
    if (!IsMixOf(whole, request.Dither, mix)) {
        report.Error = "the sound was made with other tones or settings: convert the picture again first";
        return report;
    }
    const double scale = WaveSignal::FullScaleFactor(whole.Samples.data(), mix.SampleCount());
    StemSplitter splitter(std::span<const short>(mix.Samples(), static_cast<std::size_t>(mix.SampleCount())), scale,
                          request.Float ? kFloatGridPerStep : 1);

    const std::vector<int> slots = SoundingSlots(ColumnLoudness(canvas, width, height, table, rangeDb), table);
    std::vector<std::unique_ptr<TAtomicFile>> outputs;
    std::vector<std::string> paths;
    for (std::size_t n = 0; n < slots.size(); ++n) {
        const int slot = slots[n];
        ConversionResult tone = ConvertPicture(canvas, width, height, OnlySlot(table, slot), durationS, rangeDb);
        if (!tone.Ok) {
            report.Error = tone.Error;
            return report;
        }
        FadeEnds(tone.Samples, tone.Channels, request.FadeMs);
        const std::vector<double> stem = splitter.Next(tone.Samples, n + 1 == slots.size());
        EncodedSound encoded;
        if (std::optional<std::string> error = Encode(stem, request.Float, slot, whole.Channels, encoded)) {
            report.Error = error;
            return report;
        }
        const std::string path =
            (std::filesystem::path(request.Folder) / StemFileName(request.Name, slot, table.Tones[slot].Color)).string();
        auto output = std::make_unique<TAtomicFile>();
        if (!output->Open(path) || !output->Write(encoded.Bytes.data(), encoded.Bytes.size())) {
            report.Error = WriteError(path, *output);
            return report;
        }
        outputs.push_back(std::move(output));
        paths.push_back(path);
    }
    for (std::size_t n = 0; n < outputs.size(); ++n) {
        if (!outputs[n]->Commit()) {
            report.Error = WriteError(paths[n], *outputs[n]);
            return report;
        }
    }
    report.Paths = std::move(paths);
    return report;
}
