#include "PlayableWaveSignal.h"

#include "WaveOut.h"

#include <algorithm>

namespace {

TWaveOutFormat DeviceFormatOf(const WaveFormat& format)
{
    return {format.FormatTag, format.Channels, format.SamplesPerSec, format.BitsPerSample};
}

// The device gives the buffer back on reset, only a returned buffer can be unprepared, and
// only a device without buffers can be closed: hence this order. Results are not acted upon.
void ReleaseDevice(TWaveOut*& device, TWaveOutHeader& header)
{
    device->BreakLoop();
    device->Pause();
    device->Reset();
    device->UnprepareHeader(header);
    TWaveOut::Close(device);
}

} // namespace

bool PlayableWaveSignal::Play(TWaveOutTarget* target)
{
    if (m_bPlaying)
        return true;
    m_Header = {};
    m_Header.Data = m_pSamples.get();
    m_Header.BufferLength = static_cast<std::uint32_t>(m_nSamples) * sizeof(short);
    m_bPlaying = TWaveOut::Open(m_hWaveOut, DeviceFormatOf(m_Format), target) == TWaveOutResult::Ok &&
                 m_hWaveOut->PrepareHeader(m_Header) == TWaveOutResult::Ok &&
                 m_hWaveOut->Write(m_Header) == TWaveOutResult::Ok;
    // A device that opened but did not take the buffer would otherwise stay open for good.
    if (!m_bPlaying && m_hWaveOut)
        ReleaseDevice(m_hWaveOut, m_Header);
    return m_bPlaying;
}

void PlayableWaveSignal::Stop()
{
    if (m_bPlaying)
        ReleaseDevice(m_hWaveOut, m_Header);
    m_bPlaying = false;
}

bool PlayableWaveSignal::PlaybackFailed() const
{
    return !m_bPlaying && (m_Header.Flags & kWaveHeaderFailed);
}

int PlayableWaveSignal::HeardSampleCount() const
{
    std::uint32_t frames = 0;
    if (!m_bPlaying || m_hWaveOut->GetPosition(frames) != TWaveOutResult::Ok)
        return -1;
    return static_cast<int>(frames) * std::max<int>(m_Format.Channels, 1);
}
