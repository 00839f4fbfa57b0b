/*
 * Reads a PNG held in memory into a record that already has its size, through row pointers aimed
 * at the record's own pixels. The caller-facing function owns the row list and libpng's
 * structures; the inner ReadRows does all the work that can fail, and errors jump back into it.
 * Cleanup therefore runs on success and failure alike. After a failure the record may hold some
 * rows already written.
 */
#include "PngRowReader.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace fotodec {

namespace {

constexpr int kRgbaBytes = 4;

struct MemorySource {
    const std::uint8_t* Data = nullptr;
    std::size_t Size = 0;
    std::size_t Offset = 0;
};

void ReadFromMemory(png_structp png, png_bytep data, png_size_t length)
{
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    // Offset never passes Size, so the subtraction cannot wrap. png_error does not return, so the
    // copy below is reached only when enough bytes remain.
    if (length > source->Size - source->Offset)
        png_error(png, "file ends early");
    std::memcpy(data, source->Data + source->Offset, length);
    source->Offset += length;
}

// Neither is worth a word on the user's terminal: a warning changes nothing, an error ends
// the read, which then gives no picture.
void IgnoreWarning(png_structp, png_const_charp) {}

[[noreturn]] void EndReadOnError(png_structp png, png_const_charp)
{
    // libpng does not allow an error handler to return; this lands at the setjmp in ReadRows.
    png_longjmp(png, 1);
}

void SetRgbaTransforms(png_structp png)
{
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    // Adds an opaque alpha byte only where the picture has no alpha of its own.
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // The pass count can be ignored because png_read_image runs through the passes itself.
    png_set_interlace_handling(png);
}

bool HasRecordLayout(png_structp png, png_infop info, const FotodecBitmap& record)
{
    return png_get_image_width(png, info) == static_cast<png_uint_32>(record.Width) &&
           png_get_image_height(png, info) == static_cast<png_uint_32>(record.Height) &&
           png_get_rowbytes(png, info) == static_cast<std::size_t>(record.Width) * kRgbaBytes;
}

// libpng reports errors by longjmp back into this function, so nothing here may need a
// destructor: the row pointers are made by the caller.
bool ReadRows(png_structp png, png_infop info, MemorySource& source, const FotodecBitmap& record, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &source, ReadFromMemory);
    png_read_info(png, info);
    SetRgbaTransforms(png);
    png_read_update_info(png, info);
    // The row pointers were laid out from the record's size, so a differing file would write
    // outside its rows: a width of 100 must give exactly 400 bytes a row.
    if (!HasRecordLayout(png, info, record))
        return false;
    png_read_image(png, rows);
    // Reads on to the end chunk, so a file cut after its pixels also fails.
    png_read_end(png, nullptr);
    return true;
}

} // namespace

bool ReadPngRowsAsRgba(const std::vector<std::uint8_t>& bytes, FotodecBitmap& record)
{
    std::vector<png_bytep> rows(static_cast<std::size_t>(record.Height));
    auto* pixels = reinterpret_cast<png_bytep>(record.Pixels);
    const std::size_t rowBytes = static_cast<std::size_t>(record.Width) * kRgbaBytes;
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = pixels + y * rowBytes;

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, EndReadOnError, IgnoreWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    MemorySource source{bytes.data(), bytes.size(), 0};
    const bool read = info && ReadRows(png, info, source, record, rows.data());
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return read;
}

} // namespace fotodec
