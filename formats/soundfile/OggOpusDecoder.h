#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <ogg/ogg.h>

struct OpusMSDecoder;

// Decodes an Ogg Opus file from its first byte on, as its bytes arrive, to the float frames
// that libsndfile's sf_readf_float gives of the whole file: the same decoder at the rate the
// header's input rate asks for, the header's output gain, the pre-skip dropped and the last
// page's granule position trimming the end, page by page as libsndfile reads them. A stream
// that it does not read in the same way (a hole, a packet that fails to decode, a header it
// does not expect) stops it: Failed() is then true and the file must be read by libsndfile.
class OggOpusDecoder {
public:
    // count frames of Channels() interleaved floats.
    using FrameSink = std::function<void(const float* frames, int count)>;

    explicit OggOpusDecoder(FrameSink sink);
    ~OggOpusDecoder();
    OggOpusDecoder(const OggOpusDecoder&) = delete;
    OggOpusDecoder& operator=(const OggOpusDecoder&) = delete;

    // Takes the file's next bytes and decodes the pages they complete.
    void Feed(const unsigned char* bytes, std::size_t count);

    bool Failed() const { return m_bFailed; }
    // Whether the last page (end of stream) was decoded.
    bool Ended() const { return m_bEnded; }
    // Known once the first page is read.
    int RateHz() const { return m_nRateHz; }
    int Channels() const { return m_nChannels; }

private:
    void ReadPage(ogg_page& page);
    bool ReadHead(const ogg_packet& packet);
    bool StartData(const std::vector<ogg_packet>& packets, bool endOfStream);
    bool Decode(const ogg_packet& packet, bool endOfStream);
    void Fail() { m_bFailed = true; }

    FrameSink m_Sink;
    bool m_bLoaded = false; // libogg and libopus
    ogg_sync_state m_Sync{};
    ogg_stream_state m_Stream{};
    bool m_bStreamOpen = false;
    int m_nPages = 0;
    bool m_bTagsRead = false;
    bool m_bDataStarted = false;
    bool m_bFailed = false;
    bool m_bEnded = false;
    OpusMSDecoder* m_pDecoder = nullptr; // owned
    int m_nChannels = 0;
    int m_nPreskip = 0;
    int m_nSrFactor = 1;
    int m_nRateHz = 0;
    std::uint64_t m_PacketPos = 0; // in 48 kHz samples, after the packet decoded last
    std::uint64_t m_PagePos = 0;   // the granule position of the page being decoded
    int m_nBufferFrames = 0;
    std::vector<float> m_Buffer;
};
