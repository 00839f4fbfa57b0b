#include "WaveOut.h"

#include "AlsaErrors.h"
#include "WaveOutWorker.h"

#include <csignal>
#include <string>
#include <system_error>
#include <utility>

using namespace std::chrono_literals;

namespace {

// A sound server that does not answer within this time counts as not answering at all.
constexpr auto kOpenWait = 2000ms;
// How long closing waits for the worker to release the device before it leaves that to the
// worker alone; together with everything else Stop does, well under 200 ms.
constexpr auto kReleaseWait = 120ms;

bool IsPlayableFormat(const TWaveOutFormat& format)
{
    return format.FormatTag == kWaveOutFormatPcm && format.Channels > 0 && format.SamplesPerSec > 0 &&
           (format.BitsPerSample == 8 || format.BitsPerSample == 16);
}

// The worker starts with every signal blocked, so that Ctrl-C and the like reach the program's
// own threads, whose handlers expect them there, and never interrupt a device call.
template <typename Function>
std::thread StartWithSignalsBlocked(Function&& function)
{
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    try {
        std::thread worker(std::forward<Function>(function));
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return worker;
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        throw;
    }
}

} // namespace

TWaveOut::TWaveOut(std::shared_ptr<TWaveOutWorker> worker) : m_pWorker(std::move(worker)) {}

TWaveOut::~TWaveOut()
{
    StopWorker();
}

TWaveOutResult TWaveOut::Open(TWaveOut*& device, const TWaveOutFormat& format, TWaveOutTarget* target)
{
    device = nullptr;
    if (!IsPlayableFormat(format)) {
        ReportWaveOutProblem("cannot play sound of " + format.Description());
        return TWaveOutResult::BadFormat;
    }
    InstallAlsaErrorHandler();
    std::unique_ptr<TWaveOut> opened(new TWaveOut(std::make_shared<TWaveOutWorker>(format, target)));
    opened->m_nFrameBytes = static_cast<std::uint16_t>(format.FrameBytes());
    std::promise<TWaveOutResult> result;
    std::future<TWaveOutResult> outcome = result.get_future();
    try {
        opened->m_Worker = StartWithSignalsBlocked(
            [worker = opened->m_pWorker, result = std::move(result)]() mutable { worker->Run(std::move(result)); });
    } catch (const std::system_error& error) {
        ReportWaveOutProblem(std::string("cannot start the playing thread: ") + error.what());
        return TWaveOutResult::Error;
    }
    if (outcome.wait_for(kOpenWait) != std::future_status::ready) {
        ReportWaveOutProblem("cannot open the \"default\" device: the sound server does not answer");
        return TWaveOutResult::Error; // the worker finishes on its own whenever the server answers
    }
    const TWaveOutResult status = outcome.get();
    if (status == TWaveOutResult::Ok)
        device = opened.release();
    return status;
}

TWaveOutResult TWaveOut::Close(TWaveOut*& device)
{
    if (!device)
        return TWaveOutResult::Error;
    if (device->m_pWorker->HasQueued())
        return TWaveOutResult::StillPlaying;
    delete device;
    device = nullptr;
    return TWaveOutResult::Ok;
}

TWaveOutResult TWaveOut::PrepareHeader(TWaveOutHeader& header)
{
    if ((!header.Data && header.BufferLength > 0) || header.BufferLength % m_nFrameBytes != 0) {
        ReportWaveOutProblem("a buffer of " + std::to_string(header.BufferLength) +
                             " bytes holds no whole number of " + std::to_string(m_nFrameBytes) + "-byte frames");
        return TWaveOutResult::Error;
    }
    header.Flags |= kWaveHeaderPrepared;
    return TWaveOutResult::Ok;
}

TWaveOutResult TWaveOut::UnprepareHeader(TWaveOutHeader& header)
{
    if (m_pWorker->IsQueued(header))
        return TWaveOutResult::StillPlaying;
    header.Flags &= ~kWaveHeaderPrepared;
    return TWaveOutResult::Ok;
}

TWaveOutResult TWaveOut::Write(TWaveOutHeader& header)
{
    return m_pWorker->Write(header);
}

TWaveOutResult TWaveOut::BreakLoop()
{
    return TWaveOutResult::Ok;
}

TWaveOutResult TWaveOut::Pause()
{
    m_pWorker->Pause();
    return TWaveOutResult::Ok;
}

TWaveOutResult TWaveOut::Reset()
{
    m_pWorker->TakeBack();
    return TWaveOutResult::Ok;
}

TWaveOutResult TWaveOut::GetPosition(std::uint32_t& frames) const
{
    const std::optional<std::uint32_t> heard = m_pWorker->HeardFrames();
    if (!heard)
        return TWaveOutResult::Error;
    frames = *heard;
    return TWaveOutResult::Ok;
}

// A device destroyed with a buffer still queued stops at once and tells nobody: its owner is
// going away.
void TWaveOut::StopWorker()
{
    m_pWorker->Close();
    if (!m_Worker.joinable())
        return;
    if (m_pWorker->WaitUntilFinished(kReleaseWait))
        m_Worker.join();
    else
        m_Worker.detach();
}
