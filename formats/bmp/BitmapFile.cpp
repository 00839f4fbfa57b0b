/*
 * Loads and saves a TBitmap through the bitmap reader and writer, passing on their error message,
 * or nothing on success.
 */
#include "BitmapFile.h"

#include "BitmapReader.h"
#include "BitmapWriter.h"
#include "core/TBitmap.h"

#include <utility>

std::optional<std::string> LoadBitmapFile(TBitmap& bitmap, const std::string& path)
{
    BitmapPixels read = ReadBitmapFile(path);
    if (!read.Ok())
        return read.Error;
    // Reached only after a complete read, which is why a failed load leaves bitmap unchanged.
    bitmap.Assign(read.Width, read.Height, std::move(read.Pixels));
    return std::nullopt;
}

std::optional<std::string> SaveBitmapFile(const TBitmap& bitmap, const std::string& path)
{
    const BitmapWriteResult written = WriteBitmapFile(path, bitmap.Width(), bitmap.Height(), bitmap.Pixels());
    if (!written.Ok())
        return written.Error;
    return std::nullopt;
}
