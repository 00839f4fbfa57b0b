/*
 * Samples are pulled from a source block by block and given to libsndfile, which puts its bytes
 * through five callbacks into a ByteFile, either a vector in memory or an open descriptor. The
 * public encoding calls all end in the template EncodeInto, which opens, writes, closes and turns
 * a failure into a message. WriteSound picks the route: Opus at a rate other than 48 kHz passes
 * through ResamplingThread, the rest is written directly. DecodedPeak uses the same callbacks to
 * read a file back. libsndfile is reached through Sndfile(), so OpenSndfileLibrary has to succeed
 * before the first such call.
 */
#include "SoundFileEncoder.h"

#include "CodecLibraries.h"
#include "ResamplingThread.h"
#include "SoundFileFormat.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <type_traits>

namespace {

constexpr int kOpusSampleRate = 48000;
constexpr int kOpusEndSilenceFrames = 960; // 20 ms, Opus's usual packet
// Dividing by 32768 makes -32768 exactly -1.0 and leaves 32767 just below 1.0.
constexpr float kShortFullScale = 32768.0f;

int RateFor(SoundFileKind kind, int sampleRate)
{
    return kind == SoundFileKind::OggOpus ? kOpusSampleRate : sampleRate;
}

// Where libsndfile puts a file's bytes and reads them back: memory or an open file.
class ByteFile {
public:
    virtual ~ByteFile() = default;
    virtual sf_count_t Length() = 0;
    virtual sf_count_t Read(void* destination, sf_count_t count) = 0;
    virtual sf_count_t Write(const void* source, sf_count_t count) = 0;
    // One position serves both reading and writing. Seek may set it beyond the end.
    sf_count_t Position = 0;
};

// A growing file in memory.
class MemoryFile : public ByteFile {
public:
    MemoryFile() = default;
    explicit MemoryFile(std::vector<unsigned char> bytes) : Bytes(std::move(bytes)) {}

    sf_count_t Length() override { return static_cast<sf_count_t>(Bytes.size()); }
    sf_count_t Read(void* destination, sf_count_t count) override
    {
        const sf_count_t size = static_cast<sf_count_t>(Bytes.size());
        // After a seek past the end the difference is negative, and the clamp makes it 0 bytes.
        // With 10 bytes held and Position 8, a request for 4 gives 2.
        const sf_count_t available = std::clamp<sf_count_t>(size - Position, 0, count);
        if (available > 0)
            std::memcpy(destination, Bytes.data() + Position, static_cast<std::size_t>(available));
        Position += available;
        return available;
    }
    sf_count_t Write(const void* source, sf_count_t count) override
    {
        // Writing over earlier bytes, as for a header completed at the end, leaves the length
        // alone. Writing beyond the end grows the vector, and resize fills a gap left by a seek
        // with zeros.
        const std::size_t end = static_cast<std::size_t>(Position + count);
        if (end > Bytes.size())
            Bytes.resize(end);
        std::memcpy(Bytes.data() + Position, source, static_cast<std::size_t>(count));
        Position += count;
        return count;
    }

    std::vector<unsigned char> Bytes;
};

// An open file, read and written where libsndfile asks, as the memory file is: the same bytes
// come out. The first failure's error number is kept for the message.
class DescriptorFile : public ByteFile {
public:
    explicit DescriptorFile(int file, ByteObserver observer = {}) : m_nFile(file), m_Observer(std::move(observer)) {}

    sf_count_t Length() override
    {
        struct stat st {};
        return ::fstat(m_nFile, &st) == 0 ? static_cast<sf_count_t>(st.st_size) : Fail(errno);
    }
    sf_count_t Read(void* destination, sf_count_t count) override
    {
        sf_count_t done = 0;
        // pread takes the position as an argument, so the descriptor's own offset neither matters
        // nor moves. A short read is carried on; 0 is the end of the file and no error.
        while (done < count) {
            const ssize_t n = ::pread(m_nFile, static_cast<char*>(destination) + done,
                                      static_cast<std::size_t>(count - done), Position + done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                Fail(errno);
            if (n <= 0)
                break;
            done += n;
        }
        Position += done;
        return done;
    }
    sf_count_t Write(const void* source, sf_count_t count) override
    {
        // The observer gets the whole block with its position before it is written, once per call,
        // even when the write then fails.
        if (m_Observer)
            m_Observer(source, static_cast<std::size_t>(count), Position);
        sf_count_t done = 0;
        while (done < count) {
            const ssize_t n = ::pwrite(m_nFile, static_cast<const char*>(source) + done,
                                       static_cast<std::size_t>(count - done), Position + done);
            if (n < 0 && errno == EINTR)
                continue;
            // A write of 0 bytes sets no errno, so EIO is noted for it; without the break the loop
            // would try again forever.
            if (n <= 0) {
                Fail(n < 0 ? errno : EIO);
                break;
            }
            done += n;
        }
        Position += done;
        return done;
    }
    int Error() const { return m_nError; }

private:
    // The -1 is for Length, which returns it to libsndfile. Read and Write ignore it and report
    // the bytes done.
    sf_count_t Fail(int error)
    {
        if (m_nError == 0)
            m_nError = error;
        return -1;
    }

    int m_nFile = -1;
    int m_nError = 0;
    ByteObserver m_Observer;
};

// The pointer given to sf_open_virtual must be a ByteFile*, not one to a derived class, because a
// void* may only be cast back to the type it came from.
ByteFile& FileOf(void* user)
{
    return *static_cast<ByteFile*>(user);
}

sf_count_t Length(void* user)
{
    return FileOf(user).Length();
}

sf_count_t Seek(sf_count_t offset, int whence, void* user)
{
    ByteFile& file = FileOf(user);
    // Any whence but SEEK_CUR and SEEK_END counts from the start. When Length fails, the base is
    // -1 and the seek is refused; a refused seek leaves Position as it was.
    const sf_count_t base = whence == SEEK_CUR ? file.Position : whence == SEEK_END ? file.Length() : 0;
    if (base < 0 || base + offset < 0)
        return -1;
    file.Position = base + offset;
    return file.Position;
}

sf_count_t Read(void* destination, sf_count_t count, void* user)
{
    return FileOf(user).Read(destination, count);
}

sf_count_t Write(const void* source, sf_count_t count, void* user)
{
    return FileOf(user).Write(source, count);
}

sf_count_t Tell(void* user)
{
    return FileOf(user).Position;
}

// The sound's samples in order, from a whole sound in memory.
template <typename Sample> SampleSource<Sample> SourceOf(std::span<const Sample> samples)
{
    // The samples are not copied, so they must outlive the source. It does not check for their end
    // either: the calls together may ask for no more than the span holds. The count done lives in
    // the closure, so a copy of the source goes on by itself from where it was copied.
    return [samples, done = std::size_t(0)](Sample* to, std::size_t items) mutable {
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(done), items, to);
        done += items;
        return true;
    };
}

float ToFloat(short sample)
{
    return static_cast<float>(sample) / kShortFullScale;
}

float ToFloat(float sample)
{
    return sample;
}

// An int sample as libsndfile takes it, at 32-bit full scale.
float ToFloat(int sample)
{
    // A double holds each int exactly and the divisor is a power of two, so the only rounding is
    // the final one to float.
    return static_cast<float>(static_cast<double>(sample) / 2147483648.0);
}

// Why the samples were not all written: the resampler's message, or none when the source or
// libsndfile gave up (libsndfile's own message then says why).
struct WriteRefusal {
    std::optional<std::string> Resampling;
};

// Resamples to 48000 Hz on a thread of its own and writes each block the resampler gives as
// it comes, so that the resampling, the encoding and the source's own work overlap.
template <typename Sample>
std::optional<WriteRefusal> WriteResampled(SNDFILE* sound, const SampleSource<Sample>& source, std::size_t frames,
                                           int sampleRate, int channels)
{
    // Used by the resampler's thread alone, through floats below. Both must be declared before
    // resampled, whose destructor joins that thread, so that they are still there on every way
    // out.
    std::vector<Sample> block(kFramesPerWrite * static_cast<std::size_t>(channels));
    const auto floats = [&source, &block](float* to, std::size_t items) {
        if (!source(block.data(), items))
            return false;
        std::transform(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(items), to,
                       [](Sample sample) { return ToFloat(sample); });
        return true;
    };
    ResamplingThread resampled(floats, frames, sampleRate, channels, kOpusSampleRate);
    // Next waits for a block, and throws here what was thrown on the resampler's thread, the
    // source's exceptions among them.
    while (const std::optional<std::vector<float>> made = resampled.Next()) {
        const sf_count_t items = static_cast<sf_count_t>(made->size());
        if (Sndfile().sf_write_float(sound, made->data(), items) != items)
            return WriteRefusal{};
    }
    // Next gives nothing both after the last block and after a failure; only Complete tells the
    // two apart.
    if (!resampled.Complete())
        return WriteRefusal{resampled.Error()};
    // libsndfile's Opus writer ends some sounds with a burst many times full scale in the last
    // packet (a 15 kHz tone ending at 5 s: 24 times); a packet's length of silence after the
    // sound keeps it out. (An empty sound stays empty, and is refused as such.)
    const std::size_t width = static_cast<std::size_t>(channels);
    // For stereo this is 1920 floats. It makes the file 20 ms longer than the sound, but
    // PeakDecoded stops at the sound's own length.
    const std::vector<float> silence(static_cast<std::size_t>(kOpusEndSilenceFrames) * width, 0.0f);
    const sf_count_t items = static_cast<sf_count_t>(silence.size());
    if (frames != 0 && Sndfile().sf_write_float(sound, silence.data(), items) != items)
        return WriteRefusal{};
    return std::nullopt;
}

// These overloads let WriteFromSource pick libsndfile's call by the sample type. Each returns the
// items written, and fewer than asked means failure.
sf_count_t WriteItems(SNDFILE* sound, const short* items, sf_count_t count)
{
    return Sndfile().sf_write_short(sound, items, count);
}

sf_count_t WriteItems(SNDFILE* sound, const float* items, sf_count_t count)
{
    return Sndfile().sf_write_float(sound, items, count);
}

sf_count_t WriteItems(SNDFILE* sound, const int* items, sf_count_t count)
{
    return Sndfile().sf_write_int(sound, items, count);
}

// Writes the items kFramesPerWrite at a time, as WriteInBlocks does.
template <typename Sample>
bool WriteFromSource(SNDFILE* sound, const SampleSource<Sample>& source, std::size_t items)
{
    // The count is of single samples, not frames: a stereo block holds kFramesPerWrite / 2 frames.
    // libsndfile takes whole frames only, so kFramesPerWrite has to be a multiple of the channel
    // count.
    std::vector<Sample> block(std::min<std::size_t>(kFramesPerWrite, items));
    for (std::size_t done = 0; done < items; done += kFramesPerWrite) {
        const std::size_t count = std::min<std::size_t>(kFramesPerWrite, items - done);
        if (!source(block.data(), count) ||
            WriteItems(sound, block.data(), static_cast<sf_count_t>(count)) != static_cast<sf_count_t>(count))
            return false;
    }
    return true;
}

// Writes the samples as they are, resampled for Opus, or as floats for Opus at its own rate.
template <typename Sample>
std::optional<WriteRefusal> WriteSound(SNDFILE* sound, SoundFileKind kind, const SampleSource<Sample>& source,
                                       std::size_t items, int sampleRate, int channels)
{
    // The resampler counts frames, so the items are divided by the channels: 88200 stereo items
    // are 44100 frames.
    if (kind == SoundFileKind::OggOpus && sampleRate != kOpusSampleRate)
        return WriteResampled(sound, source, items / static_cast<std::size_t>(channels), sampleRate, channels);
    // Only shorts need this branch. It scales them with ToFloat, as the resampled route does, so
    // that 16384 reaches the Opus writer as 0.5 at either rate.
    if constexpr (std::is_same_v<Sample, short>) {
        if (kind == SoundFileKind::OggOpus) {
            std::vector<short> samples(kFramesPerWrite);
            std::vector<float> block(kFramesPerWrite);
            for (std::size_t done = 0; done < items; done += kFramesPerWrite) {
                const std::size_t count = std::min<std::size_t>(kFramesPerWrite, items - done);
                if (!source(samples.data(), count))
                    return WriteRefusal{};
                std::transform(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(count), block.begin(),
                               [](short sample) { return ToFloat(sample); });
                // Hides the parameter of the same name within the loop's body: this is the block's
                // count, while the loop's condition still uses the whole sound's.
                const sf_count_t items = static_cast<sf_count_t>(count);
                if (Sndfile().sf_write_float(sound, block.data(), items) != items)
                    return WriteRefusal{};
            }
            return std::nullopt;
        }
    }
    if (!WriteFromSource(sound, source, items))
        return WriteRefusal{};
    return std::nullopt;
}

// Encodes items samples from the source into the file; the error when it cannot.
template <typename Sample>
std::optional<std::string> EncodeInto(ByteFile& file, SoundFileKind kind, const SampleSource<Sample>& source,
                                      std::size_t items, int sampleRate, int channels, double compressionLevel)
{
    // libsndfile writes no MP3 of nothing, and its Ogg writers lose memory when closed unwritten.
    if (items == 0 && kind != SoundFileKind::Wav16 && kind != SoundFileKind::WavFloat && kind != SoundFileKind::Flac &&
        kind != SoundFileKind::Wav24 && kind != SoundFileKind::Flac24)
        return "an empty sound cannot be written as " + std::string(SoundFileKindName(kind)) + "; choose WAV or FLAC";
    if (!OpenSndfileLibrary())
        return "cannot write " + std::string(SoundFileKindName(kind)) + ": " + CannotLoadText(kSndfileModule);
    SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
    SF_INFO info{};
    // Must be the rate of the samples that WriteSound delivers, which is 48000 for Opus after
    // resampling.
    info.samplerate = RateFor(kind, sampleRate);
    info.channels = channels;
    info.format = FormatOf(kind);
    SNDFILE* sound = Sndfile().sf_open_virtual(&io, SFM_WRITE, &info, &file);
    // There is no handle to ask after a failed open; sf_strerror(nullptr) gives the message of the
    // last open.
    if (!sound)
        return "cannot write " + std::string(SoundFileKindName(kind)) + ": " + Sndfile().sf_strerror(nullptr);
    // A negative level, the default of the templates below, leaves libsndfile's own setting. The
    // command has to come before the first samples.
    if (compressionLevel >= 0.0)
        Sndfile().sf_command(sound, SFC_SET_COMPRESSION_LEVEL, &compressionLevel, sizeof compressionLevel);
    // The FLAC writer puts nothing down before the first samples: an empty sound still gets its header.
    if (items == 0)
        Sndfile().sf_command(sound, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    std::optional<std::string> error;
    // The message is fetched here because sf_strerror needs the handle, which sf_close frees.
    if (std::optional<WriteRefusal> refusal = WriteSound(sound, kind, source, items, sampleRate, channels))
        error = refusal->Resampling ? *refusal->Resampling
                                    : "cannot write " + std::string(SoundFileKindName(kind)) + ": " +
                                          Sndfile().sf_strerror(sound);
    // Closed after a failed write too, or the handle would leak. Closing can itself write to the
    // file, so it may fail on its own; an earlier error keeps its place as the one reported.
    if (Sndfile().sf_close(sound) != 0 && !error)
        error = "cannot finish the " + std::string(SoundFileKindName(kind)) + " file";
    // Length is 0 when nothing was written and -1 when the file cannot be asked for its size.
    if (!error && file.Length() <= 0)
        error = "libsndfile wrote no " + std::string(SoundFileKindName(kind)) + " file of the sound";
    return error;
}

template <typename Sample>
EncodedSound EncodeSamples(SoundFileKind kind, std::span<const Sample> samples, int sampleRate, int channels,
                           double compressionLevel = -1.0)
{
    EncodedSound encoded;
    MemoryFile file;
    encoded.Error = EncodeInto<Sample>(file, kind, SourceOf(samples), samples.size(), sampleRate, channels,
                                       compressionLevel);
    // The bytes are handed over only after success, so a failed encoding yields no partial file.
    if (encoded.Ok())
        encoded.Bytes = std::move(file.Bytes);
    return encoded;
}

// An encoding into an open file, with the error number of a failed write.
template <typename Sample>
std::optional<FileEncodingError> EncodeIntoFile(int fd, SoundFileKind kind, const SampleSource<Sample>& source,
                                                std::size_t items, int sampleRate, int channels,
                                                double compressionLevel = -1.0, const ByteObserver& observer = {})
{
    // The descriptor stays the caller's: it is not closed here, whether the encoding succeeds or
    // fails.
    DescriptorFile file(fd, observer);
    std::optional<std::string> error =
        EncodeInto<Sample>(file, kind, source, items, sampleRate, channels, compressionLevel);
    // Asked for only now because sf_close writes as well, and a full disk may first show there.
    return EncodingFailure(file.Error(), std::move(error));
}

// The peak of a file's decoded samples (DecodedPeak).
std::optional<double> PeakDecoded(ByteFile& file, long long frames, int sampleRate)
{
    if (!OpenSndfileLibrary())
        return std::nullopt;
    SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
    SF_INFO info{};
    SNDFILE* sound = Sndfile().sf_open_virtual(&io, SFM_READ, &info, &file);
    if (!sound)
        return std::nullopt;
    const int channels = std::max(info.channels, 1);
    std::vector<float> block(static_cast<std::size_t>(kFramesPerWrite * channels));
    // frames counts the sound at its own rate and the file may have another: 44100 frames at 44100
    // Hz are 48000 in an Opus file decoded at 48 kHz. A fraction is dropped.
    sf_count_t left = static_cast<sf_count_t>(static_cast<double>(frames) * info.samplerate / sampleRate);
    double peak = 0.0;
    // Ends at the sound's length, or sooner when libsndfile gives no more frames; the peak is then
    // that of the frames read, and 0.0 if there were none.
    for (sf_count_t got; left > 0 && (got = Sndfile().sf_readf_float(sound, block.data(),
                                                           std::min<sf_count_t>(kFramesPerWrite, left))) > 0;) {
        // One peak over all channels, since the block interleaves them.
        for (sf_count_t i = 0; i < got * channels; ++i)
            peak = std::max(peak, static_cast<double>(std::abs(block[i])));
        left -= got;
    }
    Sndfile().sf_close(sound);
    return peak;
}

// The first library that a file of the kind needs and that cannot be loaded, or null.
const char* MissingModuleFor(SoundFileKind kind)
{
    if (!OpenSndfileLibrary())
        return kSndfileModule;
    if (kind == SoundFileKind::OggOpus && !OpenSoxrLibrary())
        return kSoxrModule;
    if (kind == SoundFileKind::Mp3 && !OpenLameLibrary())
        return kLameModule;
    return nullptr;
}

} // namespace

std::optional<FileEncodingError> EncodingFailure(int writeError, std::optional<std::string> error)
{
    // The write error goes first, as it is usually the cause of the encoder's message, which
    // travels along with it. It counts even when the encoder reported nothing, with an empty text
    // then.
    if (writeError != 0)
        return FileEncodingError{FileError{writeError}, error.value_or("")};
    if (error)
        return FileEncodingError{std::nullopt, std::move(*error)};
    return std::nullopt;
}

EncodedSound SoundFileEncoder::Encode(SoundFileKind kind, std::span<const short> samples, int sampleRate, int channels)
{
    return EncodeSamples<short>(kind, samples, sampleRate, channels);
}

EncodedSound SoundFileEncoder::Encode(SoundFileKind kind, std::span<const float> samples, int sampleRate, int channels,
                                     double compressionLevel)
{
    return EncodeSamples<float>(kind, samples, sampleRate, channels, compressionLevel);
}

EncodedSound SoundFileEncoder::Encode24(SoundFileKind kind, std::span<const int> samples, int sampleRate, int channels)
{
    // libsndfile takes ints at 32-bit full scale and keeps their top 24 bits.
    std::vector<int> shifted(samples.size());
    // The samples are 24-bit values in the low bits of an int: 0x7FFFFF becomes 0x7FFFFF00 and -1
    // becomes -256. Anything above 24 bits is shifted out.
    std::transform(samples.begin(), samples.end(), shifted.begin(),
                   [](int sample) { return static_cast<int>(static_cast<unsigned>(sample) << 8); });
    return EncodeSamples<int>(kind, std::span<const int>(shifted), sampleRate, channels);
}

std::optional<double> SoundFileEncoder::DecodedPeak(const std::vector<unsigned char>& bytes, long long frames,
                                                    int sampleRate)
{
    // The file works on a copy of the bytes, made by its by-value parameter.
    MemoryFile file(bytes);
    return PeakDecoded(file, frames, sampleRate);
}

std::optional<double> SoundFileEncoder::DecodedPeak(int file, long long frames, int sampleRate)
{
    // Reading starts at byte 0 wherever the descriptor's offset stands, so no rewind is needed
    // after writing, but it must be open for reading as well.
    DescriptorFile opened(file);
    return PeakDecoded(opened, frames, sampleRate);
}

std::optional<FileEncodingError> SoundFileEncoder::EncodeInto(int file, SoundFileKind kind,
                                                              const SampleSource<short>& source, long long items,
                                                              int sampleRate, int channels)
{
    // items counts the samples of all channels together and must not be negative, since the cast
    // would turn it into a huge count.
    return EncodeIntoFile<short>(file, kind, source, static_cast<std::size_t>(items), sampleRate, channels);
}

std::optional<FileEncodingError> SoundFileEncoder::EncodeInto(int file, SoundFileKind kind,
                                                              const SampleSource<float>& source, long long items,
                                                              int sampleRate, int channels, double compressionLevel,
                                                              const ByteObserver& observer)
{
    return EncodeIntoFile<float>(file, kind, source, static_cast<std::size_t>(items), sampleRate, channels,
                                 compressionLevel, observer);
}

std::optional<FileEncodingError> SoundFileEncoder::Encode24Into(int file, SoundFileKind kind,
                                                                const SampleSource<int>& source, long long items,
                                                                int sampleRate, int channels)
{
    // Shifts each block in place as it is asked for, where Encode24 holds a second copy of the
    // whole sound. The source is captured by reference, which is enough because the encoding is
    // over before this function returns.
    const SampleSource<int> shifted = [&source](int* to, std::size_t count) {
        if (!source(to, count))
            return false;
        std::transform(to, to + count, to, [](int sample) { return static_cast<int>(static_cast<unsigned>(sample) << 8); });
        return true;
    };
    return EncodeIntoFile<int>(file, kind, shifted, static_cast<std::size_t>(items), sampleRate, channels);
}

// Tells beforehand whether the kind can be written, without encoding anything: first the libraries
// it needs, then whether this libsndfile knows the format.
std::optional<std::string> SoundFileEncoder::CannotWrite(SoundFileKind kind)
{
    const std::string name(SoundFileKindName(kind));
    if (const char* missing = MissingModuleFor(kind))
        return "cannot write " + name + ": " + CannotLoadText(missing);
    SF_INFO info{};
    // The question is put for a mono sound at 44100 Hz, or 48000 Hz for Opus, so the answer does
    // not cover other rates or channel counts.
    info.samplerate = RateFor(kind, 44100);
    info.channels = 1;
    info.format = FormatOf(kind);
    if (Sndfile().sf_format_check(&info) == 0)
        return "this system's libsndfile writes no " + name;
    return std::nullopt;
}
