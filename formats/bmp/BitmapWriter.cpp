#include "BitmapWriter.h"

#include <QImage>
#include <QFile>
#include <QImageWriter>
#include <QSaveFile>
#include <QString>

#include <cassert>
#include <new>

namespace {

std::string WriteError(const std::string& path, const QString& reason)
{
    return "Cannot write file \"" + path + "\": " + reason.toStdString();
}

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
    QSaveFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!file.open(QIODevice::WriteOnly))
        return {WriteError(path, file.errorString())};
    QImageWriter writer(&file, "bmp");
    // A full disk mostly shows in the file's error; the writer would only say "Unknown error".
    if (!writer.write(image))
        return {WriteError(path, file.error() != QFileDevice::NoError ? file.errorString() : writer.errorString())};
    // The last bytes wait in the file's buffer, and commit() renames over the target even when
    // writing them fails: they are flushed, and the result checked, first.
    if (!file.flush())
        return {WriteError(path, file.errorString())};
    if (!file.commit())
        return {WriteError(path, file.errorString())};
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
