#include "WaveOutWorker.h"

#include "AlsaErrors.h"
#include "WaveOutTarget.h"

#include <algorithm>
#include <cstring>

namespace {

// How far the heard position is carried forward by the clock between two reports of the device,
// so that a cursor moves smoothly yet never runs far ahead of a device that has stopped.
constexpr std::chrono::milliseconds kLongestGuess(50);

} // namespace

TWaveOutWorker::TWaveOutWorker(const TWaveOutFormat& format, TWaveOutTarget* target) : m_Format(format), m_pTarget(target)
{
    m_Player.SetReport([this](const std::string& line) { Report(line); });
}

void TWaveOutWorker::Run(std::promise<TWaveOutResult> opened)
{
    const TWaveOutResult status = m_Player.Open(m_Format);
    opened.set_value(status);
    if (status == TWaveOutResult::Ok) {
        for (TJob job = WaitForBuffer(); job.Header; job = WaitForBuffer()) {
            const TPlayOutcome outcome = PlayJob(job);
            if (outcome == TPlayOutcome::Failed) {
                // Given back before the device is silenced: a sound server that stopped
                // answering may hold the silencing call for good.
                GiveBack(job, true);
                m_Player.Silence();
                continue;
            }
            // Silenced first: a device may keep its last frames until then (ALSA's file plugin
            // writes them out only now).
            m_Player.Silence();
            HoldWhilePaused(job);
            GiveBack(job, false);
        }
        m_Player.Close();
    }
    MarkFinished();
}

TWaveOutResult TWaveOutWorker::Write(TWaveOutHeader& header)
{
    std::lock_guard lock(m_Mutex);
    if (!(header.Flags & kWaveHeaderPrepared))
        return TWaveOutResult::Unprepared;
    if (m_pQueued)
        return TWaveOutResult::StillPlaying;
    header.Flags = (header.Flags & ~(kWaveHeaderDone | kWaveHeaderFailed)) | kWaveHeaderInQueue;
    m_pQueued = &header;
    ++m_nQueueId;
    m_nHeard = 0;
    m_nShown = 0;
    m_bAdvancing = false;
    m_Changed.notify_all();
    return TWaveOutResult::Ok;
}

bool TWaveOutWorker::IsQueued(const TWaveOutHeader& header) const
{
    std::lock_guard lock(m_Mutex);
    return m_pQueued == &header;
}

bool TWaveOutWorker::HasQueued() const
{
    std::lock_guard lock(m_Mutex);
    return m_pQueued != nullptr;
}

void TWaveOutWorker::Pause()
{
    std::lock_guard lock(m_Mutex);
    m_bPaused = true;
    m_Changed.notify_all();
}

void TWaveOutWorker::TakeBack()
{
    std::lock_guard lock(m_Mutex);
    if (m_pQueued)
        GiveBackLocked(0);
    m_bPaused = false;
    m_Changed.notify_all();
}

std::optional<std::uint32_t> TWaveOutWorker::HeardFrames() const
{
    std::lock_guard lock(m_Mutex);
    if (!m_pQueued)
        return std::nullopt;
    double heard = static_cast<double>(m_nHeard);
    if (m_bAdvancing) {
        const auto since = std::min<TClock::duration>(TClock::now() - m_HeardAt, kLongestGuess);
        heard += std::chrono::duration<double>(since).count() * m_Format.SamplesPerSec;
    }
    const auto frames = static_cast<double>(m_pQueued->BufferLength / std::max(m_Format.FrameBytes(), 1));
    // A report that falls short of a guess must not move the position back.
    m_nShown = std::max(m_nShown, static_cast<std::uint32_t>(std::clamp(heard, 0.0, frames)));
    return m_nShown;
}

void TWaveOutWorker::Close()
{
    std::lock_guard lock(m_Mutex);
    m_bClosing = true;
    m_pTarget = nullptr;
    m_Changed.notify_all();
}

bool TWaveOutWorker::WaitUntilFinished(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_Mutex);
    return m_Changed.wait_for(lock, timeout, [this] { return m_bFinished; });
}

// Nothing once the device is closing and holds no buffer.
TWaveOutWorker::TJob TWaveOutWorker::WaitForBuffer()
{
    std::unique_lock lock(m_Mutex);
    m_Changed.wait(lock, [this] { return m_pQueued || m_bClosing; });
    if (m_bClosing)
        return {};
    return {m_pQueued, m_nQueueId};
}

TPlayOutcome TWaveOutWorker::PlayJob(const TJob& job)
{
    const long frames = static_cast<long>(job.Header->BufferLength / m_Format.FrameBytes());
    return m_Player.Play(
        frames, [&](void* to, long first, long count) { return Fetch(job, to, first, count); },
        [&] { return KeepPlaying(job); }, [&](long heard) { NoteHeard(job, heard); });
}

long TWaveOutWorker::Fetch(const TJob& job, void* to, long first, long count)
{
    std::lock_guard lock(m_Mutex);
    if (m_pQueued != job.Header || m_nQueueId != job.Id)
        return -1;
    const std::size_t frameBytes = m_Format.FrameBytes();
    std::memcpy(to, static_cast<const char*>(job.Header->Data) + first * frameBytes, count * frameBytes);
    return count;
}

bool TWaveOutWorker::KeepPlaying(const TJob& job)
{
    std::lock_guard lock(m_Mutex);
    return m_pQueued == job.Header && m_nQueueId == job.Id && !m_bPaused && !m_bClosing;
}

void TWaveOutWorker::NoteHeard(const TJob& job, long frames)
{
    std::lock_guard lock(m_Mutex);
    if (m_nQueueId != job.Id)
        return;
    m_bAdvancing = frames > m_nHeard;
    m_nHeard = frames;
    m_HeardAt = TClock::now();
}

void TWaveOutWorker::HoldWhilePaused(const TJob& job)
{
    std::unique_lock lock(m_Mutex);
    m_Changed.wait(lock, [&] { return !m_bPaused || m_pQueued != job.Header || m_nQueueId != job.Id || m_bClosing; });
}

void TWaveOutWorker::GiveBack(const TJob& job, bool failed)
{
    std::lock_guard lock(m_Mutex);
    if (m_pQueued == job.Header && m_nQueueId == job.Id)
        GiveBackLocked(failed ? kWaveHeaderFailed : 0);
}

// The message goes out under the lock, so that it never reaches a target that Close has let go.
// Targets only post it on, so this cannot wait for the owner.
void TWaveOutWorker::GiveBackLocked(std::uint32_t extraFlags)
{
    m_pQueued->Flags = (m_pQueued->Flags & ~kWaveHeaderInQueue) | kWaveHeaderDone | extraFlags;
    m_pQueued = nullptr;
    m_Changed.notify_all();
    if (m_pTarget)
        m_pTarget->PostWaveOutMessage(MM_WOM_DONE);
}

// A worker left behind by its owner, which has said what went wrong already, stays quiet.
void TWaveOutWorker::Report(const std::string& line) const
{
    std::lock_guard lock(m_Mutex);
    if (!m_bClosing)
        ReportWaveOutProblem(line);
}

void TWaveOutWorker::MarkFinished()
{
    std::lock_guard lock(m_Mutex);
    m_bFinished = true;
    m_Changed.notify_all();
}
