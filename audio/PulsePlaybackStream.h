#pragma once

#include "PlaybackFeed.h"
#include "PlaybackStream.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;
struct pa_time_event;
struct pa_mainloop_api;

// The output over a sound server's own client protocol (PulseAudio's, which PipeWire serves
// too). A thread of libpulse's talks to the server; every call here takes its lock for a moment
// only and never waits for the server, which libpulse talks to without blocking. Each Play
// gets a stream of its own, kept fed with silence after the sound: its end is the server's
// timing report that shows the sound's last frame read and no longer held by the sink.
class PulsePlaybackStream final : public PlaybackStream {
public:
    // Why the server gave no output: NoServer when none runs at all.
    struct ServerRefusal {
        std::string Message; // as Opening's error
        bool NoServer = false;
    };
    struct ServerOpening {
        std::unique_ptr<PlaybackStream> Stream;
        std::optional<ServerRefusal> Error; // set exactly when there is no stream
    };

    static ServerOpening Open(const Settings& settings);
    ~PulsePlaybackStream() override;

    std::uint64_t Play(PlaybackSound sound, long fromFrame, bool loop) override;
    void Replace(PlaybackSound sound) override;
    bool Jump(long frame) override;
    void SetLooping(bool loop) override;
    void Stop() override;
    long HeardFrame() const override;
    Backend Kind() const override { return Backend::Pulse; }

private:
    using TClock = std::chrono::steady_clock;

    explicit PulsePlaybackStream(const Settings& settings);
    std::optional<std::string> StartLoop();
    std::optional<ServerRefusal> Connect();
    bool StartStream();
    void DropStream();
    long LeadInFrames() const;
    void Fill(std::size_t bytes);
    void Timed();
    long ReportedHeard() const;
    void CheckPlayedOut();
    void Tick();
    void Uncork();
    void ContextChanged();
    void StreamChanged();
    void Finish(PlaybackEnd::Kind kind, const std::string& reason);
    void ScheduleTick();

    static void OnContextState(pa_context* context, void* self);
    static void OnStreamState(pa_stream* stream, void* self);
    static void OnWrite(pa_stream* stream, std::size_t bytes, void* self);
    static void OnTimingInfo(pa_stream* stream, int success, void* self);
    static void OnTick(pa_mainloop_api* api, pa_time_event* event, const struct timeval* at, void* self);

    Settings m_Settings;
    pa_threaded_mainloop* m_pLoop = nullptr;
    pa_context* m_pContext = nullptr;
    pa_time_event* m_pTick = nullptr;
    // The rest only under the loop's lock.
    pa_stream* m_pStream = nullptr; // the Play's stream, while it plays
    PlaybackFeed m_Feed;
    std::vector<short> m_Chunk;
    std::uint64_t m_nPlay = 0;   // the number of the last Play
    bool m_bPlaying = false;
    bool m_bFedAll = false;      // every frame of the sound written; silence follows
    long m_nLastHeard = -1;      // frames heard by the server's last report since then
    TClock::time_point m_LastProgress; // when that last grew
    bool m_bAsking = false;      // a question to the server awaits its answer
    TClock::time_point m_AskedAt;
    bool m_bAnswered = false;    // the stream's server side has answered at all
    bool m_bCorked = true;       // held until the server has set the stream up
    long m_nReported = -1;       // frames of the sound heard by the server's last report
    TClock::time_point m_ReportedAt;
    bool m_bAdvancing = false;   // whether that report showed more heard than the one before
    mutable long m_nHeard = 0;   // frames of the feed heard, as last given out
    long m_nLeadInLeft = 0;      // frames of silence still to write ahead of the sound
};
