/*
 * Plays a sound and waits for its end in short steps, so that Ctrl-C can break it off.
 */
#include "SoundPlayback.h"

#include "InterruptGuard.h"
#include "audio/PlayableWaveSignal.h"
#include "audio/WaveOutDoneEvent.h"

namespace {

// How often the wait looks whether Ctrl-C was pressed.
constexpr std::chrono::milliseconds kInterruptPoll(20);

} // namespace

PlaybackReport PlayToEnd(PlayableWaveSignal& sound)
{
    PlaybackReport report;
    TWaveOutDoneEvent done;
    // In place before Play, so a Ctrl-C while playback starts is caught too.
    InterruptGuard interrupt;
    report.Ok = sound.Play(&done);
    while (report.Ok && !done.WaitForDone(kInterruptPoll)) {
        if (interrupt.StopRequested()) {
            report.Stopped = true;
            break;
        }
    }
    // Also reached after a failed Play or an early break, and while done still exists.
    sound.Stop();
    report.BrokeOff = sound.PlaybackFailed();
    return report;
}
