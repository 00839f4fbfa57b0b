/*
 * Builds a PCM file's header field by field and passes it, then the samples, to the caller's sink.
 * Both come out little-endian: the header by shifts, the samples because they go out as they lie
 * in memory.
 */
#include "WaveFileLayout.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Keeps the write position, so the order of the calls is the layout of the file. Nothing checks
// the bounds: the calls together must fill exactly the header's 44 bytes.
class HeaderBuilder {
public:
    explicit HeaderBuilder(WaveHeader& header) : m_Header(header) {}

    // The array type admits only four-letter literals; their closing zero is not copied.
    void Tag(const char (&tag)[5])
    {
        std::memcpy(&m_Header[m_nAt], tag, 4);
        m_nAt += 4;
    }
    void U16(std::uint16_t v)
    {
        m_Header[m_nAt++] = static_cast<std::uint8_t>(v);
        m_Header[m_nAt++] = static_cast<std::uint8_t>(v >> 8);
    }
    void U32(std::uint32_t v)
    {
        U16(static_cast<std::uint16_t>(v));
        U16(static_cast<std::uint16_t>(v >> 16));
    }

private:
    WaveHeader& m_Header;
    std::size_t m_nAt = 0;
};

constexpr std::uint32_t kFormatChunkSize = 16;

// The samples are written as they lie in memory, which is the file's byte order only here.
static_assert(std::endian::native == std::endian::little);

} // namespace

WaveHeader MakeWaveHeader(const WaveFormat& format, int nSamples)
{
    const std::uint16_t bytesPerSample = format.BitsPerSample / 8;
    const auto blockAlign = static_cast<std::uint16_t>(format.Channels * bytesPerSample);
    const std::uint32_t dataSize = static_cast<std::uint32_t>(nSamples) * bytesPerSample;

    WaveHeader header{};
    HeaderBuilder b(header);
    b.Tag("RIFF");
    // The RIFF size leaves out its own tag and size field, hence 44 - 8 = 36: 100 samples of 16
    // bits give 200 + 36 = 236.
    b.U32(dataSize + 36);
    b.Tag("WAVE");
    b.Tag("fmt ");
    b.U32(kFormatChunkSize);
    b.U16(kWaveFormatPcm);
    b.U16(format.Channels);
    b.U32(format.SamplesPerSec);
    b.U32(blockAlign * format.SamplesPerSec);
    b.U16(blockAlign);
    b.U16(format.BitsPerSample);
    b.Tag("data");
    b.U32(dataSize);
    return header;
}

bool WriteWaveFile(const WaveFormat& format, const short* samples, int nSamples, const ByteSink& sink)
{
    const WaveHeader header = MakeWaveHeader(format, nSamples);
    if (!sink(header.data(), header.size()))
        return false;
    for (int done = 0; done < nSamples;) {
        // 70000 samples go out as 32678, 32678 and 4644; with none, the sink gets the header
        // alone.
        const int piece = std::min(kSamplesPerPiece, nSamples - done);
        if (!sink(samples + done, static_cast<std::size_t>(piece) * sizeof(short)))
            return false;
        done += piece;
    }
    return true;
}
