/*
 * Feed gives the bytes to libogg, which cuts them into pages; ReadPage splits each page into
 * packets, and Decode turns the audio packets into floats for the sink. The first page must hold
 * the header, the next packet the tags, and only then comes audio. Positions count 48 kHz samples
 * whatever rate the decoder runs at, with m_nSrFactor converting between the two. A failure is
 * final: Feed does nothing afterwards.
 */
#include "OggOpusDecoder.h"

#include "CodecLibraries.h"

#include <algorithm>
#include <cstring>

namespace {

// 8 bytes of magic, then version, channels, pre-skip (2), input rate (4), gain (2) and mapping
// family: 8 + 1 + 1 + 2 + 4 + 2 + 1.
constexpr int kHeadBytes = 19;
constexpr int kMostPacketFrames = 5760; // 120 ms at 48 kHz

int ReadLittle16(const unsigned char* at)
{
    return at[0] | (at[1] << 8);
}

// Samples at 48 kHz in the packets that complete on the page, as the granule positions count them.
std::uint64_t DurationOf(const std::vector<ogg_packet>& packets)
{
    std::uint64_t duration = 0;
    for (const ogg_packet& packet : packets) {
        const int samples =
            Opus().opus_packet_get_nb_samples(packet.packet, static_cast<opus_int32>(packet.bytes), 48000);
        // A packet libopus cannot count adds nothing; a page of such packets alone comes to 0,
        // which StartData refuses.
        if (samples > 0)
            duration += static_cast<std::uint64_t>(samples);
    }
    return duration;
}

} // namespace

OggOpusDecoder::OggOpusDecoder(FrameSink sink) : m_Sink(std::move(sink))
{
    // Without either library the decoder fails at once, and the file is read back through
    // libsndfile instead.
    m_bLoaded = OpenOggLibrary() && OpenOpusLibrary();
    if (!m_bLoaded) {
        Fail();
        return;
    }
    Ogg().ogg_sync_init(&m_Sync);
}

OggOpusDecoder::~OggOpusDecoder()
{
    // m_Sync was initialised only when both libraries loaded.
    if (!m_bLoaded)
        return;
    if (m_pDecoder)
        Opus().opus_multistream_decoder_destroy(m_pDecoder);
    if (m_bStreamOpen)
        Ogg().ogg_stream_clear(&m_Stream);
    Ogg().ogg_sync_clear(&m_Sync);
}

void OggOpusDecoder::Feed(const unsigned char* bytes, std::size_t count)
{
    if (m_bFailed || m_bEnded || count == 0)
        return;
    // The bytes count only once ogg_sync_wrote reports them. A page may arrive over several calls;
    // its beginning waits in m_Sync.
    char* buffer = Ogg().ogg_sync_buffer(&m_Sync, static_cast<long>(count));
    if (!buffer) {
        Fail();
        return;
    }
    std::memcpy(buffer, bytes, count);
    Ogg().ogg_sync_wrote(&m_Sync, static_cast<long>(count));
    ogg_page page;
    for (int got; !m_bFailed && !m_bEnded && (got = Ogg().ogg_sync_pageout(&m_Sync, &page)) != 0;) {
        if (got < 0) {
            Fail(); // bytes skipped before a page: not a file this program wrote
            return;
        }
        ReadPage(page);
    }
}

void OggOpusDecoder::ReadPage(ogg_page& page)
{
    ++m_nPages;
    if (m_nPages == 1) {
        if (!Ogg().ogg_page_bos(&page) || Ogg().ogg_page_packets(&page) != 1) {
            Fail();
            return;
        }
        Ogg().ogg_stream_init(&m_Stream, Ogg().ogg_page_serialno(&page));
        m_bStreamOpen = true;
    }
    if (Ogg().ogg_stream_pagein(&m_Stream, &page) != 0) {
        Fail();
        return;
    }
    // The packets point into m_Stream's storage, so they are used up before the next page goes in.
    // They are gathered first because StartData needs the whole page's duration.
    std::vector<ogg_packet> packets;
    ogg_packet packet;
    for (int got; (got = Ogg().ogg_stream_packetout(&m_Stream, &packet)) != 0;) {
        if (got < 0) {
            Fail(); // a hole, which libsndfile reads otherwise
            return;
        }
        packets.push_back(packet);
    }
    const bool endOfStream = Ogg().ogg_page_eos(&page) != 0;
    if (m_nPages == 1) {
        if (packets.size() != 1 || !ReadHead(packets[0]))
            Fail();
        return;
    }
    if (!m_bTagsRead) {
        // The tags are one packet on pages of their own; nothing else may follow them there.
        if (packets.size() > 1 || (packets.size() == 1 && std::memcmp(packets[0].packet, "OpusTags", 8) != 0))
            Fail();
        // Long tags may run over several pages: while their packet has not ended this stays false,
        // and the next page is read as tags too.
        m_bTagsRead = !packets.empty();
        return;
    }
    if (packets.empty()) {
        Fail(); // a page on which no packet ends: the program's files have none
        return;
    }
    if (!m_bDataStarted && !StartData(packets, endOfStream)) {
        Fail();
        return;
    }
    // A page starts where the one before it ended; for the first audio page StartData has set that
    // start.
    m_PacketPos = m_PagePos;
    m_PagePos = static_cast<std::uint64_t>(packets.back().granulepos);
    for (const ogg_packet& each : packets) {
        if (!Decode(each, endOfStream))
            return;
    }
    // Reached only when each packet was decoded, so Ended() means that the last page went through
    // whole.
    m_bEnded = endOfStream;
}

bool OggOpusDecoder::ReadHead(const ogg_packet& packet)
{
    const unsigned char* head = packet.packet;
    if (packet.bytes != kHeadBytes || std::memcmp(head, "OpusHead", 8) != 0 || (head[8] != 0 && head[8] != 1))
        return false;
    m_nChannels = head[9];
    m_nPreskip = ReadLittle16(head + 10);
    const long inputRate = static_cast<long>(head[12] | (head[13] << 8) | (head[14] << 16) |
                                             (static_cast<unsigned long>(head[15]) << 24));
    // Signed, in 1/256 dB, which is the unit OPUS_SET_GAIN takes.
    const int gain = static_cast<std::int16_t>(ReadLittle16(head + 16));
    if (head[18] != 0 || m_nChannels < 1 || m_nChannels > 2)
        return false; // only the mono and stereo mapping that the program writes
    // Up to 48 kHz, the lowest Opus rate not below the input rate: 44100 gives factor 1 (48 kHz),
    // 22050 gives 2 (24 kHz), 11025 gives 4 (12 kHz).
    m_nSrFactor = inputRate > 24000 ? 1 : inputRate > 16000 ? 2 : inputRate > 12000 ? 3 : inputRate > 8000 ? 4 : 6;
    m_nRateHz = 48000 / m_nSrFactor;
    const unsigned char mapping[2] = {0, 1};
    int error = OPUS_OK;
    // One stream, with no coupled pair for mono and one for stereo.
    m_pDecoder = Opus().opus_multistream_decoder_create(m_nRateHz, m_nChannels, 1, m_nChannels - 1, mapping, &error);
    if (error != OPUS_OK || !m_pDecoder)
        return false;
    Opus().opus_multistream_decoder_ctl(m_pDecoder, OPUS_SET_GAIN(gain));
    m_nBufferFrames = 20 * m_nRateHz / 1000;
    m_Buffer.resize(static_cast<std::size_t>(kMostPacketFrames * m_nChannels));
    return true;
}

// The first page with audio: where the granule positions start.
bool OggOpusDecoder::StartData(const std::vector<ogg_packet>& packets, bool endOfStream)
{
    if (packets.empty())
        return false;
    const std::uint64_t duration = DurationOf(packets);
    const std::uint64_t pagePos = static_cast<std::uint64_t>(packets.back().granulepos);
    if (duration == 0)
        return false;
    // A granule position marks the page's end: 50 packets of 960 ending at 48000 start at 0. On a
    // last page it may also cut the end off, so the start cannot be derived from it and stays 0.
    if (!endOfStream) {
        if (duration > pagePos)
            return false;
        m_PagePos = pagePos - duration; // becomes the packets' start below
    } else if (duration < pagePos) {
        return false;
    }
    m_bDataStarted = true;
    return true;
}

bool OggOpusDecoder::Decode(const ogg_packet& packet, bool endOfStream)
{
    const auto bytes = static_cast<opus_int32>(packet.bytes);
    const OpusLibrary& opus = Opus();
    int frames = opus.opus_multistream_decode_float(m_pDecoder, packet.packet, bytes, m_Buffer.data(), m_nBufferFrames, 0);
    if (frames == OPUS_BUFFER_TOO_SMALL) {
        const int needed = opus.opus_packet_get_nb_samples(packet.packet, bytes, m_nRateHz);
        if (needed > kMostPacketFrames) {
            Fail();
            return false;
        }
        // The larger size is kept for later packets; m_Buffer already has room for the longest.
        m_nBufferFrames = needed;
        frames = opus.opus_multistream_decode_float(m_pDecoder, packet.packet, bytes, m_Buffer.data(), m_nBufferFrames, 0);
    }
    if (frames < 0) {
        Fail();
        return false;
    }
    const std::uint64_t end = m_PacketPos + static_cast<std::uint64_t>(frames) * static_cast<std::uint64_t>(m_nSrFactor);
    int length = frames;
    if (end > m_PagePos) {
        if (!endOfStream) {
            Fail();
            return false;
        }
        // With 460 samples left at factor 1, 460 of 960 frames stay. For a packet starting past
        // the end the unsigned difference turns negative as an int, hence the 0.
        length = std::max(static_cast<int>(m_PagePos - m_PacketPos) / m_nSrFactor, 0);
    }
    int first = 0;
    // A pre-skip of 312 at factor 1 drops 312 frames of the first packet; one longer than the
    // packet carries on into the next.
    if (m_PacketPos < static_cast<unsigned>(m_nPreskip))
        first = std::min((m_nPreskip - static_cast<int>(m_PacketPos)) / m_nSrFactor, length);
    m_PacketPos = end;
    if (length > first)
        m_Sink(m_Buffer.data() + static_cast<std::ptrdiff_t>(first) * m_nChannels, length - first);
    return true;
}
