/*
 * Checks picture sizes and allocates bitmap records, with pixels either in the record's own block
 * or in memory supplied by the caller. A PixelSource registers itself for its thread;
 * AllocateBitmapRecord asks it through Take, and RowsDone later reports finished rows back to it.
 */
#include "BitmapRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace fotodec {

std::optional<std::string> CheckPictureSize(long long width, long long height, long long maxPixels)
{
    if (width <= 0 || height <= 0)
        return "the picture has no pixels";
    // Testing each side first keeps the product from overflowing: with a limit of 1000000,
    // 4000000000 x 4000000000 stops at the width.
    if (width > maxPixels || height > maxPixels || width * height > maxPixels)
        return "the picture has " + std::to_string(width) + " x " + std::to_string(height) + " pixels, more than the " +
               std::to_string(maxPixels) + " that are accepted";
    return std::nullopt;
}

namespace {

// One slot per thread, which the destructor sets to null, so the lifetimes of two sources on a
// thread must not overlap.
thread_local PixelSource* tSource = nullptr;

} // namespace

PixelSource::PixelSource(FotodecPixelsFunction pixels, void* context, FotodecRowsFunction rows)
    : m_pPixels(pixels), m_pContext(context), m_pRows(rows)
{
    tSource = this;
}

PixelSource::~PixelSource()
{
    tSource = nullptr;
}

std::uint32_t* PixelSource::Take(int width, int height, bool& taken)
{
    taken = false;
    if (!tSource || tSource->m_bUsed || !tSource->m_pPixels)
        return nullptr;
    // Marked before the callback runs: a callback that returns null has still used up the source,
    // and taken makes the allocation fail instead of falling back to malloc.
    tSource->m_bUsed = true;
    taken = true;
    tSource->m_pGiven = tSource->m_pPixels(tSource->m_pContext, width, height);
    return const_cast<std::uint32_t*>(tSource->m_pGiven);
}

void PixelSource::RowsDone(const FotodecBitmap& record, int rows)
{
    if (tSource && tSource->m_pRows && tSource->m_pGiven && record.Pixels == tSource->m_pGiven)
        tSource->m_pRows(tSource->m_pContext, rows);
}

FotodecBitmap* AllocateBitmapRecord(int width, int height)
{
    if (CheckPictureSize(width, height))
        return nullptr;
    bool taken = false;
    std::uint32_t* pixels = PixelSource::Take(width, height, taken);
    if (taken) {
        if (!pixels)
            return nullptr;
        auto* record = static_cast<FotodecBitmap*>(std::malloc(sizeof(FotodecBitmap)));
        if (!record)
            return nullptr;
        *record = FotodecBitmap{width, height, pixels};
        return record;
    }
    const std::size_t pixelCount = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    void* block = std::malloc(sizeof(FotodecBitmap) + pixelCount * sizeof(std::uint32_t));
    if (!block)
        return nullptr;
    auto* record = static_cast<FotodecBitmap*>(block);
    record->Width = width;
    record->Height = height;
    record->Pixels = reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(block) + sizeof(FotodecBitmap));
    return record;
}

void FreeBitmapRecord(FotodecBitmap* record)
{
    // One free suits both kinds of record: pixels lie inside the block or belong to the source's
    // owner.
    std::free(record);
}

std::size_t PixelCount(const FotodecBitmap& record)
{
    return static_cast<std::size_t>(record.Width) * static_cast<std::size_t>(record.Height);
}

} // namespace fotodec
