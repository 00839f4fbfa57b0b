#pragma once

#include "WaveOutHeader.h"
#include "media/WaveSignal.h"

class TWaveOut;
class TWaveOutTarget;

// A sound that plays through the system's default sound output (TWaveOut): the sound object's
// playing half, kept in the layer that links the sound system.
class PlayableWaveSignal : public WaveSignal {
public:
    using WaveSignal::WaveSignal;

    // Plays the whole buffer once through the default output and returns at once; target hears
    // MM_WOM_DONE when the device gives the buffer back. True when the sound plays, also when it
    // played already; false when the device could not be opened or would not take the buffer.
    bool Play(TWaveOutTarget* target);
    // Ends playing and releases the device; afterwards the sound is stopped in every case.
    void Stop();
    // After Stop: whether the last playing broke off because the device or its sound server
    // stopped working (the reason went to stderr).
    bool PlaybackFailed() const;
    // While playing: how many samples have been heard so far (for a cursor); -1 otherwise.
    int HeardSampleCount() const;

private:
    TWaveOut* m_hWaveOut = nullptr; // the device, open only while playing
    TWaveOutHeader m_Header;        // the one buffer descriptor handed to the device
};
