#include "PulsePlaybackStream.h"

#include "PulseLibrary.h"
#include "core/SignalsBlocked.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <thread>

using namespace std::chrono_literals;

namespace {

// A server that does not answer within this time counts as not answering at all.
constexpr auto kOpenWait = 2000ms;
// How often opening looks whether the server has answered or the caller gave up.
constexpr auto kOpenPoll = 5ms;
// How often a playing stream asks the server how far it has played: each answer shows that the
// server still works, and the last one tells when the end is heard.
constexpr auto kTickInterval = 20ms;
// A question unanswered for this long means the server has stopped answering; a healthy server
// answers within a few milliseconds even on a busy machine. Before the stream first answers,
// the server may still be setting it up.
constexpr auto kStallLimit = 150ms;
constexpr auto kStartLimit = 1500ms;
// How far the heard position is carried forward between two reports of the server.
constexpr auto kLongestGuess = 50ms;
// Silence ahead of every sound: a sink that rewinds what it has mixed ahead, to let a new stream
// in at once, may have mixed that stream's first milliseconds already and drop them (20-40 ms
// were seen on PulseAudio's own null sink).
constexpr long kLeadInMs = 60;
// Once the whole sound is written the stream is kept fed with silence, and ends once the server's
// timing shows the sound heard: draining it instead lost the last frames kept in PipeWire's
// resampler (0.6 ms of a 44.1 kHz sound on its 48 kHz graph).
// A server that plays nothing for this long once the sound is written has stopped playing.
constexpr auto kEndLimit = 1500ms;
// What the server holds of the stream ahead of its sink: room for a busy machine, which may keep
// this program from answering the server for tens of milliseconds, yet short enough for a
// replacement to be heard soon.
constexpr pa_usec_t kTargetLatencyUs = 200000;

// The library Open found; everything below runs after it.
const PulseLibrary& Pa()
{
    return *OpenPulseLibrary();
}

std::string ServerErrorText(const std::string& what, int error)
{
    return what + ": " + Pa().pa_strerror(error);
}

// A server that refuses the connection is none at all, which lets the caller fall back to the
// device.
PulsePlaybackStream::ServerRefusal ConnectionRefusal(int error)
{
    if (error == PA_ERR_CONNECTIONREFUSED)
        return {"the sound server is not running", true};
    return {ServerErrorText("cannot connect to the sound server", error), false};
}

pa_channel_map ChannelMapOf(unsigned channels)
{
    pa_channel_map map;
    Pa().pa_channel_map_init_extend(&map, channels, PA_CHANNEL_MAP_DEFAULT);
    return map;
}

} // namespace

PulsePlaybackStream::PulsePlaybackStream(const Settings& settings)
    : m_Settings(settings), m_Feed(settings.Rate, settings.Channels)
{
}

PulsePlaybackStream::ServerOpening PulsePlaybackStream::Open(const Settings& settings)
{
    // Without the client library no server can be reached, as when none runs.
    if (!OpenPulseLibrary())
        return {nullptr, ServerRefusal{"the sound server's client library (libpulse) cannot be loaded", true}};
    const pa_sample_spec spec{PA_SAMPLE_S16LE, settings.Rate, static_cast<std::uint8_t>(settings.Channels)};
    if (!Pa().pa_sample_spec_valid(&spec) || settings.Channels > 2)
        return {nullptr, ServerRefusal{"cannot play sound of " + std::to_string(settings.Channels) + " channel(s) at " +
                                       std::to_string(settings.Rate) + " Hz"}};
    std::unique_ptr<PulsePlaybackStream> stream(new PulsePlaybackStream(settings));
    if (std::optional<std::string> error = stream->StartLoop())
        return {nullptr, ServerRefusal{std::move(*error)}};
    Pa().pa_threaded_mainloop_lock(stream->m_pLoop);
    std::optional<ServerRefusal> refusal = stream->Connect();
    Pa().pa_threaded_mainloop_unlock(stream->m_pLoop);
    if (refusal)
        return {nullptr, std::move(refusal)};
    return {std::move(stream), std::nullopt};
}

PulsePlaybackStream::~PulsePlaybackStream()
{
    if (!m_pLoop)
        return;
    Pa().pa_threaded_mainloop_lock(m_pLoop);
    DropStream();
    if (m_pTick)
        Pa().pa_threaded_mainloop_get_api(m_pLoop)->time_free(m_pTick);
    if (m_pContext) {
        Pa().pa_context_set_state_callback(m_pContext, nullptr, nullptr);
        Pa().pa_context_disconnect(m_pContext);
    }
    Pa().pa_threaded_mainloop_unlock(m_pLoop);
    Pa().pa_threaded_mainloop_stop(m_pLoop);
    if (m_pContext)
        Pa().pa_context_unref(m_pContext);
    Pa().pa_threaded_mainloop_free(m_pLoop);
}

std::optional<std::string> PulsePlaybackStream::StartLoop()
{
    m_pLoop = Pa().pa_threaded_mainloop_new();
    if (m_pLoop)
        m_pContext = Pa().pa_context_new(Pa().pa_threaded_mainloop_get_api(m_pLoop), "Sonopix");
    if (!m_pContext)
        return "cannot start talking to the sound server";
    Pa().pa_context_set_state_callback(m_pContext, OnContextState, this);
    TSignalsBlocked blocked;
    if (Pa().pa_threaded_mainloop_start(m_pLoop) < 0)
        return "cannot start the thread that talks to the sound server";
    return std::nullopt;
}

// Waits, the lock released, until the server has let us in, refused, or failed to answer in
// time. A server that is not there lets the caller fall back to the device.
std::optional<PulsePlaybackStream::ServerRefusal> PulsePlaybackStream::Connect()
{
    if (Pa().pa_context_connect(m_pContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return ConnectionRefusal(Pa().pa_context_errno(m_pContext));
    const auto deadline = TClock::now() + kOpenWait;
    for (;;) {
        const pa_context_state_t state = Pa().pa_context_get_state(m_pContext);
        if (state == PA_CONTEXT_READY)
            return std::nullopt;
        if (!PA_CONTEXT_IS_GOOD(state))
            return ConnectionRefusal(Pa().pa_context_errno(m_pContext));
        if (m_Settings.KeepWaiting && !m_Settings.KeepWaiting())
            return ServerRefusal{};
        if (TClock::now() > deadline)
            return ServerRefusal{"the sound server does not answer"};
        Pa().pa_threaded_mainloop_unlock(m_pLoop);
        std::this_thread::sleep_for(kOpenPoll);
        Pa().pa_threaded_mainloop_lock(m_pLoop);
    }
}

std::uint64_t PulsePlaybackStream::Play(PlaybackSound sound, long fromFrame, bool loop)
{
    Pa().pa_threaded_mainloop_lock(m_pLoop);
    DropStream();
    const std::uint64_t play = m_nPlay = NextPlayNumber();
    m_Feed.Start(std::move(sound), fromFrame, loop);
    m_bPlaying = true;
    m_bFedAll = m_bAnswered = m_bAdvancing = false;
    m_nLastHeard = m_nReported = -1;
    m_bCorked = true;
    m_nLeadInLeft = LeadInFrames();
    m_bAsking = true; // the stream's creation
    m_AskedAt = TClock::now();
    m_nHeard = 0;
    if (!StartStream())
        Finish(PlaybackEnd::Kind::Failed, ServerErrorText("the sound server refused to play",
                                                          Pa().pa_context_errno(m_pContext)));
    else
        ScheduleTick();
    Pa().pa_threaded_mainloop_unlock(m_pLoop);
    return play;
}

bool PulsePlaybackStream::StartStream()
{
    const pa_sample_spec spec{PA_SAMPLE_S16LE, m_Settings.Rate, static_cast<std::uint8_t>(m_Settings.Channels)};
    const pa_channel_map map = ChannelMapOf(m_Settings.Channels);
    m_pStream = Pa().pa_stream_new(m_pContext, "Sonopix", &spec, &map);
    if (!m_pStream)
        return false;
    Pa().pa_stream_set_state_callback(m_pStream, OnStreamState, this);
    Pa().pa_stream_set_write_callback(m_pStream, OnWrite, this);
    pa_buffer_attr attributes;
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = static_cast<std::uint32_t>(Pa().pa_usec_to_bytes(kTargetLatencyUs, &spec));
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = static_cast<std::uint32_t>(-1);
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_START_CORKED);
    return Pa().pa_stream_connect_playback(m_pStream, nullptr, &attributes, flags, nullptr, nullptr) >= 0;
}

// The server forgets the stream at once; nothing of it calls back from here on.
void PulsePlaybackStream::DropStream()
{
    if (!m_pStream)
        return;
    Pa().pa_stream_set_state_callback(m_pStream, nullptr, nullptr);
    Pa().pa_stream_set_write_callback(m_pStream, nullptr, nullptr);
    Pa().pa_stream_disconnect(m_pStream);
    Pa().pa_stream_unref(m_pStream);
    m_pStream = nullptr;
}

void PulsePlaybackStream::Replace(PlaybackSound sound)
{
    Pa().pa_threaded_mainloop_lock(m_pLoop);
    if (m_bPlaying && !m_bFedAll)
        m_Feed.Replace(std::move(sound));
    Pa().pa_threaded_mainloop_unlock(m_pLoop);
}

bool PulsePlaybackStream::Jump(long frame)
{
    Pa().pa_threaded_mainloop_lock(m_pLoop);
    const bool jumps = m_bPlaying && !m_bFedAll && m_Feed.Jump(frame);
    Pa().pa_threaded_mainloop_unlock(m_pLoop);
    return jumps;
}

void PulsePlaybackStream::SetLooping(bool loop)
{
    Pa().pa_threaded_mainloop_lock(m_pLoop);
    if (m_bPlaying && !m_bFedAll)
        m_Feed.SetLooping(loop);
    Pa().pa_threaded_mainloop_unlock(m_pLoop);
}

void PulsePlaybackStream::Stop()
{
    Pa().pa_threaded_mainloop_lock(m_pLoop);
    m_bPlaying = false;
    DropStream();
    m_Feed.Clear();
    Pa().pa_threaded_mainloop_unlock(m_pLoop);
}

// Carried forward by the clock from the server's last report, by at most kLongestGuess, so that a
// cursor glides, yet stops soon where a stream stalls (a sink that resumes may hold a new stream
// for a second or more, which libpulse's own interpolation would run past).
long PulsePlaybackStream::HeardFrame() const
{
    Pa().pa_threaded_mainloop_lock(m_pLoop);
    long frame = -1;
    if (m_bPlaying) {
        if (m_nReported >= 0) {
            const auto since = std::min<TClock::duration>(TClock::now() - m_ReportedAt, kLongestGuess);
            const double ahead = m_bAdvancing ? std::chrono::duration<double>(since).count() * m_Settings.Rate : 0;
            m_nHeard = std::max(m_nHeard, m_nReported + static_cast<long>(ahead));
        }
        frame = m_Feed.SoundFrameAt(std::min(m_nHeard, m_Feed.Produced()));
    }
    Pa().pa_threaded_mainloop_unlock(m_pLoop);
    return frame;
}

long PulsePlaybackStream::LeadInFrames() const
{
    return static_cast<long>(m_Settings.Rate) * kLeadInMs / 1000;
}

// ---- On libpulse's thread, under the lock ----

void PulsePlaybackStream::Fill(std::size_t bytes)
{
    const std::size_t frameBytes = m_Settings.Channels * sizeof(short);
    const long frames = static_cast<long>(bytes / frameBytes);
    m_Chunk.assign(static_cast<std::size_t>(frames) * m_Settings.Channels, 0);
    const long silence = std::min(frames, m_nLeadInLeft);
    m_nLeadInLeft -= silence;
    const long made = silence + m_Feed.Produce(m_Chunk.data() + silence * m_Settings.Channels, frames - silence);
    if (m_Feed.Finished() && !m_bFedAll) {
        m_bFedAll = true;
        m_LastProgress = TClock::now();
    }
    // The rest of the chunk is silence once the sound has ended.
    if (m_bFedAll || made > 0)
        Pa().pa_stream_write(m_pStream, m_Chunk.data(), (m_bFedAll ? frames : made) * frameBytes, nullptr, 0,
                        PA_SEEK_RELATIVE);
}

void PulsePlaybackStream::Timed()
{
    m_bAsking = false;
    m_bAnswered = true;
    const long reported = ReportedHeard();
    m_bAdvancing = reported > m_nReported;
    m_nReported = std::max(m_nReported, reported);
    m_ReportedAt = TClock::now();
    if (m_bPlaying && m_bFedAll)
        CheckPlayedOut();
}

// The frames of the sound heard by the server's last report: what it has read of the stream less
// what its sink still holds, not carried forward by the clock, which could run ahead of a stream
// that stalled.
long PulsePlaybackStream::ReportedHeard() const
{
    if (!m_pStream || Pa().pa_stream_get_state(m_pStream) != PA_STREAM_READY)
        return -1;
    const pa_timing_info* timing = Pa().pa_stream_get_timing_info(m_pStream);
    if (!timing || timing->read_index_corrupt || timing->read_index < 0)
        return -1;
    const pa_sample_spec* spec = Pa().pa_stream_get_sample_spec(m_pStream);
    const pa_usec_t read = Pa().pa_bytes_to_usec(static_cast<std::uint64_t>(timing->read_index), spec);
    const pa_usec_t heard = read > timing->sink_usec ? read - timing->sink_usec : 0;
    return static_cast<long>(heard * m_Settings.Rate / PA_USEC_PER_SEC) - LeadInFrames();
}

// Once the whole sound is written: ends it when the server reports its last frame heard.
void PulsePlaybackStream::CheckPlayedOut()
{
    const long heard = ReportedHeard();
    if (heard > m_nLastHeard) {
        m_nLastHeard = heard;
        m_LastProgress = TClock::now();
    }
    if (heard >= m_Feed.Produced())
        Finish(PlaybackEnd::Kind::Played, {});
}

void PulsePlaybackStream::Tick()
{
    if (!m_bPlaying)
        return;
    const auto now = TClock::now();
    if (m_bFedAll && now - m_LastProgress > kEndLimit) {
        Finish(PlaybackEnd::Kind::Failed, "playback stopped: the sound server took the sound but did not play it");
        return;
    }
    if (m_bAsking && now - m_AskedAt > (m_bAnswered ? kStallLimit : kStartLimit)) {
        Finish(PlaybackEnd::Kind::Failed, "playback stopped: the sound server or the sound device stopped answering");
        return;
    }
    if (m_bCorked && m_bAnswered && !m_bAsking) {
        Uncork();
        return;
    }
    if (!m_bAsking && Pa().pa_stream_get_state(m_pStream) == PA_STREAM_READY) {
        if (pa_operation* asking = Pa().pa_stream_update_timing_info(m_pStream, OnTimingInfo, this)) {
            Pa().pa_operation_unref(asking);
            m_bAsking = true;
            m_AskedAt = now;
        }
    }
}

// The stream starts once the server has set it up and answered about it: a sink that changes
// its latency for a new stream rewinds what it has mixed, and would cut off the start of a
// stream already playing.
void PulsePlaybackStream::Uncork()
{
    m_bCorked = false;
    if (pa_operation* uncork = Pa().pa_stream_cork(m_pStream, 0, OnTimingInfo, this)) {
        Pa().pa_operation_unref(uncork);
        m_bAsking = true;
        m_AskedAt = TClock::now();
    }
}

void PulsePlaybackStream::ContextChanged()
{
    if (!PA_CONTEXT_IS_GOOD(Pa().pa_context_get_state(m_pContext)))
        Finish(PlaybackEnd::Kind::Failed, "playback stopped: the sound server or the sound device stopped working");
}

void PulsePlaybackStream::StreamChanged()
{
    const pa_stream_state_t state = Pa().pa_stream_get_state(m_pStream);
    if (state == PA_STREAM_READY)
        Timed();
    else if (!PA_STREAM_IS_GOOD(state))
        Finish(PlaybackEnd::Kind::Failed, "playback stopped: the sound server or the sound device stopped working");
}

// Tells the end once, and lets the stream and the sound go.
void PulsePlaybackStream::Finish(PlaybackEnd::Kind kind, const std::string& reason)
{
    if (!m_bPlaying)
        return;
    m_bPlaying = false;
    DropStream();
    m_Feed.Clear();
    if (m_Settings.Listener)
        m_Settings.Listener->PlaybackEnded({kind, reason, m_nPlay});
}

void PulsePlaybackStream::ScheduleTick()
{
    const pa_usec_t at = Pa().pa_rtclock_now() + std::chrono::microseconds(kTickInterval).count();
    if (m_pTick)
        Pa().pa_context_rttime_restart(m_pContext, m_pTick, at);
    else
        m_pTick = Pa().pa_context_rttime_new(m_pContext, at, OnTick, this);
}

void PulsePlaybackStream::OnContextState(pa_context*, void* self)
{
    static_cast<PulsePlaybackStream*>(self)->ContextChanged();
}

void PulsePlaybackStream::OnStreamState(pa_stream*, void* self)
{
    static_cast<PulsePlaybackStream*>(self)->StreamChanged();
}

void PulsePlaybackStream::OnWrite(pa_stream*, std::size_t bytes, void* self)
{
    static_cast<PulsePlaybackStream*>(self)->Fill(bytes);
}

void PulsePlaybackStream::OnTimingInfo(pa_stream* stream, int, void* self)
{
    auto* output = static_cast<PulsePlaybackStream*>(self);
    if (stream == output->m_pStream)
        output->Timed();
}

void PulsePlaybackStream::OnTick(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self)
{
    auto* output = static_cast<PulsePlaybackStream*>(self);
    output->Tick();
    if (output->m_bPlaying)
        output->ScheduleTick();
}
