/*
 * Checks for the EXIF prefix, lets libexif parse the block and takes the orientation from IFD0,
 * falling back to 1 at every step that fails.
 */
#include "ExifOrientation.h"

#include <libexif/exif-data.h>

#include <algorithm>
#include <array>
#include <memory>

namespace fotodec {

namespace {

constexpr std::array<std::uint8_t, 6> kExifHeader = {'E', 'x', 'i', 'f', 0, 0};
constexpr int kAsStored = 1;

struct ExifDataFreer {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

} // namespace

bool IsExifBlock(std::span<const std::uint8_t> payload)
{
    // The size test comes first: it keeps the comparison inside the payload and demands at least
    // one byte after the prefix.
    return payload.size() > kExifHeader.size() && std::equal(kExifHeader.begin(), kExifHeader.end(), payload.begin());
}

int ReadExifOrientation(std::span<const std::uint8_t> exif)
{
    if (!IsExifBlock(exif))
        return kAsStored;
    const std::unique_ptr<ExifData, ExifDataFreer> data(
        exif_data_new_from_data(exif.data(), static_cast<unsigned int>(exif.size())));
    if (!data)
        return kAsStored;
    // The main picture's own entry only: IFD1 describes the thumbnail.
    ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 || entry->size < 2)
        return kAsStored;
    // The block states its own byte order: bytes 00 06 are 6 in big-endian order, but 1536 in
    // little-endian, which the range check turns into 1.
    const int value = exif_get_short(entry->data, exif_data_get_byte_order(data.get()));
    return value >= 1 && value <= 8 ? value : kAsStored;
}

} // namespace fotodec
