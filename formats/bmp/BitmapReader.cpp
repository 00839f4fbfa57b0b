#include "BitmapReader.h"

#include "BitmapHeader.h"
#include "BitmapRle.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <span>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An open file descriptor, closed when it goes.
class FileHandle {
public:
    explicit FileHandle(int fd) : m_nFd(fd) {}
    ~FileHandle()
    {
        if (m_nFd >= 0)
            ::close(m_nFd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

private:
    int m_nFd = -1;
};

std::string Quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

std::string OpenError(const std::string& path, int error)
{
    return "Cannot open file " + Quoted(path) + ": " + std::strerror(error);
}

std::string ReadError(const std::string& path, int error)
{
    return "Cannot read file " + Quoted(path) + ": " + std::strerror(error);
}

std::string Invalid(const std::string& reason)
{
    return std::string(kInvalidBitmapMessage) + ": " + reason;
}

struct OpenedFile {
    int Fd = -1;
    std::uint64_t Size = 0;
    std::string Error;
};

// Non-blocking, so that a named pipe given as a picture cannot stall the program.
OpenedFile OpenRegularFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {-1, 0, OpenError(path, errno)};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return {-1, 0, OpenError(path, error)};
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        if (S_ISDIR(info.st_mode))
            return {-1, 0, OpenError(path, EISDIR)};
        return {-1, 0, "Cannot open file " + Quoted(path) + ": it is not a regular file"};
    }
    return {fd, static_cast<std::uint64_t>(info.st_size), {}};
}

// Reads size bytes from offset 0 into data; returns 0 or the errno of the failure. A file that
// shrank meanwhile counts as no valid bitmap, reported by the caller through the short count.
int ReadAt(int fd, char* data, std::uint64_t size, std::uint64_t& got)
{
    got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, data + got, size - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break;
        got += static_cast<std::uint64_t>(n);
    }
    return 0;
}

struct FileBytes {
    QByteArray Bytes;
    std::string Error;
};

FileBytes ReadFileStart(int fd, std::uint64_t size, const std::string& path)
{
    FileBytes result;
    result.Bytes.resize(static_cast<qsizetype>(size));
    std::uint64_t got = 0;
    if (const int error = ReadAt(fd, result.Bytes.data(), size, got); error != 0)
        result.Error = ReadError(path, error);
    else if (got != size)
        result.Error = Invalid("the file ends before its pixel data does");
    return result;
}

// How much of the file the image reader will look at.
std::uint64_t BytesNeeded(const BitmapHeader& header, std::uint64_t fileSize)
{
    if (header.IsRle())
        return std::min(fileSize, header.DataStart + header.MaxRleStreamSize());
    return header.DataStart + header.UncompressedDataSize();
}

void PatchColorsUsed(QByteArray& bytes, std::uint32_t entries)
{
    for (int i = 0; i < 4; ++i)
        bytes[kColorsUsedOffset + i] = static_cast<char>((entries >> (8 * i)) & 0xFF);
}

std::span<const std::uint8_t> BytesOf(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

TColor FromBgr(const std::uint8_t* entry)
{
    return MakeColor(entry[2], entry[1], entry[0]);
}

std::vector<TColor> ReadPalette(std::span<const std::uint8_t> file, const BitmapHeader& header)
{
    std::vector<TColor> palette;
    for (int i = 0; i < header.PaletteEntries; ++i)
        palette.push_back(FromBgr(file.data() + header.PaletteStart + static_cast<std::size_t>(i) * header.PaletteEntrySize));
    return palette;
}

std::vector<TColor> ColorsOfIndexes(const std::vector<std::uint8_t>& indexes, const std::vector<TColor>& palette)
{
    std::vector<TColor> pixels(indexes.size());
    std::transform(indexes.begin(), indexes.end(), pixels.begin(),
                   [&](std::uint8_t i) { return i < palette.size() ? palette[i] : kBlack; });
    return pixels;
}

// Qt refuses images above its allocation limit (128 MiB by default); our own picture limit has
// already been checked, so the reader may allocate what the picture needs. The limit is
// process-wide and only ever raised.
void AllowAllocationFor(const BitmapHeader& header)
{
    constexpr long long kBytesPerPixel = 4;
    const long long neededMiB = (header.Pixels() * kBytesPerPixel >> 20) + 1;
    const int limit = QImageReader::allocationLimit();
    if (limit != 0 && limit < neededMiB)
        QImageReader::setAllocationLimit(static_cast<int>(neededMiB));
}

std::optional<QImage> DecodeImage(QByteArray& bytes, const BitmapHeader& header, std::string& error)
{
    AllowAllocationFor(header);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setAutoTransform(false);
    QImage image;
    if (!reader.read(&image)) {
        error = Invalid(reader.errorString().toStdString());
        return std::nullopt;
    }
    if (image.width() != header.Width || image.height() != header.Height) {
        error = Invalid("the decoded size differs from the header");
        return std::nullopt;
    }
    return image;
}

TColor FromRgb(QRgb rgb)
{
    return MakeColor(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

std::vector<TColor> PaletteOf(const QImage& image)
{
    std::vector<TColor> palette;
    for (const QRgb rgb : image.colorTable())
        palette.push_back(FromRgb(rgb));
    return palette;
}

int IndexAt(const QImage& image, const uchar* line, int x)
{
    switch (image.format()) {
    case QImage::Format_Mono:
        return (line[x >> 3] >> (7 - (x & 7))) & 1;
    case QImage::Format_MonoLSB:
        return (line[x >> 3] >> (x & 7)) & 1;
    default:
        return line[x];
    }
}

void CopyIndexedPixels(const QImage& image, std::vector<TColor>& pixels)
{
    const std::vector<TColor> palette = PaletteOf(image);
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        TColor* to = pixels.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const auto index = static_cast<std::size_t>(IndexAt(image, line, x));
            to[x] = index < palette.size() ? palette[index] : kBlack;
        }
    }
}

// The fourth byte (unused, or alpha in newer headers) is dropped.
void CopyRgbPixels(const QImage& image, std::vector<TColor>& pixels)
{
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        std::transform(line, line + width, pixels.begin() + static_cast<std::ptrdiff_t>(y) * width, FromRgb);
    }
}

std::vector<TColor> ToPixels(const QImage& image)
{
    std::vector<TColor> pixels(static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()));
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
        CopyIndexedPixels(image, pixels);
        break;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        CopyRgbPixels(image, pixels);
        break;
    default:
        CopyRgbPixels(image.convertToFormat(QImage::Format_ARGB32), pixels);
        break;
    }
    return pixels;
}

class BitmapFileRead {
public:
    explicit BitmapFileRead(const std::string& path) : m_Path(path) {}

    BitmapPixels Run()
    {
        const OpenedFile file = OpenRegularFile(m_Path);
        if (!file.Error.empty())
            return Failed(file.Error);
        FileHandle handle(file.Fd);
        m_nFileSize = file.Size;
        if (!ReadHeader(file))
            return Failed(m_Error);
        if (!ReadBytes(file))
            return Failed(m_Error);
        return m_Header.IsRle() ? DecodeRunLengths() : DecodeWithQt();
    }

private:
    bool ReadHeader(const OpenedFile& file)
    {
        const std::uint64_t headSize = std::min<std::uint64_t>(file.Size, BitmapHeader::kMaxHeadBytes);
        const FileBytes head = ReadFileStart(file.Fd, headSize, m_Path);
        if (!Check(head.Error))
            return false;
        const auto* data = reinterpret_cast<const std::uint8_t*>(head.Bytes.constData());
        BitmapHeaderResult parsed = ParseBitmapHeader({data, static_cast<std::size_t>(head.Bytes.size())}, file.Size);
        m_Header = parsed.Header;
        return Check(parsed.Error);
    }

    bool ReadBytes(const OpenedFile& file)
    {
        FileBytes read = ReadFileStart(file.Fd, BytesNeeded(m_Header, file.Size), m_Path);
        m_Bytes = std::move(read.Bytes);
        if (m_Header.PatchedColorsUsed != 0)
            PatchColorsUsed(m_Bytes, m_Header.PatchedColorsUsed);
        return Check(read.Error);
    }

    // Qt leaves the pixels that a run-length stream skips uninitialised, and trusts its moves,
    // so these files are decoded here.
    BitmapPixels DecodeRunLengths()
    {
        const std::span<const std::uint8_t> file = BytesOf(m_Bytes);
        std::vector<std::uint8_t> indexes;
        if (!DecodeRle(file.subspan(m_Header.DataStart), m_Header.Compression == BitmapHeader::Rle4, m_Header.Width,
                       m_Header.Height, indexes))
            return Failed(RunLengthError());
        return {{}, m_Header.Width, m_Header.Height, ColorsOfIndexes(indexes, ReadPalette(file, m_Header))};
    }

    std::string RunLengthError() const
    {
        if (m_nFileSize <= static_cast<std::uint64_t>(m_Bytes.size()))
            return Invalid("the run-length data ends before the picture does");
        return Invalid("the run-length data does not end the picture within the " +
                       std::to_string(m_Header.MaxRleStreamSize()) + " bytes a " + std::to_string(m_Header.Width) +
                       " x " + std::to_string(m_Header.Height) + " picture can need");
    }

    BitmapPixels DecodeWithQt()
    {
        std::optional<QImage> image = DecodeImage(m_Bytes, m_Header, m_Error);
        if (!image)
            return Failed(m_Error);
        m_Bytes = QByteArray(); // the file's copy is no longer needed
        return {{}, m_Header.Width, m_Header.Height, ToPixels(*image)};
    }

    bool Check(const std::string& error)
    {
        m_Error = error;
        return error.empty();
    }

    static BitmapPixels Failed(const std::string& error) { return {error, 0, 0, {}}; }

    const std::string& m_Path;
    std::uint64_t m_nFileSize = 0;
    BitmapHeader m_Header;
    QByteArray m_Bytes;
    std::string m_Error;
};

} // namespace

BitmapPixels ReadBitmapFile(const std::string& path)
{
    try {
        return BitmapFileRead(path).Run();
    } catch (const std::bad_alloc&) {
        return {"Not enough memory to read the bitmap " + Quoted(path), 0, 0, {}};
    }
}
