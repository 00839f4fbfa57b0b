#pragma once

#include "PlaybackStream.h"

#include <vector>

// What an output writes, frame after frame: the sound from its first frame on, a replacement
// crossfaded in at the same frame, a loop's restarts; and which frame of the sound each written
// frame was. Plain logic for the backends, which call it under their own lock.
class PlaybackFeed {
public:
    PlaybackFeed(unsigned rate, unsigned channels);

    void Start(PlaybackSound sound, long fromFrame, bool loop);
    void Replace(PlaybackSound sound);
    // Continues the sound (or the replacement still waiting) at frame, crossfaded from where it
    // was, as a replacement is. False, with nothing changed, once the sound has ended.
    bool Jump(long frame);
    void SetLooping(bool loop) { m_bLoop = loop; }
    // Lets go of every sound; Produce then makes nothing.
    void Clear();

    // Writes up to count frames to `to` and returns how many; fewer than count once the sound
    // has ended after them (and 0 from then on).
    long Produce(short* to, long count);
    // Whether every frame of the sound has been produced.
    bool Finished() const { return !m_Sound.Samples && !m_Fading.Samples; }
    // Frames produced since Start.
    long Produced() const { return m_nProduced; }
    // The frame of the sound that the written frame `written` (counted from Start) came from,
    // within the sound's length; -1 before Start.
    long SoundFrameAt(long written) const;

private:
    struct Mark {
        long Written = 0; // from this written frame on
        long Frame = 0;   // the sound's frames follow from this one
    };

    long ProduceRun(short* to, long count);
    void TakeReplacement();
    void Restart();
    void AddMark(long frame);

    unsigned m_nChannels = 1;
    long m_nCrossfadeFrames = 0;
    PlaybackSound m_Sound;      // empty once it has ended
    PlaybackSound m_Pending;    // a replacement not yet taken
    bool m_bPending = false;
    long m_nPendingFrame = -1;  // where the replacement starts; -1: at the frame that comes next
    PlaybackSound m_Fading;     // the replaced sound while it fades out
    long m_nFadeDone = 0;       // frames of the crossfade made so far
    long m_nFadeNext = 0;       // the next frame of m_Fading to mix in
    long m_nNext = 0;           // the next frame of m_Sound to produce
    long m_nProduced = 0;
    long m_nLength = 0;         // frames of the sound that plays now, kept after its end
    bool m_bLoop = false;
    std::vector<Mark> m_Marks;  // where the frames jump: the start, each restart and jump
};
