#include "SoundFileSave.h"

#include "SoundFileEncoder.h"
#include "core/WholeFileSave.h"

std::optional<std::string> SaveSoundFile(const std::string& path, SoundFileKind kind, std::span<const short> samples,
                                         int sampleRate, int channels)
{
    const EncodedSound encoded = SoundFileEncoder::Encode(kind, samples, sampleRate, channels);
    if (!encoded.Ok())
        return path + ": " + encoded.Error;
    return SaveWholeFile(path, encoded.Bytes.data(), encoded.Bytes.size());
}
