#include "StemFiles.h"

#include "ColumnLoudness.h"
#include "StemSplitter.h"
#include "StemTone.h"
#include "core/AtomicFileSet.h"
#include "core/TBitmap.h"
#include "core/ParallelWork.h"
#include "core/WorkerThreads.h"
#include "formats/soundfile/SoundFileStream.h"
#include "formats/wav/WaveSamples.h"
#include "media/Sound.h"
#include "palette/ColorTable.h"
#include "synth/ConversionStream.h"
#include "synth/ImageToSound.h"
#include "synth/SoundFinish.h"
#include "synth/ToneVoices.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>

namespace {

constexpr int kFloatGridPerStep = 256;
constexpr double kStepsPerFullScale = 32768.0;
constexpr double kHighestStep = 32767.0;
constexpr double kLowestStep = -32768.0;
// The stems are made, split and written this many samples at a time: 32 stems of a block take
// some 24 MiB while they are made, whatever the sound's length.
constexpr int kBlockSamples = 1 << 16;
constexpr int kNoSlot = kColorTableSize;

std::vector<int> SoundingSlots(const ColumnLoudness& loudness, const ColorTable& table)
{
    std::vector<int> slots;
    for (int slot = 0; slot < table.ColorCount; ++slot) {
        if (loudness.Sounds(slot))
            slots.push_back(slot);
    }
    return slots;
}

// Whether the sound is the one that these samples make.
bool IsMixOf(const ConversionResult& whole, bool dither, const Sound& mix)
{
    const std::vector<float>& samples = whole.Samples;
    const int count = static_cast<int>(samples.size());
    if (samples.size() != mix.Samples.size() || whole.Channels != mix.Channels)
        return false;
    const WaveSampleBuffer remade = AllocateWaveSamples(count);
    if (!remade)
        return false;
    (dither ? ScaleToFullRangeDithered : ScaleToFullRange)(samples.data(), count, remade.get());
    return std::equal(remade.get(), remade.get() + count, mix.Samples.data());
}

std::string TooLoudFor16Bits(int slot)
{
    return "the stem of slot " + std::to_string(slot) +
           " passes the 16-bit range (its tone is louder than the mix where tones cancel); write float stems instead";
}

// Whether name is one that StemFileName gives for the picture's name.
bool IsStemOf(const std::string& name, const std::string& pictureName)
{
    const std::string pattern = "-slotNN-RRGGBB.wav";
    if (name.size() != pictureName.size() + pattern.size() || name.compare(0, pictureName.size(), pictureName) != 0)
        return false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[pictureName.size() + i]);
        const char wanted = pattern[i];
        const bool matches = wanted == 'N'   ? std::isdigit(c) != 0
                             : wanted == 'R' || wanted == 'G' || wanted == 'B'
                                 ? std::isdigit(c) || (c >= 'A' && c <= 'F')
                                 : c == static_cast<unsigned char>(wanted);
        if (!matches)
            return false;
    }
    return true;
}

// The earlier stems of the picture in the folder, which a new set replaces.
std::vector<std::string> EarlierStems(const std::string& folder, const std::string& pictureName)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (IsStemOf(name, pictureName))
            names.push_back(name);
    }
    return names;
}

// The stems of one block in the making: each slot's tone alone, then its stem as written.
struct StemBlock {
    std::vector<std::vector<float>> Tones;
    std::vector<std::vector<short>> Shorts;
    std::vector<std::vector<float>> Floats;
};

// The mix that the stems sum to: its 16-bit samples from the first on, the next count values at
// each call, and what the conversion that made it gives them.
struct StemMix {
    std::function<bool(short* to, std::size_t count)> Fill;
    long long Values = 0; // frames times channels
    int Channels = 1;
    int SamplesPerColumn = 0;
    double Scale = 0.0; // FullScaleFactor of the mix's floats
};

// Makes the sounding slots' stems block by block and writes them into the set's files.
class StemWriter {
public:
    StemWriter(const StemRequest& request, std::vector<std::unique_ptr<StemSource>> tones,
               const std::vector<int>& slots, const StemMix& mix)
        : m_Request(request), m_Slots(slots), m_Mix(mix), m_dScale(mix.Scale), m_nChannels(mix.Channels),
          m_nThreads(WorkerThreads()), m_Tones(std::move(tones)), m_MixBlock(kBlockSamples)
    {
        const std::size_t count = slots.size();
        m_Block.Tones.assign(count, std::vector<float>(kBlockSamples));
        if (request.Float)
            m_Block.Floats.assign(count, std::vector<float>(kBlockSamples));
        else
            m_Block.Shorts.assign(count, std::vector<short>(kBlockSamples));
    }

    std::optional<std::string> Write(AtomicFileSet& files, const std::vector<std::string>& names)
    {
        for (std::size_t n = 0; n < m_Slots.size(); ++n) {
            const AtomicFileSet::NewFile file = files.Create(names[n]);
            m_Streams.push_back(std::make_unique<SoundFileStream>());
            if (file.Error)
                return file.Error;
            if (std::optional<std::string> error =
                    m_Streams.back()->Open(file.File, m_Request.Float ? SoundFileKind::WavFloat : SoundFileKind::Wav16,
                                           static_cast<int>(kSampleRate), m_nChannels))
                return names[n] + ": " + *error;
        }
        const long long total = m_Mix.Values;
        for (long long first = 0; first < total && m_nTooLoud == kNoSlot; first += kBlockSamples) {
            const int count = static_cast<int>(std::min<long long>(kBlockSamples, total - first));
            if (!m_Mix.Fill(m_MixBlock.data(), static_cast<std::size_t>(count)))
                throw std::bad_alloc();
            MakeTones(count);
            Split(count);
            if (m_nTooLoud != kNoSlot)
                break;
            if (std::optional<std::string> error = WriteBlock(names, count))
                return error;
        }
        if (m_nTooLoud != kNoSlot)
            return TooLoudFor16Bits(m_nTooLoud);
        return Finish(names);
    }

private:
    // Runs work(part) on parts threads; a part that runs out of memory makes the whole throw,
    // here on the calling thread, as the parts themselves must not throw.
    static void RunParts(int parts, const std::function<void(int)>& work)
    {
        std::atomic<bool> outOfMemory{false};
        RunInParallel(parts, [&](int part) {
            try {
                work(part);
            } catch (const std::bad_alloc&) {
                outOfMemory = true;
            }
        });
        if (outOfMemory)
            throw std::bad_alloc();
    }

    // Runs work(n) for every sounding slot's index n, the slots shared out among the threads.
    void ForEachStem(const std::function<void(std::size_t)>& work)
    {
        const int count = static_cast<int>(m_Slots.size());
        const int parts = std::max(1, std::min(count, m_nThreads));
        RunParts(parts, [&](int part) {
            for (int n = part; n < count; n += parts)
                work(static_cast<std::size_t>(n));
        });
    }

    void MakeTones(int count)
    {
        ForEachStem([&](std::size_t n) { m_Tones[n]->Next(m_Block.Tones[n].data(), count); });
    }

    // The samples of a block are split apart from each other, so the block is shared out by
    // samples; each part splits its samples slot after slot, as StemSplitter takes them.
    void Split(int count)
    {
        const int parts = std::max(1, std::min(m_nThreads, count / 4096));
        std::vector<int> tooLoud(static_cast<std::size_t>(parts), kNoSlot);
        RunParts(parts, [&](int part) {
            const PartRange range = RangeOfPart(count, part, parts);
            const std::size_t begin = static_cast<std::size_t>(range.First);
            const std::size_t size = static_cast<std::size_t>(range.End - range.First);
            StemSplitter splitter(std::span<const short>(m_MixBlock.data() + begin, size), m_dScale,
                                  m_Request.Float ? kFloatGridPerStep : 1);
            for (std::size_t n = 0; n < m_Slots.size(); ++n) {
                const std::vector<double> stem =
                    splitter.Next(std::span<const float>(m_Block.Tones[n].data() + begin, size), n + 1 == m_Slots.size());
                if (!Place(stem, n, begin) && tooLoud[part] == kNoSlot)
                    tooLoud[part] = m_Slots[n];
            }
        });
        for (int slot : tooLoud)
            m_nTooLoud = std::min(m_nTooLoud, slot);
    }

    // The stem as its file holds it; false when a 16-bit stem passes full scale.
    bool Place(const std::vector<double>& stem, std::size_t n, std::size_t begin)
    {
        if (m_Request.Float) {
            float* out = m_Block.Floats[n].data() + begin;
            for (std::size_t i = 0; i < stem.size(); ++i)
                out[i] = static_cast<float>(stem[i] / kStepsPerFullScale);
            return true;
        }
        short* out = m_Block.Shorts[n].data() + begin;
        for (std::size_t i = 0; i < stem.size(); ++i) {
            if (stem[i] > kHighestStep || stem[i] < kLowestStep)
                return false;
            out[i] = static_cast<short>(stem[i]);
        }
        return true;
    }

    std::optional<std::string> WriteBlock(const std::vector<std::string>& names, int count)
    {
        std::vector<std::optional<std::string>> errors(m_Slots.size());
        const std::size_t size = static_cast<std::size_t>(count);
        ForEachStem([&](std::size_t n) {
            errors[n] = m_Request.Float ? m_Streams[n]->Write(std::span<const float>(m_Block.Floats[n].data(), size))
                                        : m_Streams[n]->Write(std::span<const short>(m_Block.Shorts[n].data(), size));
        });
        return FirstFailure(names, errors);
    }

    std::optional<std::string> Finish(const std::vector<std::string>& names)
    {
        std::vector<std::optional<std::string>> errors(m_Slots.size());
        ForEachStem([&](std::size_t n) { errors[n] = m_Streams[n]->Close(); });
        return FirstFailure(names, errors);
    }

    std::optional<std::string> FirstFailure(const std::vector<std::string>& names,
                                            const std::vector<std::optional<std::string>>& errors)
    {
        for (std::size_t n = 0; n < errors.size(); ++n) {
            if (errors[n])
                return (std::filesystem::path(m_Request.Folder) / names[n]).string() + ": " + *errors[n];
        }
        return std::nullopt;
    }

    const StemRequest& m_Request;
    const std::vector<int>& m_Slots;
    const StemMix& m_Mix;
    double m_dScale = 1.0;
    int m_nChannels = 1;
    int m_nThreads = 1;
    std::vector<std::unique_ptr<StemSource>> m_Tones;
    std::vector<std::unique_ptr<SoundFileStream>> m_Streams;
    StemBlock m_Block;
    std::vector<short> m_MixBlock; // the mix's samples of the block
    int m_nTooLoud = kNoSlot; // the lowest slot whose 16-bit stem passes full scale
};

StemReport Refused(std::string error)
{
    StemReport report;
    report.Error = std::move(error);
    return report;
}

// The table with only one slot sounding: its conversion then yields that slot's sound alone.
ColorTable OnlySlot(const ColorTable& table, int slot)
{
    ColorTable alone = table;
    // Runs over the whole table, not just ColorCount slots. The chosen slot keeps its own flag.
    for (int other = 0; other < kColorTableSize; ++other) {
        if (other != slot)
            alone.Tones[other].Enabled = 0;
    }
    return alone;
}

// Whether the slot's tone alone is the plain one StemTone makes; else it takes the slot's own
// conversion, which makes the voices of pans and timbres and fades the ends as the mix's.
bool IsPlainTone(const StemRequest& request, const ColorTable& table)
{
    return !NeedsVoices(table) && !(request.FadeMs > 0.0);
}

// Adds the slot's tone alone, made by its own conversion, to tones; the reason when it cannot.
using SlotConversion = std::function<std::optional<std::string>(int slot, std::vector<std::unique_ptr<StemSource>>& tones)>;

std::optional<std::string> CheckFolder(const StemRequest& request)
{
    std::error_code folderError;
    if (!std::filesystem::is_directory(request.Folder, folderError))
        return request.Folder + ": is no folder";
    return std::nullopt;
}

// Makes and writes the stems of the mix, whole or not at all.
StemReport WriteStemSet(const StemRequest& request, const TCanvas& canvas, int width, int height,
                        const ColorTable& table, double rangeDb, const StemMix& mix, const SlotConversion& converted)
{
    const ColumnLoudness loudness(canvas, width, height, table, rangeDb);
    const std::vector<int> slots = SoundingSlots(loudness, table);
    std::vector<std::unique_ptr<StemSource>> tones;
    for (int slot : slots) {
        if (!IsPlainTone(request, table)) {
            if (std::optional<std::string> error = converted(slot, tones))
                return Refused(*error);
        } else {
            tones.push_back(std::make_unique<StemTone>(table, slot, loudness, mix.SamplesPerColumn));
        }
    }
    std::vector<std::string> names;
    for (int slot : slots)
        names.push_back(StemFileName(request.Name, slot, table.Tones[slot].Color));

    AtomicFileSet files;
    if (std::optional<std::string> error = files.Open(request.Folder, request.Name + "-stems"))
        return Refused(*error);
    StemWriter writer(request, std::move(tones), slots, mix);
    if (std::optional<std::string> error = writer.Write(files, names))
        return Refused(*error);
    if (std::optional<std::string> error = files.Commit(EarlierStems(request.Folder, request.Name)))
        return Refused(*error);
    StemReport report;
    for (const std::string& name : names)
        report.Paths.push_back((std::filesystem::path(request.Folder) / name).string());
    return report;
}

StemReport WriteStems(const StemRequest& request, const TCanvas& canvas, int width, int height,
                      const ColorTable& table, double durationS, double rangeDb, const Sound& mix)
{
    if (std::optional<std::string> error = CheckFolder(request))
        return Refused(*error);
    // The one conversion of the mix gives the scale that every stem shares.
    ConversionResult whole = ConvertPicture(canvas, width, height, table, durationS, rangeDb);
    if (whole.Error)
        return Refused(*whole.Error);
    FadeEnds(whole.Samples, whole.Channels, request.FadeMs);
    if (!IsMixOf(whole, request.Dither, mix))
        return Refused("the sound was made with other tones or settings: convert the picture again first");
    StemMix stemMix;
    stemMix.Values = static_cast<long long>(mix.Samples.size());
    stemMix.Channels = whole.Channels;
    stemMix.SamplesPerColumn = whole.SamplesPerColumn;
    stemMix.Scale = FullScaleFactor(whole.Samples.data(), static_cast<int>(mix.Samples.size()));
    std::size_t taken = 0;
    stemMix.Fill = [&](short* to, std::size_t count) {
        std::copy_n(mix.Samples.begin() + static_cast<std::ptrdiff_t>(taken), count, to);
        taken += count;
        return true;
    };
    whole = ConversionResult{};
    const SlotConversion converted = [&](int slot, std::vector<std::unique_ptr<StemSource>>& tones) {
        ConversionResult alone = ConvertPicture(canvas, width, height, OnlySlot(table, slot), durationS, rangeDb);
        if (alone.Error)
            return alone.Error;
        FadeEnds(alone.Samples, alone.Channels, request.FadeMs);
        tones.push_back(std::make_unique<WholeStemTone>(std::move(alone.Samples)));
        return std::optional<std::string>();
    };
    return WriteStemSet(request, canvas, width, height, table, rangeDb, stemMix, converted);
}

StemReport WriteStreamedStems(const StemRequest& request, TBitmap& picture, int width, int height,
                              const ColorTable& table, double durationS, double rangeDb, const StreamedMix& mix)
{
    if (std::optional<std::string> error = CheckFolder(request))
        return Refused(*error);
    const ConversionStream plan(picture, width, height, table, durationS, rangeDb, request.FadeMs);
    if (!plan.Plan().Ok())
        return Refused(*plan.Plan().Error);
    StemMix stemMix;
    stemMix.Values = plan.Frames() * plan.Channels();
    stemMix.Channels = plan.Channels();
    stemMix.SamplesPerColumn = plan.Plan().SamplesPerColumn;
    stemMix.Scale = FullScaleFactorOfPeak(mix.Peak);
    stemMix.Fill = mix.Fill;
    const SlotConversion converted = [&](int slot, std::vector<std::unique_ptr<StemSource>>& tones) {
        tones.push_back(std::make_unique<StreamedStemTone>(picture, width, height, OnlySlot(table, slot), durationS,
                                                           rangeDb, request.FadeMs));
        return std::optional<std::string>();
    };
    return WriteStemSet(request, picture.Canvas(), width, height, table, rangeDb, stemMix, converted);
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
    try {
        return WriteStems(request, canvas, width, height, table, durationS, rangeDb, mix);
    } catch (const std::bad_alloc&) {
        return Refused("not enough memory to write the stems");
    }
}

StemReport SaveStreamedStems(const StemRequest& request, TBitmap& picture, int width, int height,
                             const ColorTable& table, double durationS, double rangeDb, const StreamedMix& mix)
{
    try {
        return WriteStreamedStems(request, picture, width, height, table, durationS, rangeDb, mix);
    } catch (const std::bad_alloc&) {
        return Refused("not enough memory to write the stems");
    }
}
