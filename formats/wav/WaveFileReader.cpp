/*
 * Finds the format and the sample data in a WAV file, and reads one channel of its frames as
 * 16-bit samples. ScanWaveStream checks the RIFF header, walks the chunks and reports where the
 * data starts, its size and whether it is PCM; ScanWaveFile does this for a file name.
 * ReadWaveSamples takes an offset and a frame layout from the caller. The functions seek before
 * reading, so they do not depend on the file position, but they leave it changed.
 */
#include "WaveFileReader.h"

#include "core/LittleEndian.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <sys/types.h>

namespace {

using TBytes = std::vector<std::uint8_t>;

// Lets the unique_ptr in ScanWaveFile close the file on every return.
struct TFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

constexpr std::uint64_t kRiffHeaderSize = 12;
constexpr std::uint64_t kChunkHeaderSize = 8;
constexpr std::uint16_t kWaveFormatExtensible = 0xFFFE;
// The format body that names a sample layout, and the extensible one that adds a subformat.
constexpr std::uint32_t kPcmFormatBodySize = 16;
constexpr std::uint32_t kExtensibleFormatBodySize = 40;
constexpr std::uint64_t kSubFormatOffset = 24;
// KSDATAFORMAT_SUBTYPE_PCM as stored: the PCM format tag in the GUID's first field.
constexpr std::array<std::uint8_t, 16> kPcmSubFormat = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                        0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

struct TChunk {
    std::uint64_t BodyAt = 0;
    std::uint64_t Size = 0;
};

// Reads up to size bytes at offset; what lies past the end of the file reads as 0.
template <std::size_t N>
std::array<std::uint8_t, N> ReadAt(std::FILE* file, std::uint64_t offset)
{
    std::array<std::uint8_t, N> bytes{};
    if (offset <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) &&
        ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0)
        (void)std::fread(bytes.data(), 1, bytes.size(), file);
    return bytes;
}

std::uint64_t FileSize(std::FILE* file)
{
    // A stream that cannot seek counts as empty, and IsRiffWave then refuses it.
    if (::fseeko(file, 0, SEEK_END) != 0)
        return 0;
    const off_t size = ::ftello(file);
    return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}

bool HasTag(const std::uint8_t* p, const char (&tag)[5])
{
    return std::memcmp(p, tag, 4) == 0;
}

bool IsRiffWave(std::FILE* file, std::uint64_t fileSize)
{
    if (fileSize < kRiffHeaderSize)
        return false;
    const auto head = ReadAt<kRiffHeaderSize>(file, 0);
    return HasTag(head.data(), "RIFF") && HasTag(head.data() + 8, "WAVE");
}

// The first format and data chunks. The size of the RIFF form is not trusted (a pipe leaves it
// unset); the walk ends at the end of the file, or at a data chunk that runs to the end.
struct TChunkWalk {
    std::optional<TChunk> Format;
    std::optional<TChunk> Data;
};

TChunkWalk WalkChunks(std::FILE* file, std::uint64_t fileSize)
{
    TChunkWalk walk;
    // A whole chunk header must still fit, so a few stray bytes at the end are ignored. Each step
    // moves on by at least the 8 header bytes, so the walk ends even among chunks of size 0, and
    // 32-bit sizes cannot wrap the 64-bit offset.
    for (std::uint64_t at = kRiffHeaderSize; at + kChunkHeaderSize <= fileSize && !(walk.Format && walk.Data);) {
        const auto header = ReadAt<kChunkHeaderSize>(file, at);
        const TChunk chunk{at + kChunkHeaderSize, LittleEndian32At(header.data() + 4)};
        if (HasTag(header.data(), "fmt ") && !walk.Format)
            walk.Format = chunk;
        if (HasTag(header.data(), "data") && !walk.Data) {
            walk.Data = chunk;
            if (chunk.Size == kDataSizeUnknown || chunk.Size == kDataSizeUnset) {
                // Cannot go below 0, because the loop condition has already placed BodyAt within
                // the file. Nothing can follow data that runs to the end, so the walk stops even
                // without a format chunk.
                walk.Data->Size = fileSize - chunk.BodyAt;
                break;
            }
        }
        // Chunks are padded to even length, and the pad byte is not in the size: a body of 5 bytes
        // puts the next header 6 bytes after its start.
        at = chunk.BodyAt + chunk.Size + (chunk.Size & 1);
    }
    return walk;
}

bool IsPcm(std::FILE* file, const TChunk& format, std::uint16_t formatTag)
{
    if (format.Size < kPcmFormatBodySize)
        return false;
    if (formatTag == kWaveFormatPcm)
        return true;
    // The extensible tag does not name the sample type itself; the 16-byte subformat at offset 24
    // does, hence the minimum body of 24 + 16 = 40 bytes.
    return formatTag == kWaveFormatExtensible && format.Size >= kExtensibleFormatBodySize &&
           ReadAt<kPcmSubFormat.size()>(file, format.BodyAt + kSubFormatOffset) == kPcmSubFormat;
}

TWaveFormat DecodeFormat(const std::uint8_t* b)
{
    TWaveFormat f;
    f.FormatTag = LittleEndian16At(b);
    f.Channels = LittleEndian16At(b + 2);
    f.SamplesPerSec = LittleEndian32At(b + 4);
    f.AvgBytesPerSec = LittleEndian32At(b + 8);
    f.BlockAlign = LittleEndian16At(b + 12);
    f.BitsPerSample = LittleEndian16At(b + 14);
    f.ExtraSize = LittleEndian16At(b + 16);
    return f;
}

short DecodeSample(const std::uint8_t* frame, const TSampleLayout& layout)
{
    // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
    // 32512.
    if (layout.SampleBytes == 1)
        return static_cast<short>((frame[layout.Channel] - 128) * 256);
    return static_cast<short>(LittleEndian16At(frame + 2 * layout.Channel));
}

// Keeps DecodeSample inside the frame: with 16-bit samples in 4-byte frames, channel 1 needs (1 +
// 1) * 2 = 4 bytes and fits, while channel 2 needs 6 and does not. It also ensures that FrameBytes
// is at least 1.
bool LayoutFitsFrame(const TSampleLayout& layout)
{
    return (layout.SampleBytes == 1 || layout.SampleBytes == 2) && layout.Channel >= 0
        && (layout.Channel + 1) * layout.SampleBytes <= layout.FrameBytes;
}

} // namespace

TWaveScan ScanWaveStream(std::FILE* file)
{
    TWaveScan scan;
    const std::uint64_t fileSize = FileSize(file);
    if (!IsRiffWave(file, fileSize))
        return scan;
    const TChunkWalk walk = WalkChunks(file, fileSize);
    // DataOffset is a signed 32-bit number, so data starting beyond its range is treated as not
    // found.
    if (!walk.Format || !walk.Data || walk.Data->BodyAt > static_cast<std::uint64_t>(INT32_MAX))
        return scan;
    scan.Format = DecodeFormat(ReadAt<kWaveFormatSize>(file, walk.Format->BodyAt).data());
    // A format other than PCM does not end the scan; it is reported with Pcm false, and
    // ScanWaveFile passes on the format without this flag.
    scan.Pcm = IsPcm(file, *walk.Format, scan.Format.FormatTag);
    scan.DataOffset = static_cast<std::int32_t>(walk.Data->BodyAt);
    // Capped before narrowing, since a size measured to the end of the file can exceed 32 bits.
    scan.DataSize = static_cast<std::uint32_t>(std::min<std::uint64_t>(walk.Data->Size, kDataSizeUnknown));
    return scan;
}

std::uint32_t ScanWaveFile(const char* fileName, TWaveFormat& format, std::int32_t* dataOffset)
{
    const std::unique_ptr<std::FILE, TFileCloser> file(std::fopen(fileName, "rb"));
    if (!file)
        return 0;
    const TWaveScan scan = ScanWaveStream(file.get());
    // An empty data chunk counts as failure too. format and dataOffset are written only on
    // success.
    if (scan.DataSize == 0)
        return 0;
    format = scan.Format;
    if (dataOffset)
        *dataOffset = scan.DataOffset;
    return scan.DataSize;
}

void ReadWaveSamples(std::FILE* file, std::int32_t offset, const TSampleLayout& layout, short* samples, int count)
{
    // With an unusable layout or a failed seek, samples is left untouched.
    if (!LayoutFitsFrame(layout) || std::fseek(file, offset, SEEK_SET) != 0)
        return;
    // Reading in blocks bounds the buffer whatever count is: frames of 4 bytes need 65536 bytes.
    constexpr std::size_t kFramesPerRead = 16384;
    const auto frameBytes = static_cast<std::size_t>(layout.FrameBytes);
    TBytes chunk(kFramesPerRead * frameBytes);
    for (int done = 0; done < count;) {
        const std::size_t wanted = std::min<std::size_t>(kFramesPerRead, static_cast<std::size_t>(count - done));
        // Counts whole frames only, so a frame cut off by the end of the file is dropped.
        const std::size_t frames = std::fread(chunk.data(), frameBytes, wanted, file);
        for (std::size_t i = 0; i < frames; ++i)
            samples[done + static_cast<int>(i)] = DecodeSample(&chunk[i * frameBytes], layout);
        done += static_cast<int>(frames);
        // A short read means the end of the file or an error. The remaining samples keep what the
        // caller put there, and no count is returned, so a caller that wants silence must clear
        // the buffer first.
        if (frames < wanted)
            return;
    }
}
