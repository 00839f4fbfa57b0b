#include "WaveOut.h"

#include "AlsaErrors.h"
#include "WaveOutTarget.h"

#include <csignal>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

namespace {

bool IsPlayableFormat(const TWaveOutFormat& format)
{
    return format.FormatTag == kWaveOutFormatPcm && format.Channels > 0 && format.SamplesPerSec > 0 &&
           (format.BitsPerSample == 8 || format.BitsPerSample == 16);
}

// The worker starts with every signal blocked, so that Ctrl-C and the like reach the program's
// own threads, whose handlers expect them there, and never interrupt a device call.
template <typename Function, typename... Arguments>
std::thread StartWithSignalsBlocked(Function&& function, Arguments&&... arguments)
{
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    try {
        std::thread worker(std::forward<Function>(function), std::forward<Arguments>(arguments)...);
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return worker;
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        throw;
    }
}

} // namespace

TWaveOut::TWaveOut(const TWaveOutFormat& format, TWaveOutTarget* target) : m_Format(format), m_pTarget(target) {}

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
    std::unique_ptr<TWaveOut> opened(new TWaveOut(format, target));
    std::promise<TWaveOutResult> result;
    std::future<TWaveOutResult> outcome = result.get_future();
    try {
        opened->m_Worker = StartWithSignalsBlocked(&TWaveOut::Run, opened.get(), std::move(result));
    } catch (const std::system_error& error) {
        ReportWaveOutProblem(std::string("cannot start the playing thread: ") + error.what());
        return TWaveOutResult::Error;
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
    {
        std::lock_guard lock(device->m_Mutex);
        if (device->m_pQueued)
            return TWaveOutResult::StillPlaying;
    }
    delete device;
    device = nullptr;
    return TWaveOutResult::Ok;
}

TWaveOutResult TWaveOut::PrepareHeader(TWaveOutHeader& header)
{
    const auto frameBytes = static_cast<std::uint32_t>(m_Format.FrameBytes());
    if ((!header.Data && header.BufferLength > 0) || header.BufferLength % frameBytes != 0) {
        ReportWaveOutProblem("a buffer of " + std::to_string(header.BufferLength) +
                             " bytes holds no whole number of " + std::to_string(frameBytes) + "-byte frames");
        return TWaveOutResult::Error;
    }
    std::lock_guard lock(m_Mutex);
    header.Flags |= kWaveHeaderPrepared;
    return TWaveOutResult::Ok;
}

TWaveOutResult TWaveOut::UnprepareHeader(TWaveOutHeader& header)
{
    std::lock_guard lock(m_Mutex);
    if (m_pQueued == &header)
        return TWaveOutResult::StillPlaying;
    header.Flags &= ~kWaveHeaderPrepared;
    return TWaveOutResult::Ok;
}

TWaveOutResult TWaveOut::Write(TWaveOutHeader& header)
{
    std::lock_guard lock(m_Mutex);
    if (!(header.Flags & kWaveHeaderPrepared))
        return TWaveOutResult::Unprepared;
    if (m_pQueued)
        return TWaveOutResult::StillPlaying;
    header.Flags = (header.Flags & ~kWaveHeaderDone) | kWaveHeaderInQueue;
    m_pQueued = &header;
    m_Changed.notify_all();
    return TWaveOutResult::Ok;
}

TWaveOutResult TWaveOut::BreakLoop()
{
    return TWaveOutResult::Ok;
}

TWaveOutResult TWaveOut::Pause()
{
    std::lock_guard lock(m_Mutex);
    m_bPaused = true;
    m_Changed.notify_all();
    return TWaveOutResult::Ok;
}

TWaveOutResult TWaveOut::Reset()
{
    std::unique_lock lock(m_Mutex);
    m_bResetting = true;
    m_Changed.notify_all();
    m_Changed.wait(lock, [this] { return m_pQueued == nullptr; });
    m_bResetting = false;
    m_bPaused = false;
    return TWaveOutResult::Ok;
}

void TWaveOut::Run(std::promise<TWaveOutResult> opened)
{
    const TWaveOutResult status = m_Player.Open(m_Format);
    opened.set_value(status);
    if (status != TWaveOutResult::Ok)
        return;
    while (TWaveOutHeader* header = WaitForBuffer()) {
        m_Player.Play(header->Data, header->BufferLength, [this] { return KeepPlaying(); });
        HoldWhilePaused();
        GiveBack(*header);
    }
    m_Player.Close();
}

// Null once the device is closing and holds no buffer.
TWaveOutHeader* TWaveOut::WaitForBuffer()
{
    std::unique_lock lock(m_Mutex);
    m_Changed.wait(lock, [this] { return m_pQueued || m_bClosing; });
    return m_pQueued;
}

bool TWaveOut::KeepPlaying()
{
    std::lock_guard lock(m_Mutex);
    return !m_bPaused && !m_bResetting && !m_bClosing;
}

void TWaveOut::HoldWhilePaused()
{
    std::unique_lock lock(m_Mutex);
    m_Changed.wait(lock, [this] { return !m_bPaused || m_bResetting || m_bClosing; });
}

void TWaveOut::GiveBack(TWaveOutHeader& header)
{
    TWaveOutTarget* target = nullptr;
    {
        std::lock_guard lock(m_Mutex);
        header.Flags = (header.Flags & ~kWaveHeaderInQueue) | kWaveHeaderDone;
        m_pQueued = nullptr;
        target = m_pTarget;
        m_Changed.notify_all();
    }
    if (target)
        target->PostWaveOutMessage(MM_WOM_DONE);
}

// A device destroyed with a buffer still queued stops at once and tells nobody: its owner is
// going away.
void TWaveOut::StopWorker()
{
    {
        std::lock_guard lock(m_Mutex);
        m_bClosing = true;
        m_pTarget = nullptr;
        m_Changed.notify_all();
    }
    if (m_Worker.joinable())
        m_Worker.join();
}
