#pragma once

class PlayableWaveSignal;

struct PlaybackReport {
    bool Ok = false;      // false when the device could not be opened or refused the sound
    bool Stopped = false; // Ctrl-C ended it before the end, or before the output was open
    bool BrokeOff = false; // the device or its sound server stopped working meanwhile (said on stderr)
};

// Plays the sound through the system's sound output and returns when it has been heard to the
// end, or at once after Ctrl-C, which silences it (also while a sound server is slow to let the
// output open). The sound is stopped afterwards in every case.
PlaybackReport PlayToEnd(PlayableWaveSignal& sound);
