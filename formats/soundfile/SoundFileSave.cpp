/*
 * Encodes the whole sound in memory and only then hands the finished bytes to the file writer, so
 * a sound that fails to encode never reaches the path.
 */
#include "SoundFileSave.h"

#include "SoundFileEncoder.h"
#include "core/WholeFileSave.h"

#include <new>

std::optional<std::string> SaveSoundFile(const std::string& path, SoundFileKind kind, std::span<const short> samples,
                                         int sampleRate, int channels)
{
    EncodedSound encoded;
    // Encoding copies the sound (Opus resamples it): memory that may run out.
    try {
        encoded = SoundFileEncoder::Encode(kind, samples, sampleRate, channels);
    } catch (const std::bad_alloc&) {
        return path + ": there is not enough memory to encode the sound";
    }
    // Here the encoder failed without an exception; its message gets the path in front.
    if (!encoded.Ok())
        return path + ": " + *encoded.Error;
    return SaveWholeFile(path, encoded.Bytes.data(), encoded.Bytes.size());
}
