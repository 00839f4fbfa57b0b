#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// A sound handed to an output: Frames frames of interleaved signed 16-bit samples, as many per
// frame as the output has channels. The output shares Samples while it may read them and lets
// them go at Stop, at the end and when a replacement has taken over.
struct PlaybackSound {
    std::shared_ptr<const short[]> Samples;
    long Frames = 0;
};

// How one Play ended; told once per Play, never for one that Stop ended.
struct PlaybackEnd {
    enum class Kind {
        Played, // every frame has been heard
        Failed, // the sound server or the device stopped working; Reason says so
    };
    Kind What = Kind::Played;
    std::string Reason;      // one line for the user, without a "Sound output: " prefix
    std::uint64_t Play = 0;  // the number Play returned
};

// Whoever hears of the ends. Told on a thread of the output's own: an implementation hands the
// end over to the thread it serves (a window's event loop, a waiting thread) and returns at once.
class PlaybackListener {
public:
    virtual ~PlaybackListener() = default;
    virtual void PlaybackEnded(const PlaybackEnd& end) = 0;
};

// The system's sound output, opened for one rate and channel count (1 or 2), at most one sound
// playing at a time. Every call is for one thread, the owner's, and none waits long for the
// sound server or the device: a server that stops answering ends playing with a Failed end, and
// Stop and destruction return within a few milliseconds whatever the server does.
class PlaybackStream {
public:
    enum class Backend {
        Pulse, // the PulseAudio client protocol, which PipeWire's pulse server speaks too
        Alsa,  // ALSA's "default" device, when no sound server runs
    };

    struct Settings {
        unsigned Rate = 0;     // frames per second; the server or ALSA's plug layer resamples
        unsigned Channels = 1; // 1 or 2
        PlaybackListener* Listener = nullptr; // not owned; must outlive the stream
        // Asked every few milliseconds while opening waits for a server; false gives up at once.
        std::function<bool()> KeepWaiting;
    };

    // An opened output, or why there is none.
    struct Opening;

    // Opens the output: a sound server if one runs, else ALSA directly. The environment variable
    // SONOPIX_AUDIO=pulse or =alsa forces one of them.
    static Opening Create(const Settings& settings);

    // Stops playing and releases the server's stream or the device.
    virtual ~PlaybackStream() = default;

    // Starts sound at frame fromFrame, replacing whatever played. With loop set, the sound
    // starts again at frame 0 after its last frame until Stop. Returns a number, unique in the
    // process and never 0, that the end of this Play will carry.
    virtual std::uint64_t Play(PlaybackSound sound, long fromFrame, bool loop) = 0;
    // While playing: continues with sound at the frame that would have come next of the old one,
    // crossfaded over kCrossfadeMs so that nothing clicks. A sound shorter than that frame ends
    // there (or, looping, starts again at frame 0). The change is heard once what the output
    // holds ahead has been played: up to 200 ms. Nothing
    // while stopped, nor once the whole sound has been handed to the output.
    virtual void Replace(PlaybackSound sound) = 0;
    // While playing: continues the sound at frame (clamped to its length), crossfaded from
    // where it was over kCrossfadeMs, and heard as soon as a replacement would be. False, with
    // nothing changed, when stopped or once the whole sound has been handed to the output (the
    // caller then plays from frame instead).
    virtual bool Jump(long frame) = 0;
    // While playing: whether the sound starts again at its end (as late as Replace may come).
    virtual void SetLooping(bool loop) = 0;
    // Silences the sound at once; no end is told for it. Nothing while stopped.
    virtual void Stop() = 0;
    // While playing: the frame of the current sound being heard now, carried forward smoothly
    // between the server's reports and never going back (except when a loop starts again);
    // 0 before the first frame is heard. -1 while stopped and after the end was told.
    virtual long HeardFrame() const = 0;

    virtual Backend Kind() const = 0;

    static constexpr int kCrossfadeMs = 5;

    // For the backends: a number for a new Play, unique in the process, so that the end of a Play on an output
    // closed since is never taken for one of a later output.
    static std::uint64_t NextPlayNumber();
};

struct PlaybackStream::Opening {
    std::unique_ptr<PlaybackStream> Stream;
    // Set exactly when there is no stream: one line for the user (without a "Sound output: "
    // prefix), empty when KeepWaiting gave up.
    std::optional<std::string> Error;
};
