#include "SoundPlayback.h"

#include "InterruptGuard.h"
#include "audio/PlayableWaveSignal.h"
#include "audio/PlaybackEndWaiter.h"

namespace {

// How often the wait looks whether Ctrl-C was pressed.
constexpr std::chrono::milliseconds kInterruptPoll(20);

} // namespace

PlaybackReport PlayToEnd(PlayableWaveSignal& sound)
{
    PlaybackReport report;
    PlaybackEndWaiter waiter;
    InterruptGuard interrupt;
    report.Ok = sound.Play(&waiter, [&interrupt] { return !interrupt.StopRequested(); });
    if (!report.Ok && interrupt.StopRequested()) {
        // Ctrl-C while a sound server was slow to answer: nothing played, nothing to say.
        report.Ok = report.Stopped = true;
        return report;
    }
    while (report.Ok) {
        if (const std::optional<PlaybackEnd> end = waiter.WaitForEnd(kInterruptPoll)) {
            if (sound.Finish(*end))
                break;
        } else if (interrupt.StopRequested()) {
            report.Stopped = true;
            break;
        }
    }
    sound.Stop();
    report.BrokeOff = sound.PlaybackFailed();
    return report;
}
