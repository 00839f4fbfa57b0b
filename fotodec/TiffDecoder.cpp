#include "TiffDecoder.h"

#include "PictureOrientation.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace fotodec {

namespace {

constexpr std::size_t kMaxMessageLength = 1024;
constexpr std::uint32_t kColorBits = 0xFFFFFFu;

// The file as libtiff reads it, and libtiff's first complaint.
struct MemorySource {
    std::span<const std::uint8_t> Bytes;
    toff_t Offset = 0;
    bool EndedEarly = false;
    char Failure[kMaxMessageLength] = {};
};

MemorySource& SourceOf(thandle_t handle)
{
    return *static_cast<MemorySource*>(handle);
}

tmsize_t ReadFromMemory(thandle_t handle, void* data, tmsize_t length)
{
    MemorySource& source = SourceOf(handle);
    const toff_t size = source.Bytes.size();
    const toff_t wanted = length > 0 ? static_cast<toff_t>(length) : 0;
    const toff_t given = source.Offset < size ? std::min(wanted, size - source.Offset) : 0;
    if (given > 0)
        std::memcpy(data, source.Bytes.data() + source.Offset, given);
    source.Offset += given;
    if (given < wanted)
        source.EndedEarly = true;
    return static_cast<tmsize_t>(given);
}

tmsize_t RefuseWriting(thandle_t, void*, tmsize_t)
{
    return 0;
}

toff_t SeekInMemory(thandle_t handle, toff_t offset, int whence)
{
    MemorySource& source = SourceOf(handle);
    switch (whence) {
    case SEEK_SET: source.Offset = offset; break;
    case SEEK_CUR: source.Offset += offset; break;
    case SEEK_END: source.Offset = source.Bytes.size() + offset; break;
    default: break;
    }
    return source.Offset;
}

int CloseNothing(thandle_t)
{
    return 0;
}

toff_t SizeOf(thandle_t handle)
{
    return SourceOf(handle).Bytes.size();
}

// libtiff reads a mapped file in place, and reads uncompressed tiles of a file it cannot map
// wrongly (libtiff 4.5 refuses them with "Invalid tile byte count"). In read-only mode it never
// writes through the mapping.
int MapTheBytes(thandle_t handle, void** base, toff_t* size)
{
    MemorySource& source = SourceOf(handle);
    *base = const_cast<std::uint8_t*>(source.Bytes.data());
    *size = source.Bytes.size();
    return 1;
}

void UnmapNothing(thandle_t, void*, toff_t) {}

// Keeps the first error, which names the cause; later ones follow from it. Returning 1 keeps
// libtiff from printing it as well.
int KeepError(TIFF*, void* data, const char*, const char* format, va_list arguments)
{
    auto& source = *static_cast<MemorySource*>(data);
    if (source.Failure[0] == '\0')
        std::vsnprintf(source.Failure, kMaxMessageLength, format, arguments);
    return 1;
}

int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

struct OptionsFreer {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};
struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffFile = std::unique_ptr<TIFF, TiffCloser>;

// A strip of 16-bit samples of four inks and alpha takes 10 bytes a pixel; libtiff asks for no
// more than that of any one block for a picture within the limit. A crafted file of a few
// hundred bytes can otherwise make it ask for many gigabytes.
constexpr long long kMaxBytesPerPixel = 16;

TiffFile OpenInMemory(MemorySource& source, long long maxPixels)
{
    const std::unique_ptr<TIFFOpenOptions, OptionsFreer> options(TIFFOpenOptionsAlloc());
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(maxPixels * kMaxBytesPerPixel));
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), KeepError, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreWarning, &source);
    return TiffFile(TIFFClientOpenExt("picture", "r", &source, ReadFromMemory, RefuseWriting, SeekInMemory,
                                      CloseNothing, SizeOf, MapTheBytes, UnmapNothing, options.get()));
}

// Whether the first directory lies beyond the end of the file: the header gives its offset
// (4 bytes at 4 in a classic TIFF, 8 bytes at 8 in a BigTIFF).
bool DirectoryIsCutOff(std::span<const std::uint8_t> bytes)
{
    constexpr std::size_t kClassicHeader = 8, kBigHeader = 16;
    if (bytes.size() < kClassicHeader)
        return true;
    const bool littleEndian = bytes[0] == 'I';
    const bool big = bytes[littleEndian ? 2 : 3] == 43;
    const std::size_t at = big ? 8 : 4, length = big ? 8 : 4;
    if (bytes.size() < (big ? kBigHeader : kClassicHeader))
        return true;
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < length; ++i)
        offset |= static_cast<std::uint64_t>(bytes[at + i]) << (8 * (littleEndian ? i : length - 1 - i));
    return offset >= bytes.size();
}

// Whether a strip or tile of the picture lies beyond the end of the file.
bool PixelDataIsCutOff(TIFF* tiff, std::span<const std::uint8_t> bytes)
{
    const std::uint32_t pieces = TIFFIsTiled(tiff) ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    for (std::uint32_t i = 0; i < pieces; ++i) {
        const std::uint64_t end = TIFFGetStrileOffset(tiff, i) + TIFFGetStrileByteCount(tiff, i);
        if (end > bytes.size())
            return true;
    }
    return false;
}

std::string WhyRefused(const MemorySource& source, bool cutOff)
{
    if (source.EndedEarly || cutOff)
        return "the file ends before its picture data does";
    return std::string("the TIFF file is damaged (") + source.Failure + ")";
}

// The Orientation tag, 1 (rows from the top, columns from the left) when the file has none.
int OrientationOf(TIFF* tiff)
{
    std::uint16_t value = ORIENTATION_TOPLEFT;
    return TIFFGetField(tiff, TIFFTAG_ORIENTATION, &value) ? value : ORIENTATION_TOPLEFT;
}

// Rows in the order they are stored, top first, whatever the Orientation tag says: libtiff
// would mirror a picture of orientation 5 to 8 where it must be turned.
void AsStoredFromTheTop(TIFFRGBAImage& reader)
{
    reader.orientation = ORIENTATION_TOPLEFT;
    reader.req_orientation = ORIENTATION_TOPLEFT;
}

// The reader premultiplies unassociated alpha, which is the colour over black, and leaves
// associated alpha as it is.
bool ReadAsStored(TIFFRGBAImage& reader, FotodecBitmap& record, std::uint32_t width, std::uint32_t height)
{
    AsStoredFromTheTop(reader);
    if (TIFFRGBAImageGet(&reader, record.Pixels, width, height) == 0)
        return false;
    std::for_each(record.Pixels, record.Pixels + PixelCount(record), [](std::uint32_t& pixel) { pixel &= kColorBits; });
    return true;
}

// A turned or mirrored picture is read as stored and then placed row by row, as JPEG's are.
bool ReadTurned(TIFFRGBAImage& reader, FotodecBitmap& record, const PictureOrientation& orientation,
                std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint32_t> stored;
    try {
        stored.resize(static_cast<std::size_t>(width) * height);
    } catch (const std::bad_alloc&) {
        return false;
    }
    AsStoredFromTheTop(reader);
    if (TIFFRGBAImageGet(&reader, stored.data(), width, height) == 0)
        return false;
    for (std::uint32_t y = 0; y < height; ++y)
        orientation.PlaceRow(record, static_cast<int>(y), stored.data() + static_cast<std::size_t>(y) * width);
    return true;
}

} // namespace

DecodeResult DecodeTiff(std::span<const std::uint8_t> bytes, long long maxPixels)
{
    MemorySource source{bytes};
    const TiffFile tiff = OpenInMemory(source, maxPixels);
    if (!tiff)
        return DecodeResult::Refused(WhyRefused(source, DirectoryIsCutOff(bytes)));
    std::uint32_t width = 0, height = 0;
    if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height))
        return DecodeResult::Refused("the TIFF file does not state its size");
    char unsupported[kMaxMessageLength] = {};
    if (!TIFFRGBAImageOK(tiff.get(), unsupported))
        return DecodeResult::Refused(std::string("this kind of TIFF is not supported (") + unsupported + ")");
    const PictureOrientation orientation(OrientationOf(tiff.get()), static_cast<int>(width), static_cast<int>(height));
    DecodeResult result = AllocatePicture(orientation.ShownWidth(), orientation.ShownHeight(), maxPixels);
    if (!result.Record)
        return result;
    TIFFRGBAImage reader{};
    constexpr int kStopOnError = 1;
    if (!TIFFRGBAImageBegin(&reader, tiff.get(), kStopOnError, unsupported))
        return DecodeResult::Refused(std::string("this kind of TIFF is not supported (") + unsupported + ")");
    const bool read = orientation.IsAsStored() ? ReadAsStored(reader, *result.Record, width, height)
                                               : ReadTurned(reader, *result.Record, orientation, width, height);
    TIFFRGBAImageEnd(&reader);
    if (!read)
        return DecodeResult::Refused(WhyRefused(source, PixelDataIsCutOff(tiff.get(), bytes)));
    return result;
}

} // namespace fotodec
