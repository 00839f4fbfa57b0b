#include "WaveFileReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

using TBytes = std::vector<std::uint8_t>;

struct TFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::uint16_t U16At(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t U32At(const std::uint8_t* p)
{
    return U16At(p) | (static_cast<std::uint32_t>(U16At(p + 2)) << 16);
}

TBytes ReadHead(std::FILE* file)
{
    TBytes head(kWaveScanLimit);
    std::rewind(file);
    head.resize(std::fread(head.data(), 1, head.size(), file));
    return head;
}

// The first offset of tag that leaves at least spaceAfter bytes of head behind the tag.
std::optional<std::size_t> FindTag(const TBytes& head, const char (&tag)[5], std::size_t spaceAfter)
{
    const std::size_t needed = 4 + spaceAfter;
    for (std::size_t p = 0; p + needed <= head.size(); ++p) {
        if (std::memcmp(&head[p], tag, 4) == 0)
            return p;
    }
    return std::nullopt;
}

TWaveFormat DecodeFormat(const std::uint8_t* b)
{
    TWaveFormat f;
    f.FormatTag = U16At(b);
    f.Channels = U16At(b + 2);
    f.SamplesPerSec = U32At(b + 4);
    f.AvgBytesPerSec = U32At(b + 8);
    f.BlockAlign = U16At(b + 12);
    f.BitsPerSample = U16At(b + 14);
    f.ExtraSize = U16At(b + 16);
    return f;
}

// The format is read from the file, not the head: it may lie past the scanned bytes.
TWaveFormat ReadFormatAt(std::FILE* file, std::size_t offset)
{
    std::array<std::uint8_t, kWaveFormatSize> bytes{};
    if (std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0)
        std::fread(bytes.data(), 1, bytes.size(), file);
    return DecodeFormat(bytes.data());
}

short DecodeSample(const std::uint8_t* frame, const TSampleLayout& layout)
{
    if (layout.SampleBytes == 1)
        return static_cast<short>((frame[layout.Channel] - 128) * 256);
    return static_cast<short>(U16At(frame + 2 * layout.Channel));
}

bool LayoutFitsFrame(const TSampleLayout& layout)
{
    return (layout.SampleBytes == 1 || layout.SampleBytes == 2) && layout.Channel >= 0
        && (layout.Channel + 1) * layout.SampleBytes <= layout.FrameBytes;
}

} // namespace

TWaveScan ScanWaveStream(std::FILE* file)
{
    TWaveScan scan;
    const TBytes head = ReadHead(file);
    const auto fmt = FindTag(head, "fmt ", 1);
    if (!fmt)
        return scan;
    const TWaveFormat format = ReadFormatAt(file, *fmt + 8);
    const auto data = FindTag(head, "data", 4);
    if (!data)
        return scan;
    scan.Format = format;
    scan.DataOffset = static_cast<std::int32_t>(*data + 8);
    scan.DataSize = U32At(&head[*data + 4]);
    return scan;
}

std::uint32_t ScanWaveFile(const char* fileName, TWaveFormat& format, std::int32_t* dataOffset)
{
    const std::unique_ptr<std::FILE, TFileCloser> file(std::fopen(fileName, "rb"));
    if (!file)
        return 0;
    const TWaveScan scan = ScanWaveStream(file.get());
    if (scan.DataSize == 0)
        return 0;
    format = scan.Format;
    if (dataOffset)
        *dataOffset = scan.DataOffset;
    return scan.DataSize;
}

void ReadWaveSamples(std::FILE* file, std::int32_t offset, const TSampleLayout& layout, short* samples, int count)
{
    if (!LayoutFitsFrame(layout) || std::fseek(file, offset, SEEK_SET) != 0)
        return;
    constexpr std::size_t kFramesPerRead = 16384;
    const auto frameBytes = static_cast<std::size_t>(layout.FrameBytes);
    TBytes chunk(kFramesPerRead * frameBytes);
    for (int done = 0; done < count;) {
        const std::size_t wanted = std::min<std::size_t>(kFramesPerRead, static_cast<std::size_t>(count - done));
        const std::size_t frames = std::fread(chunk.data(), frameBytes, wanted, file);
        for (std::size_t i = 0; i < frames; ++i)
            samples[done + static_cast<int>(i)] = DecodeSample(&chunk[i * frameBytes], layout);
        done += static_cast<int>(frames);
        if (frames < wanted)
            return;
    }
}
