#include "BitmapWriter.h"

#include "core/AtomicFile.h"

#include <QIODevice>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <cassert>
#include <cstring>
#include <new>

namespace {

std::string WriteError(const std::string& path, const std::string& reason)
{
    return "Cannot write file \"" + path + "\": " + reason;
}

std::string WriteError(const std::string& path, int error)
{
    return WriteError(path, std::strerror(error));
}

// Qt's image writer writing into the program's atomic file.
class AtomicFileDevice : public QIODevice {
public:
    explicit AtomicFileDevice(TAtomicFile& file) : m_File(file) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        return m_File.Write(data, static_cast<std::size_t>(size)) ? size : -1;
    }

private:
    TAtomicFile& m_File;
};

QImage ToImage(int width, int height, const std::vector<TColor>& pixels)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const TColor* from = pixels.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(RedOf(from[x]), GreenOf(from[x]), BlueOf(from[x]));
    }
    return image;
}

BitmapWriteResult WriteImage(const std::string& path, const QImage& image)
{
    TAtomicFile file;
    if (!file.Open(path))
        return {WriteError(path, file.Error())};
    AtomicFileDevice device(file);
    QImageWriter writer(&device, "bmp");
    // A full disk shows in the file's error; the writer would only say "Unknown error".
    if (!writer.write(image))
        return {file.Error() != 0 ? WriteError(path, file.Error()) : WriteError(path, writer.errorString().toStdString())};
    if (!file.Commit())
        return {WriteError(path, file.Error())};
    return {};
}

} // namespace

BitmapWriteResult WriteBitmapFile(const std::string& path, int width, int height, const std::vector<TColor>& pixels)
{
    assert(pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    if (width <= 0 || height <= 0)
        return {WriteError(path, "the bitmap is empty")};
    try {
        const QImage image = ToImage(width, height, pixels);
        if (image.isNull())
            return {WriteError(path, "not enough memory")};
        return WriteImage(path, image);
    } catch (const std::bad_alloc&) {
        return {WriteError(path, "not enough memory")};
    }
}
