/*
 * Feeds samples to libsndfile through one handle that lives from Open to Close, and turns each
 * failure into a message naming the kind. Open must have succeeded before Write or Close, which
 * use the handle unchecked.
 */
#include "SoundFileStream.h"

#include "CodecLibraries.h"
#include "SoundFileFormat.h"

#include <algorithm>

// Covers a stream dropped before Close, as after a failed Write. The result of sf_close is lost
// here, so only Close can report an unfinished file.
SoundFileStream::~SoundFileStream()
{
    if (m_pSound)
        Sndfile().sf_close(m_pSound);
}

std::optional<std::string> SoundFileStream::Open(int file, SoundFileKind kind, int sampleRate, int channels)
{
    // Set before the first step that can fail, because Failure reads it.
    m_Kind = kind;
    if (!OpenSndfileLibrary())
        return Failure(CannotLoadText(kSndfileModule));
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = FormatOf(kind);
    m_pSound = Sndfile().sf_open_fd(file, SFM_WRITE, &info, SF_FALSE);
    if (!m_pSound)
        return Failure(Sndfile().sf_strerror(nullptr));
    return std::nullopt;
}

std::optional<std::string> SoundFileStream::Write(std::span<const short> samples)
{
    if (!WriteInBlocks(m_pSound, samples, Sndfile().sf_write_short))
        return Failure(Sndfile().sf_strerror(m_pSound));
    return std::nullopt;
}

std::optional<std::string> SoundFileStream::Write(std::span<const float> samples)
{
    if (!WriteInBlocks(m_pSound, samples, Sndfile().sf_write_float))
        return Failure(Sndfile().sf_strerror(m_pSound));
    return std::nullopt;
}

std::optional<std::string> SoundFileStream::Close()
{
    SNDFILE* sound = m_pSound;
    // Cleared before closing, so that the destructor does not close the handle again, even when
    // sf_close fails.
    m_pSound = nullptr;
    if (Sndfile().sf_close(sound) != 0)
        return Failure("cannot finish the file");
    return std::nullopt;
}

std::string SoundFileStream::Failure(const std::string& what) const
{
    return "cannot write " + std::string(SoundFileKindName(m_Kind)) + ": " + what;
}
