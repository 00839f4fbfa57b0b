/*
 * Moves pictures between bitmap files and a TBitmap, turning the error texts of the reader and
 * writer into exceptions.
 */
#include "BitmapFile.h"

#include "BitmapReader.h"
#include "BitmapWriter.h"
#include "core/LibraryError.h"
#include "core/TBitmap.h"

#include <utility>

void LoadBitmapFile(TBitmap& bitmap, const std::string& path)
{
    BitmapPixels read = ReadBitmapFile(path);
    // Must come before Assign, which replaces the old picture.
    if (!read.Ok())
        throw ELibraryError(read.Error);
    bitmap.Assign(read.Width, read.Height, std::move(read.Pixels));
}

void SaveBitmapFile(const TBitmap& bitmap, const std::string& path)
{
    const BitmapWriteResult written = WriteBitmapFile(path, bitmap.Width(), bitmap.Height(), bitmap.Pixels());
    if (!written.Ok())
        throw ELibraryError(written.Error);
}
