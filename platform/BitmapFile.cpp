/*
 * Reads a bitmap file into rows of TColor pixels and writes such pixels back as a 24-bit bitmap.
 * Reading first checks the file's kind and size, then its header, and only then decodes:
 * run-length streams go through the palette and decoder used here, everything else through Qt.
 * Both roads end in a DecodedPicture, which TBitmap takes over as its own pixels. Failures surface
 * as ELibraryError.
 */
#include "BitmapFile.h"

#include "BitmapHeader.h"
#include "BitmapRle.h"
#include "LibraryError.h"
#include "PictureLimits.h"
#include "TBitmap.h"

#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace {

constexpr std::size_t kHeaderBytes = 14 + 124 + 16;
const char* const kInvalidBitmap = "Bitmap image is not valid";
// Room for the largest accepted picture at 32 bits a pixel, in MiB.
constexpr int kAllocationLimitMiB = static_cast<int>((kMaxPicturePixels * 4) >> 20) + 64;

// The error number is a parameter because not every caller has a failed system call behind it: a
// directory is reported with EISDIR although stat succeeded.
[[noreturn]] void FailToOpen(const std::string& path, int error)
{
    throw ELibraryError("Cannot open file \"" + path + "\". " + std::strerror(error));
}

// The size of a regular file, or the error that keeps it from being read.
std::uint64_t CheckedFileSize(const std::string& path)
{
    // Asking stat before opening keeps pipes and devices away from the stream, where opening a
    // pipe could wait for a writer.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        FailToOpen(path, errno);
    if (S_ISDIR(info.st_mode))
        FailToOpen(path, EISDIR);
    if (!S_ISREG(info.st_mode))
        throw ELibraryError(kInvalidBitmap);
    return static_cast<std::uint64_t>(info.st_size);
}

// Returns at most count bytes from offset. A file that ends early is no error here: the result is
// just shorter, so callers must go by its size.
std::vector<std::uint8_t> ReadBytes(const std::string& path, std::uint64_t offset, std::uint64_t count)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        FailToOpen(path, errno);
    std::vector<std::uint8_t> bytes(count);
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    // gcount is 0 when the seek or read failed outright, which leaves an empty vector instead of
    // zero-filled bytes that were never in the file.
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

TColor FromQRgb(QRgb rgb)
{
    return MakeColor(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

std::vector<TColor> ReadPalette(const std::string& path, const BitmapHeader& h)
{
    const std::size_t entry = static_cast<std::size_t>(h.PaletteEntrySize());
    // Zero colours used means the full palette for the depth, so 8 bits a pixel gives 1 << 8 = 256
    // entries.
    std::size_t count = h.ColorsUsed ? std::min<std::uint32_t>(h.ColorsUsed, 256) : (1u << h.BitsPerPixel);
    // The palette may not run into the pixel data: with 40 bytes between the two offsets and
    // 4-byte entries, at most 10 are read.
    count = std::min(count, (h.PixelOffset - h.PaletteOffset()) / entry);
    const std::vector<std::uint8_t> bytes = ReadBytes(path, h.PaletteOffset(), count * entry);
    std::vector<TColor> palette;
    // Entries are stored blue, green, red, hence the reversed indexes; an incomplete last entry is
    // dropped.
    for (std::size_t at = 0; at + entry <= bytes.size(); at += entry)
        palette.push_back(MakeColor(bytes[at + 2], bytes[at + 1], bytes[at]));
    return palette;
}

// Qt leaves the pixels that a run-length stream skips uninitialised, so these files are
// decoded here; indexes beyond the palette read as black.
DecodedPicture ReadRleBitmap(const std::string& path, const BitmapHeader& h, std::uint64_t fileSize)
{
    const std::vector<TColor> palette = ReadPalette(path, h);
    // The stream is taken to run to the end of the file. The unsigned subtraction needs a pixel
    // offset no greater than fileSize.
    const std::vector<std::uint8_t> stream = ReadBytes(path, h.PixelOffset, fileSize - h.PixelOffset);
    std::vector<std::uint8_t> indexes;
    if (!DecodeRle(stream.data(), stream.size(), h.Compression == BitmapHeader::kRle4, h.Width, h.Rows(), indexes))
        throw ELibraryError(kInvalidBitmap);
    DecodedPicture picture{h.Width, h.Rows(), std::vector<TColor>(indexes.size())};
    std::transform(indexes.begin(), indexes.end(), picture.Pixels.begin(),
                   [&](std::uint8_t i) { return i < palette.size() ? palette[i] : kBlack; });
    return picture;
}

DecodedPicture ReadWithQt(const std::string& path)
{
    QImageReader reader(QString::fromStdString(path), "bmp");
    // The header check has already bounded the size; Qt's own default limit is lower.
    reader.setAllocationLimit(kAllocationLimitMiB);
    QImage image = reader.read();
    if (image.isNull())
        throw ELibraryError(kInvalidBitmap);
    // With one 32-bit QRgb per pixel, whatever the file's depth, the scan lines can be read
    // through a QRgb pointer below.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    DecodedPicture picture{rgb.width(), rgb.height(), {}};
    picture.Pixels.resize(static_cast<std::size_t>(rgb.width()) * static_cast<std::size_t>(rgb.height()));
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        // The row is widened before multiplying so that the offset is not computed in int.
        std::transform(line, line + rgb.width(), picture.Pixels.begin() + static_cast<std::ptrdiff_t>(y) * rgb.width(),
                       FromQRgb);
    }
    return picture;
}

} // namespace

DecodedPicture ReadBitmapFile(const std::string& path)
{
    const std::uint64_t fileSize = CheckedFileSize(path);
    const std::optional<BitmapHeader> header = ParseBitmapHeader(ReadBytes(path, 0, kHeaderBytes));
    // This check must precede both decoders, since they size their buffers from the header's
    // dimensions.
    if (!header || !IsCompleteBitmap(*header, fileSize))
        throw ELibraryError(kInvalidBitmap);
    if (header->IsRle())
        return ReadRleBitmap(path, *header, fileSize);
    return ReadWithQt(path);
}

// Expects at least width * height pixels, row after row from the top; a colour's top byte is not
// written.
void WriteBitmapFile(const std::string& path, int width, int height, const std::vector<TColor>& pixels)
{
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        // Each row's address is asked for anew because Qt pads scan lines to 4 bytes: 3 pixels
        // take 9 bytes but the line occupies 12.
        uchar* line = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const TColor c = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
            line[3 * x] = static_cast<uchar>(RedOf(c));
            line[3 * x + 1] = static_cast<uchar>(GreenOf(c));
            line[3 * x + 2] = static_cast<uchar>(BlueOf(c));
        }
    }
    QImageWriter writer(QString::fromStdString(path), "bmp");
    if (!writer.write(image))
        throw ELibraryError("Cannot create file \"" + path + "\". " + writer.errorString().toStdString());
}

void TBitmap::LoadFromFile(const std::string& path)
{
    // Decoding finishes before the bitmap is touched, so a file that cannot be read leaves the old
    // picture in place.
    DecodedPicture picture = ReadBitmapFile(path);
    SetSize(picture.Width, picture.Height);
    m_Pixels = std::move(picture.Pixels);
}

void TBitmap::SaveToFile(const std::string& path) const
{
    WriteBitmapFile(path, m_nWidth, m_nHeight, m_Pixels);
}
