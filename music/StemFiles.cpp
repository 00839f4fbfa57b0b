#include "StemFiles.h"

#include "ColumnLoudness.h"
#include "StemSplitter.h"
#include "formats/soundfile/SoundFileEncoder.h"
#include "core/AtomicFile.h"
#include "media/Sound.h"
#include "palette/ColorTable.h"
#include "synth/ImageToSound.h"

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

std::optional<std::string> Encode(const std::vector<double>& stem, bool asFloat, int slot, EncodedSound& encoded)
{
    const int rate = static_cast<int>(kSampleRate);
    if (asFloat) {
        std::vector<float> values(stem.size());
        for (std::size_t i = 0; i < stem.size(); ++i)
            values[i] = static_cast<float>(stem[i] / kStepsPerFullScale);
        encoded = SoundFileEncoder::Encode(SoundFileKind::WavFloat, std::span<const float>(values), rate);
    } else {
        std::vector<short> values(stem.size());
        for (std::size_t i = 0; i < stem.size(); ++i) {
            if (stem[i] > kHighestStep || stem[i] < kLowestStep)
                return "the stem of slot " + std::to_string(slot) +
                       " passes the 16-bit range (its tone is louder than the mix where tones cancel); "
                       "write float stems instead";
            values[i] = static_cast<short>(stem[i]);
        }
        encoded = SoundFileEncoder::Encode(SoundFileKind::Wav16, std::span<const short>(values), rate);
    }
    if (!encoded.Ok())
        return encoded.Error;
    return std::nullopt;
}

// Whether the sound is the one that these samples make.
bool IsMixOf(const std::vector<float>& samples, const Sound& mix)
{
    if (samples.size() != mix.Samples.size())
        return false;
    return SoundFromFloats(samples, static_cast<int>(kSampleRate)).Samples == mix.Samples;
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
                     const ColorTable& table, double durationS, double rangeDb, const Sound& mix)
{
    StemReport report;
    std::error_code folderError;
    if (!std::filesystem::is_directory(request.Folder, folderError)) {
        report.Error = request.Folder + ": is no folder";
        return report;
    }
    const ConversionResult whole = ConvertPicture(canvas, width, height, table, durationS, rangeDb);
    if (!whole.Ok) {
        report.Error = whole.Error;
        return report;
    }
    if (!IsMixOf(whole.Samples, mix)) {
        report.Error = "the sound was made with other tones or settings: convert the picture again first";
        return report;
    }
    const double scale = FullScaleFactor(whole.Samples.data(), static_cast<int>(mix.Samples.size()));
    StemSplitter splitter(std::span<const short>(mix.Samples), scale,
                          request.Float ? kFloatGridPerStep : 1);

    const std::vector<int> slots = SoundingSlots(ColumnLoudness(canvas, width, height, table, rangeDb), table);
    std::vector<std::unique_ptr<TAtomicFile>> outputs;
    std::vector<std::string> paths;
    for (std::size_t n = 0; n < slots.size(); ++n) {
        const int slot = slots[n];
        const ConversionResult tone = ConvertPicture(canvas, width, height, OnlySlot(table, slot), durationS, rangeDb);
        if (!tone.Ok) {
            report.Error = tone.Error;
            return report;
        }
        const std::vector<double> stem = splitter.Next(tone.Samples, n + 1 == slots.size());
        EncodedSound encoded;
        if (std::optional<std::string> error = Encode(stem, request.Float, slot, encoded)) {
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
