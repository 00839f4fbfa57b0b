#include "AlsaPlaybackStream.h"

#include "AlsaErrors.h"
#include "AlsaLibrary.h"
#include "AlsaPlaybackWorker.h"
#include "core/SignalsBlocked.h"

#include <system_error>

using namespace std::chrono_literals;

namespace {

// A device (a sound server's plugin) that does not open within this time counts as not
// answering at all.
constexpr auto kOpenWait = 2000ms;
// How often opening looks whether the caller gave up.
constexpr auto kOpenPoll = 5ms;
// How long closing waits for the worker to release the device before it leaves that to the
// worker alone: well under the 200 ms that Stop may take.
constexpr auto kReleaseWait = 120ms;

} // namespace

AlsaPlaybackStream::AlsaPlaybackStream(std::shared_ptr<AlsaPlaybackWorker> worker) : m_pWorker(std::move(worker)) {}

PlaybackStream::Opening AlsaPlaybackStream::Open(const Settings& settings)
{
    if (settings.Rate == 0 || settings.Channels < 1 || settings.Channels > 2)
        return {nullptr, "cannot play sound of " + std::to_string(settings.Channels) + " channel(s) at " +
                             std::to_string(settings.Rate) + " Hz"};
    if (!OpenAlsaLibrary())
        return {nullptr, "ALSA's library (libasound) cannot be loaded"};
    InstallAlsaErrorHandler();
    std::unique_ptr<AlsaPlaybackStream> stream(new AlsaPlaybackStream(std::make_shared<AlsaPlaybackWorker>(settings)));
    std::promise<std::optional<std::string>> result;
    std::future<std::optional<std::string>> outcome = result.get_future();
    try {
        TSignalsBlocked blocked;
        stream->m_Worker = std::thread(
            [worker = stream->m_pWorker, result = std::move(result)]() mutable { worker->Run(std::move(result)); });
    } catch (const std::system_error& failure) {
        return {nullptr, std::string("cannot start the playing thread: ") + failure.what()};
    }
    // A device left opening is closed by the worker whenever it answers.
    for (const auto deadline = std::chrono::steady_clock::now() + kOpenWait;
         outcome.wait_for(kOpenPoll) != std::future_status::ready;) {
        if (settings.KeepWaiting && !settings.KeepWaiting())
            return {nullptr, std::string()};
        if (std::chrono::steady_clock::now() > deadline)
            return {nullptr, "cannot open the \"default\" device: the sound server does not answer"};
    }
    if (std::optional<std::string> error = outcome.get())
        return {nullptr, std::move(error)};
    return {std::move(stream), std::nullopt};
}

// A worker that does not let go within kReleaseWait is left behind, holding what it shares.
AlsaPlaybackStream::~AlsaPlaybackStream()
{
    m_pWorker->Close();
    if (!m_Worker.joinable())
        return;
    if (m_pWorker->WaitUntilFinished(kReleaseWait))
        m_Worker.join();
    else
        m_Worker.detach();
}

std::uint64_t AlsaPlaybackStream::Play(PlaybackSound sound, long fromFrame, bool loop)
{
    return m_pWorker->Play(std::move(sound), fromFrame, loop);
}

void AlsaPlaybackStream::Replace(PlaybackSound sound)
{
    m_pWorker->Replace(std::move(sound));
}

bool AlsaPlaybackStream::Jump(long frame)
{
    return m_pWorker->Jump(frame);
}

void AlsaPlaybackStream::SetLooping(bool loop)
{
    m_pWorker->SetLooping(loop);
}

void AlsaPlaybackStream::Stop()
{
    m_pWorker->Stop();
}

long AlsaPlaybackStream::HeardFrame() const
{
    return m_pWorker->HeardFrame();
}
