/*
 * Locates the format record and sample bytes of a WAV file and decodes one channel to 16-bit
 * samples. ScanWave opens a regular file and passes the stream to ScanWaveStream, which identifies
 * the container, lets ChunkWalk find the chunks and fills a WaveScan or its refusal text.
 * ScanWaveFile reduces that result to plain numbers. ReadWaveSamples is a separate step that takes
 * its offset and layout from the caller. Readers seek before they read, so they do not depend on
 * where an earlier one left the stream.
 */
#include "WaveFileReader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

constexpr std::uint64_t kRiffHeaderSize = 12;
constexpr std::uint64_t kChunkHeaderSize = 8;
// Stands in a 32-bit size field whose real size is given elsewhere or was never filled in;
// ScanWaveFile also uses it as the largest size it can return.
constexpr std::uint32_t kSizeUnknown = 0xFFFFFFFF;
constexpr std::uint16_t kWaveFormatExtensible = 0xFFFE;
// The format body that names a sample layout, and the extensible one that adds a subformat.
constexpr std::uint64_t kPcmFormatBodySize = 16;
constexpr std::uint64_t kExtensibleFormatBodySize = 40;
constexpr std::uint64_t kSubFormatOffset = 24;
// The ds64 body starts with the form's size, the data size and the sample count, 8 bytes each.
constexpr std::uint64_t kDs64DataSizeOffset = 8;
// KSDATAFORMAT_SUBTYPE_PCM as stored: the PCM format tag in the GUID's first field.
constexpr std::array<std::uint8_t, 16> kPcmSubFormat = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                        0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Numbers in the file's byte order.
struct ByteOrder {
    bool BigEndian = false;

    // The bytes 12 34 (hex) give 0x1234 in big-endian order and 0x3412 in little-endian order; the
    // wider readers are built on this one.
    std::uint16_t U16(const std::uint8_t* p) const
    {
        return static_cast<std::uint16_t>(BigEndian ? (p[0] << 8) | p[1] : p[0] | (p[1] << 8));
    }
    std::uint32_t U32(const std::uint8_t* p) const
    {
        // Both halves are widened to 32 bits before the shift: a 16-bit value would be promoted to
        // int, where 0x8000 shifted left by 16 does not fit.
        const std::uint32_t first = U16(p), second = U16(p + 2);
        return BigEndian ? (first << 16) | second : first | (second << 16);
    }
    std::uint64_t U64(const std::uint8_t* p) const
    {
        const std::uint64_t first = U32(p), second = U32(p + 4);
        return BigEndian ? (first << 32) | second : first | (second << 32);
    }
};

struct RiffChunk {
    std::uint64_t BodyAt = 0;
    std::uint64_t Size = 0;
};

// Reads N bytes at offset; what lies past the end of the file reads as 0.
template <std::size_t N>
std::array<std::uint8_t, N> ReadAt(std::FILE* file, std::uint64_t offset)
{
    std::array<std::uint8_t, N> bytes{};
    if (offset <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) &&
        ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0)
        (void)std::fread(bytes.data(), 1, bytes.size(), file);
    return bytes;
}

// Leaves the stream at its end. A failed seek or tell gives 0, which ContainerOf refuses as
// shorter than a RIFF header.
std::uint64_t FileSize(std::FILE* file)
{
    if (::fseeko(file, 0, SEEK_END) != 0)
        return 0;
    const off_t size = ::ftello(file);
    return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}

// The array reference accepts only literals of four characters plus the terminator, so "fmt"
// without its padding blank does not compile.
bool HasTag(const std::uint8_t* p, const char (&tag)[5])
{
    return std::memcmp(p, tag, 4) == 0;
}

std::optional<WaveContainer> ContainerOf(std::FILE* file, std::uint64_t fileSize)
{
    if (fileSize < kRiffHeaderSize)
        return std::nullopt;
    const auto head = ReadAt<kRiffHeaderSize>(file, 0);
    if (!HasTag(head.data() + 8, "WAVE"))
        return std::nullopt;
    if (HasTag(head.data(), "RIFF"))
        return WaveContainer::Riff;
    if (HasTag(head.data(), "RIFX"))
        return WaveContainer::Rifx;
    if (HasTag(head.data(), "RF64") || HasTag(head.data(), "BW64"))
        return WaveContainer::Rf64;
    return std::nullopt;
}

// Chunk ids are four printable ASCII characters; samples seldom are, and then seldom followed by
// a size that fits in the file.
bool LooksLikeChunk(std::FILE* file, std::uint64_t at, std::uint64_t fileSize, const ByteOrder& order)
{
    if (at + kChunkHeaderSize > fileSize)
        return false;
    const auto header = ReadAt<kChunkHeaderSize>(file, at);
    const bool printable = std::all_of(header.begin(), header.begin() + 4, [](std::uint8_t c) { return c >= 0x20 && c <= 0x7E; });
    // The sum is made in 64 bits, so a large stored size cannot wrap round. A header at 44 with
    // size 26 needs a file of at least 44 + 8 + 26 = 78 bytes.
    return printable && at + kChunkHeaderSize + order.U32(header.data() + 4) <= fileSize;
}

// Borrows the open file and records where chunks lie. Walk must run before the accessors are used;
// Format and Data hold zeros until HasFormat and HasData are true.
class ChunkWalk {
public:
    ChunkWalk(std::FILE* file, std::uint64_t fileSize, WaveContainer container)
        : m_pFile(file), m_nFileSize(fileSize), m_Container(container), m_Order{container == WaveContainer::Rifx}
    {
    }

    // The first format and data chunks; the walk ends at the end of the file, or at a data
    // chunk that runs to the end.
    void Walk()
    {
        std::uint64_t at = kRiffHeaderSize;
        // A header must fit whole, and each pass moves on by at least its 8 bytes, so the loop
        // ends even when chunks have size 0.
        while (at + kChunkHeaderSize <= m_nFileSize && !(m_bHasFormat && m_bHasData)) {
            const auto header = ReadAt<kChunkHeaderSize>(m_pFile, at);
            RiffChunk chunk{at + kChunkHeaderSize, m_Order.U32(header.data() + 4)};
            // A ds64 chunk helps only when it comes before the data chunk, whose size is settled
            // as soon as it is met.
            if (HasTag(header.data(), "ds64") && m_nDs64DataSize == 0)
                m_nDs64DataSize = Ds64DataSize(chunk);
            if (HasTag(header.data(), "fmt ") && !m_bHasFormat) {
                m_Format = chunk;
                m_bHasFormat = true;
            }
            if (HasTag(header.data(), "data") && !m_bHasData) {
                // The resolved size must replace the stored one before next is computed; with a
                // stored 0 that means "to the end", the walk would otherwise read samples as chunk
                // headers.
                chunk.Size = DataSizeOf(chunk);
                m_Data = chunk;
                m_bHasData = true;
            }
            // A body of 17 bytes at offset 20 ends at 37; its pad byte puts the next header at 38.
            const std::uint64_t next = chunk.BodyAt + chunk.Size + (chunk.Size & 1);
            m_bCutShort = next > m_nFileSize;
            at = next;
        }
    }

    bool HasFormat() const { return m_bHasFormat; }
    bool HasData() const { return m_bHasData; }
    const RiffChunk& Format() const { return m_Format; }
    const RiffChunk& Data() const { return m_Data; }
    // True when the last chunk seen runs past the end of the file.
    bool CutShort() const { return m_bCutShort; }
    const ByteOrder& Order() const { return m_Order; }

private:
    // 0 when the chunk holds no size.
    std::uint64_t Ds64DataSize(const RiffChunk& chunk) const
    {
        if (m_Container != WaveContainer::Rf64 || chunk.Size < kDs64DataSizeOffset + 8)
            return 0;
        return m_Order.U64(ReadAt<8>(m_pFile, chunk.BodyAt + kDs64DataSizeOffset).data());
    }

    // In a file of 1000 bytes with the body at 44, held is 956: a stored 400 stays 400 and a
    // stored 0x7FFFF000 becomes 956. A stored 0xFFFFFFFF takes the ds64 size in an RF64 file that
    // gave one, otherwise 956; the ds64 size is capped at held too.
    std::uint64_t DataSizeOf(const RiffChunk& chunk) const
    {
        const std::uint64_t held = m_nFileSize - std::min(chunk.BodyAt, m_nFileSize);
        std::uint64_t size = chunk.Size;
        if (size == kSizeUnknown && m_Container == WaveContainer::Rf64 && m_nDs64DataSize != 0)
            size = m_nDs64DataSize;
        else if (size == kSizeUnknown || (size == 0 && !LooksLikeChunk(m_pFile, chunk.BodyAt, m_nFileSize, m_Order)))
            size = held;
        return std::min(size, held);
    }

    std::FILE* m_pFile;
    std::uint64_t m_nFileSize;
    WaveContainer m_Container;
    ByteOrder m_Order;
    RiffChunk m_Format;
    RiffChunk m_Data;
    bool m_bHasFormat = false;
    bool m_bHasData = false;
    std::uint64_t m_nDs64DataSize = 0;
    bool m_bCutShort = false;
};

bool IsPcm(std::FILE* file, const RiffChunk& format, std::uint16_t formatTag)
{
    if (format.Size < kPcmFormatBodySize)
        return false;
    if (formatTag == kWaveFormatPcm)
        return true;
    // The GUID's first three fields are stored in the file's order; RIFX extensible files are
    // too rare to have settled on one, so only the little-endian form is known.
    return formatTag == kWaveFormatExtensible && format.Size >= kExtensibleFormatBodySize &&
           ReadAt<kPcmSubFormat.size()>(file, format.BodyAt + kSubFormatOffset) == kPcmSubFormat;
}

// Expects at least kWaveFormatSize bytes at b. Taking the fields one by one keeps the result
// independent of this machine's byte order and of padding in the struct.
WaveFormat DecodeFormat(const std::uint8_t* b, const ByteOrder& order)
{
    WaveFormat f;
    f.FormatTag = order.U16(b);
    f.Channels = order.U16(b + 2);
    f.SamplesPerSec = order.U32(b + 4);
    f.AvgBytesPerSec = order.U32(b + 8);
    f.BlockAlign = order.U16(b + 12);
    f.BitsPerSample = order.U16(b + 14);
    f.ExtraSize = order.U16(b + 16);
    return f;
}

// Expects a walk that lacks at least one of the two chunks; given both, it would still name a
// missing one. A cut-off file is reported first, since the missing chunk may have stood in the
// lost part.
std::string RefusalOf(const ChunkWalk& walk)
{
    if (walk.CutShort())
        return walk.HasData() ? "the file ends inside a chunk, before the format chunk"
                              : "the file ends inside a chunk, before the data chunk";
    if (walk.HasData())
        return "it has no format chunk";
    return walk.HasFormat() ? "it has no data chunk" : "it has neither a format nor a data chunk";
}

short DecodeSample(const std::uint8_t* frame, const SampleLayout& layout)
{
    // An unsigned byte has its silence at 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
    // 32512.
    if (layout.SampleBytes == 1)
        return static_cast<short>((frame[layout.Channel] - 128) * 256);
    const std::uint8_t* p = frame + 2 * layout.Channel;
    return static_cast<short>(layout.BigEndian ? (p[0] << 8) | p[1] : p[0] | (p[1] << 8));
}

// Keeps DecodeSample inside its frame and implies that FrameBytes is at least 1. Channel 1 of
// two-byte samples needs (1 + 1) * 2 = 4 bytes per frame.
bool LayoutFitsFrame(const SampleLayout& layout)
{
    return (layout.SampleBytes == 1 || layout.SampleBytes == 2) && layout.Channel >= 0
        && (layout.Channel + 1) * layout.SampleBytes <= layout.FrameBytes;
}

} // namespace

WaveScan ScanWaveStream(std::FILE* file)
{
    WaveScan scan;
    const std::uint64_t fileSize = FileSize(file);
    const std::optional<WaveContainer> container = ContainerOf(file, fileSize);
    if (!container) {
        scan.Refusal = fileSize == 0 ? "the file is empty" : "it is no WAV file (it does not start with a RIFF WAVE header)";
        return scan;
    }
    scan.Container = *container;
    ChunkWalk walk(file, fileSize, *container);
    walk.Walk();
    if (!walk.HasFormat() || !walk.HasData()) {
        scan.Refusal = RefusalOf(walk);
        return scan;
    }
    scan.Format = DecodeFormat(ReadAt<kWaveFormatSize>(file, walk.Format().BodyAt).data(), walk.Order());
    scan.FormatBodySize = walk.Format().Size;
    // Samples of another kind are no refusal here; they only leave Pcm false for the caller to
    // judge.
    scan.Pcm = IsPcm(file, walk.Format(), scan.Format.FormatTag);
    scan.DataOffset = walk.Data().BodyAt;
    scan.DataSize = walk.Data().Size;
    return scan;
}

WaveScan ScanWave(const std::string& fileName)
{
    WaveScan refused;
    struct stat status {};
    if (::stat(fileName.c_str(), &status) != 0) {
        refused.Refusal = std::strerror(errno);
        return refused;
    }
    // A FIFO would block the open; a folder or a device holds no WAV file.
    if (!S_ISREG(status.st_mode)) {
        refused.Refusal = S_ISDIR(status.st_mode) ? "it is a folder" : "it is no regular file";
        return refused;
    }
    const FilePtr file(std::fopen(fileName.c_str(), "rb"));
    if (!file) {
        refused.Refusal = std::strerror(errno);
        return refused;
    }
    return ScanWaveStream(file.get());
}

std::uint32_t ScanWaveFile(const char* fileName, WaveFormat& format, std::int32_t* dataOffset)
{
    const WaveScan scan = ScanWave(fileName ? fileName : "");
    // An offset above INT32_MAX gives 0 even when dataOffset is null. Both outputs stay untouched
    // whenever 0 is returned from here.
    if (!scan.Found() || scan.DataSize == 0 || scan.DataOffset > static_cast<std::uint64_t>(INT32_MAX))
        return 0;
    format = scan.Format;
    if (dataOffset)
        *dataOffset = static_cast<std::int32_t>(scan.DataOffset);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(scan.DataSize, kSizeUnknown));
}

void ReadWaveSamples(std::FILE* file, std::uint64_t offset, const SampleLayout& layout, short* samples, int count)
{
    if (!LayoutFitsFrame(layout) || offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) ||
        ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0)
        return;
    constexpr std::size_t kFramesPerRead = 16384;
    const auto frameBytes = static_cast<std::size_t>(layout.FrameBytes);
    std::vector<std::uint8_t> chunk(kFramesPerRead * frameBytes);
    for (int done = 0; done < count;) {
        const std::size_t wanted = std::min<std::size_t>(kFramesPerRead, static_cast<std::size_t>(count - done));
        // fread counts whole frames, so a frame cut off by the end of the file is not decoded, and
        // a count below wanted ends the loop.
        const std::size_t frames = std::fread(chunk.data(), frameBytes, wanted, file);
        for (std::size_t i = 0; i < frames; ++i)
            samples[done + static_cast<int>(i)] = DecodeSample(&chunk[i * frameBytes], layout);
        done += static_cast<int>(frames);
        if (frames < wanted)
            return;
    }
}
