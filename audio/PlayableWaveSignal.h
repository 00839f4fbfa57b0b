#pragma once

#include "PlaybackStream.h"
#include "media/WaveSignal.h"

#include <functional>
#include <memory>

// A sound that plays through the system's sound output (PlaybackStream): the sound object's
// playing half, kept in the layer that links the sound system. An output is opened for every
// playing and closed at its end, so that the device is free between two and a sound server
// started meanwhile is found.
class PlayableWaveSignal : public WaveSignal {
public:
    using WaveSignal::WaveSignal;

    // Plays the whole sound once and returns at once; listener hears of the end, which the
    // caller hands to Finish on its own thread. True when the sound plays, also when it played
    // already; false when no output could be opened (after one line on stderr), or when
    // keepWaiting gave up on a sound server that was slow to answer (silently).
    bool Play(PlaybackListener* listener, std::function<bool()> keepWaiting = {});
    // As Play, from frame fromFrame on (clamped to the sound), and with loop set again and again
    // from frame 0 after the last frame, until Stop.
    bool PlayFrom(PlaybackListener* listener, long fromFrame, bool loop);
    // While playing: goes on from frame fromFrame, crossfaded (PlaybackStream::Jump), or, once the
    // output holds the whole sound already, plays anew from there. False when it does not play.
    bool JumpTo(long fromFrame);
    // Whether the playing sound starts again at its end; kept for the next PlayFrom of this
    // sound's playing and for a sound that continues it.
    void SetLooping(bool loop);
    bool IsLooping() const { return m_bLoop; }
    // Continues the playing of other, which is about to go, with this sound at the same moment
    // (PlaybackStream::Replace): this sound takes over other's output and the end it will
    // tell, and other is stopped. The samples other hands over stay alive for as long as the
    // output reads them. False, with nothing changed, when other does not play or plays
    // another rate or channel count.
    bool ContinuePlaying(PlayableWaveSignal& other);
    // Takes an end that the listener was told: when it is the end of this sound's playing, says
    // a failure's reason on stderr, stops and returns true. An end of an earlier playing, which
    // a Stop overtook, changes nothing.
    bool Finish(const PlaybackEnd& end);
    // Ends playing and releases the output; afterwards the sound is stopped in every case.
    void Stop();
    // Whether the last playing broke off because the output stopped working.
    bool PlaybackFailed() const { return m_bFailed; }
    // While playing: how many samples have been heard so far (for a cursor); -1 otherwise.
    int HeardSampleCount() const;

private:
    bool Start(PlaybackListener* listener, std::function<bool()> keepWaiting, long fromFrame);
    PlaybackSound ShareSamples();

    std::unique_ptr<PlaybackStream> m_pStream; // open only while playing
    // Where the samples go when another sound takes over the output: the sound handed to the
    // output shares this holder, so the output's last reference frees them.
    std::shared_ptr<WaveSampleBuffer> m_pHandedOver;
    std::uint64_t m_nPlay = 0;                 // the number of the playing
    bool m_bFailed = false;
    bool m_bLoop = false;                      // the playing starts again at the end
};
