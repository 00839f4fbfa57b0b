#include "SoundFileStream.h"

#include "SoundFileFormat.h"

#include <algorithm>

SoundFileStream::~SoundFileStream()
{
    if (m_pSound)
        sf_close(m_pSound);
}

bool SoundFileStream::Open(int file, SoundFileKind kind, int sampleRate, int channels)
{
    m_Kind = kind;
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = FormatOf(kind);
    m_pSound = sf_open_fd(file, SFM_WRITE, &info, SF_FALSE);
    if (!m_pSound)
        return Fail(sf_strerror(nullptr));
    return true;
}

bool SoundFileStream::Write(std::span<const short> samples)
{
    return WriteInBlocks(m_pSound, samples, sf_write_short) || Fail(sf_strerror(m_pSound));
}

bool SoundFileStream::Write(std::span<const float> samples)
{
    return WriteInBlocks(m_pSound, samples, sf_write_float) || Fail(sf_strerror(m_pSound));
}

bool SoundFileStream::Close()
{
    SNDFILE* sound = m_pSound;
    m_pSound = nullptr;
    if (sf_close(sound) != 0)
        return Fail("cannot finish the file");
    return true;
}

bool SoundFileStream::Fail(const std::string& what)
{
    m_Error = "cannot write " + std::string(SoundFileKindName(m_Kind)) + ": " + what;
    return false;
}
