/*
 * Loads a bitmap file into rows of colours ordered from the top, or returns a message saying why
 * it could not. The work runs in a fixed order: open the file, parse its first bytes, read what
 * the header calls for, then decode. Run-length files are decoded from memory in one go, while
 * uncompressed ones are read and decoded in pieces through the still open descriptor. The parsed
 * header, the bytes read and the last error are shared between these steps as members of one
 * object, and each step relies on the one before having succeeded.
 */
#include "BitmapReader.h"

#include "core/HugePages.h"

#include "BitmapHeader.h"
#include "BitmapRle.h"
#include "BitmapRows.h"
#include "core/FileRead.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <utility>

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

// Fd is -1 whenever Error is set. On success the receiver owns the descriptor and has to close it.
struct OpenedFile {
    int Fd = -1;
    std::uint64_t Size = 0;
    std::optional<std::string> Error;
};

// Non-blocking, so that a named pipe given as a picture cannot stall the program.
OpenedFile OpenRegularFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {-1, 0, OpenError(path, errno)};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // Saved first, because close may overwrite errno.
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

// Bytes keeps the requested length even after a failed or short read, so Error has to be checked
// before the contents are used.
struct FileBytes {
    std::vector<std::uint8_t> Bytes;
    std::optional<std::string> Error;
};

// A file that shrank meanwhile counts as no valid bitmap, reported through the short count.
FileBytes ReadFileStart(int fd, std::uint64_t size, const std::string& path)
{
    FileBytes result;
    ReserveLarge(result.Bytes, size);
    result.Bytes.resize(size);
    std::uint64_t got = 0;
    if (const std::optional<FileError> error = ReadFromStart(fd, result.Bytes.data(), size, got))
        result.Error = ReadError(path, error->Number);
    else if (got != size)
        result.Error = Invalid("the file ends before its pixel data does");
    return result;
}

// The rows of an uncompressed file are read and decoded a piece of about this size at a time,
// so that the file is never held beside its pixels (a 100-megapixel 24-bit file is 300 MB).
constexpr std::uint64_t kRowPieceBytes = 4 << 20;

// How much of the file is read whole: up to the pixel rows of an uncompressed file (which are
// read a piece at a time), up to the longest stream a run-length one can need.
std::uint64_t BytesNeeded(const BitmapHeader& header, std::uint64_t fileSize)
{
    // The stream limit is cut to the file size, so a short run-length file is not asked for bytes
    // it does not have. Uncompressed files need just the headers and palette here: with a 40-byte
    // info header, 256 four-byte entries and pixels right after them, that is 14 + 40 + 1024 =
    // 1078 bytes.
    if (header.IsRle())
        return std::min(fileSize, header.DataStart + header.MaxRleStreamSize());
    return header.DataStart;
}

// Reads three bytes, so it serves both 3-byte and 4-byte palette entries; a fourth byte is
// ignored.
TColor FromBgr(const std::uint8_t* entry)
{
    return MakeColor(entry[2], entry[1], entry[0]);
}

// file has to begin at the start of the bitmap file, as PaletteStart is a file offset. With
// PaletteStart 54 and 4-byte entries, entry 2 is read at 54 + 2 * 4 = 62.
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

// One read of one file. Run calls ReadHeader first, since ReadBytes and both decoders take their
// sizes and offsets from m_Header.
class BitmapFileRead {
public:
    explicit BitmapFileRead(const std::string& path) : m_Path(path) {}

    BitmapPixels Run()
    {
        const OpenedFile file = OpenRegularFile(m_Path);
        if (file.Error)
            return Failed(*file.Error);
        // From here on the descriptor is closed on every way out, including an exception from a
        // failed allocation.
        FileHandle handle(file.Fd);
        m_nFileSize = file.Size;
        if (!ReadHeader(file))
            return Failed(*m_Error);
        if (!ReadBytes(file))
            return Failed(*m_Error);
        return m_Header.IsRle() ? DecodeRunLengths() : DecodeRows(file.Fd);
    }

private:
    bool ReadHeader(const OpenedFile& file)
    {
        // A file shorter than kMaxHeadBytes is read whole; asking for more would make
        // ReadFileStart report it as cut short.
        const std::uint64_t headSize = std::min<std::uint64_t>(file.Size, BitmapHeader::kMaxHeadBytes);
        const FileBytes head = ReadFileStart(file.Fd, headSize, m_Path);
        if (!Check(head.Error))
            return false;
        BitmapHeaderResult parsed = ParseBitmapHeader(head.Bytes, file.Size);
        m_Header = parsed.Header;
        return Check(parsed.Error);
    }

    bool ReadBytes(const OpenedFile& file)
    {
        // Reads from the start of the file again, headers included, so that offsets in m_Header
        // index m_Bytes directly.
        FileBytes read = ReadFileStart(file.Fd, BytesNeeded(m_Header, file.Size), m_Path);
        m_Bytes = std::move(read.Bytes);
        return Check(read.Error);
    }

    BitmapPixels DecodeRunLengths()
    {
        const std::span<const std::uint8_t> file = m_Bytes;
        std::vector<std::uint8_t> indexes;
        // The stream begins at DataStart and runs to the end of what was read; DecodeRle gives
        // indexes its full size of one byte a pixel.
        if (!DecodeRle(file.subspan(m_Header.DataStart), m_Header.Compression == BitmapHeader::Rle4, m_Header.Width,
                       m_Header.Height, indexes))
            return Failed(RunLengthError());
        return {{}, m_Header.Width, m_Header.Height, ColorsOfIndexes(indexes, ReadPalette(file, m_Header))};
    }

    std::string RunLengthError() const
    {
        // Tells two failures apart. If m_Bytes holds the whole file, the stream ran out with the
        // file; otherwise BytesNeeded cut it at the longest stream the picture can need.
        if (m_nFileSize <= m_Bytes.size())
            return Invalid("the run-length data ends before the picture does");
        return Invalid("the run-length data does not end the picture within the " +
                       std::to_string(m_Header.MaxRleStreamSize()) + " bytes a " + std::to_string(m_Header.Width) +
                       " x " + std::to_string(m_Header.Height) + " picture can need");
    }

    BitmapPixels DecodeRows(int fd)
    {
        // Copied out before m_Bytes is emptied, as every piece decoded below needs it.
        const std::vector<TColor> palette = ReadPalette(m_Bytes, m_Header);
        m_Bytes = {}; // the headers are read
        const std::size_t count = static_cast<std::size_t>(m_Header.Width) * static_cast<std::size_t>(m_Header.Height);
        std::vector<TColor> pixels;
        ReserveLarge(pixels, count);
        pixels.resize(count);
        // Kept above 0 because it divides the piece size below.
        const std::uint64_t stride = std::max<std::uint64_t>(m_Header.Stride(), 1);
        // At least one row, even if that row exceeds the piece size, and no more than the picture
        // has. A 24-bit row of 10000 pixels takes 30000 bytes, so a piece holds 4194304 / 30000 =
        // 139 rows.
        const int pieceRows = static_cast<int>(
            std::clamp<std::uint64_t>(kRowPieceBytes / stride, 1, static_cast<std::uint64_t>(std::max(m_Header.Height, 1))));
        std::vector<std::uint8_t> piece(static_cast<std::size_t>(stride) * static_cast<std::size_t>(pieceRows));
        // row counts rows in file order; DecodeBitmapRowsInto finds their place in the picture.
        // The last piece may be shorter: 300 rows in pieces of 139 give 139, 139 and 22.
        for (int row = 0; row < m_Header.Height; row += pieceRows) {
            const int rows = std::min(pieceRows, m_Header.Height - row);
            if (!ReadPiece(fd, m_Header.DataStart + stride * static_cast<std::uint64_t>(row), piece,
                           stride * static_cast<std::uint64_t>(rows)))
                return Failed(*m_Error);
            DecodeBitmapRowsInto(std::span<const std::uint8_t>(piece.data(), static_cast<std::size_t>(stride) * rows),
                                 row, m_Header, palette, pixels);
        }
        return {{}, m_Header.Width, m_Header.Height, std::move(pixels)};
    }

    // A file that shrank meanwhile counts as no valid bitmap.
    bool ReadPiece(int fd, std::uint64_t offset, std::vector<std::uint8_t>& piece, std::uint64_t size)
    {
        // The buffer is reused for each piece, so a short read has to fail here: the rest of it
        // would still hold rows of the piece before.
        std::uint64_t got = 0;
        if (const std::optional<FileError> error = ReadAt(fd, piece.data(), size, offset, got))
            return Check(ReadError(m_Path, error->Number));
        if (got != size)
            return Check(Invalid("the file ends before its pixel data does"));
        return true;
    }

    // Keeps the error for Failed; true when there is none.
    bool Check(std::optional<std::string> error)
    {
        m_Error = std::move(error);
        return !m_Error;
    }

    static BitmapPixels Failed(const std::string& error) { return {error, 0, 0, {}}; }

    // A reference, so the caller's string has to outlive this object.
    const std::string& m_Path;
    // The size found on opening, kept for RunLengthError.
    std::uint64_t m_nFileSize = 0;
    BitmapHeader m_Header;
    std::vector<std::uint8_t> m_Bytes;
    std::optional<std::string> m_Error;
};

} // namespace

BitmapPixels ReadBitmapFile(const std::string& path)
{
    // Covers the file buffers as well as the pixels, so running out of memory is reported like
    // other failures.
    try {
        return BitmapFileRead(path).Run();
    } catch (const std::bad_alloc&) {
        return {"Not enough memory to read the bitmap " + Quoted(path), 0, 0, {}};
    }
}
