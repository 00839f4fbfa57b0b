#include "DenseColorTable.h"

#include "DowngradeLevel.h"
#include "PackedColor.h"
#include "core/ParallelWork.h"
#include "core/TBitmap.h"
#include "core/WorkerThreads.h"
#include "palette/ColorTable.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

using namespace PackedColor;

namespace {

constexpr std::size_t kEntries = std::size_t{1} << 24;
constexpr std::uint32_t kColorBits = 0x00FFFFFFu;
constexpr std::int64_t kCarry = 255;
constexpr std::size_t kWordBytes = sizeof(std::uint64_t);
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
constexpr std::uint64_t kEvenBytes = 0x00FF00FF00FF00FFull;
constexpr std::size_t kFewestBytesPerThread = std::size_t{1} << 20;

std::uint64_t WordAt(const std::uint8_t* bytes)
{
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The top bit of each byte of the word that is not 0, and no other bit.
std::uint64_t NonZeroBytes(std::uint64_t word)
{
    return (((word & kLow7) + kLow7) | word) & ~kLow7;
}

// The number of bytes of the word that are not 0. (A multiplication adds the eight flags up
// into the top byte; generic x86-64 has no population count instruction.)
int NonZeroByteCount(std::uint64_t word)
{
    return static_cast<int>(((NonZeroBytes(word) >> 7) * 0x0101010101010101ull) >> 56);
}

int CountNonZero(const std::uint8_t* bytes, std::size_t count)
{
    int nonZero = 0;
    for (std::size_t i = 0; i < count; i += kWordBytes)
        nonZero += NonZeroByteCount(WordAt(bytes + i));
    return nonZero;
}

// The sum of the eight bytes of a word.
std::int64_t ByteSum(std::uint64_t word)
{
    std::uint64_t sums = (word & kEvenBytes) + ((word >> 8) & kEvenBytes);
    sums = (sums + (sums >> 16)) & 0x0000FFFF0000FFFFull;
    return static_cast<std::int64_t>((sums + (sums >> 32)) & 0xFFFFFFFFull);
}

// The OR of each pair of neighbouring bytes of a word, the four results packed into the low
// half.
std::uint32_t PairsOred(std::uint64_t word)
{
    std::uint64_t pairs = (word | word >> 8) & kEvenBytes;
    pairs = (pairs | pairs >> 8) & 0x0000FFFF0000FFFFull;
    return static_cast<std::uint32_t>(pairs | pairs >> 16);
}

// Presence of every colour masked one bit per channel coarser: byte (b, g, r) of the result,
// side / 2 a side, is not 0 when any of the eight bytes (2b + i, 2g + j, 2r + k) of the cube of
// the given side is.
std::vector<std::uint8_t> HalvedPresence(const std::uint8_t* cube, std::size_t side)
{
    const std::size_t half = side / 2;
    std::vector<std::uint8_t> halved(half * half * half);
    const std::size_t plane = side * side;
    // Planes of their own to each thread, a megabyte of the cube or more each.
    const int parts = static_cast<int>(std::clamp<std::size_t>(side * plane / kFewestBytesPerThread, 1,
                                                               static_cast<std::size_t>(WorkerThreads())));
    RunInParallel(parts, [&](int part) {
        const PartRange range = RangeOfPart(static_cast<long long>(half), part, parts);
        for (std::size_t b = static_cast<std::size_t>(range.First); b < static_cast<std::size_t>(range.End); ++b) {
            for (std::size_t g = 0; g < half; ++g) {
                const std::uint8_t* row = cube + 2 * b * plane + 2 * g * side;
                std::uint8_t* out = halved.data() + b * half * half + g * half;
                if (side >= 2 * kWordBytes) {
                    for (std::size_t r = 0; r < side; r += kWordBytes) {
                        const std::uint64_t any = WordAt(row + r) | WordAt(row + side + r) | WordAt(row + plane + r) |
                                                  WordAt(row + plane + side + r);
                        const std::uint32_t pairs = PairsOred(any);
                        std::memcpy(out + r / 2, &pairs, sizeof pairs);
                    }
                } else {
                    for (std::size_t r = 0; r < half; ++r) {
                        std::uint8_t any = 0;
                        for (std::size_t offset : {std::size_t{0}, side, plane, plane + side})
                            any |= row[offset + 2 * r] | row[offset + 2 * r + 1];
                        out[r] = any;
                    }
                }
            }
        }
    });
    return halved;
}

} // namespace

DenseColorTable::DenseColorTable() : m_Block(kEntries) {}

std::int64_t DenseColorTable::PixelsOf(std::uint32_t index) const
{
    const auto carries = m_Carries.find(index);
    return Counters()[index] + (carries == m_Carries.end() ? 0 : kCarry * carries->second);
}

void DenseColorTable::Add(TColor color, std::int32_t count)
{
    const std::uint32_t index = static_cast<std::uint32_t>(color) & kColorBits;
    m_TopBits |= static_cast<std::uint32_t>(color);
    const std::int64_t total = PixelsOf(index) + count;
    Counters()[index] = static_cast<std::uint8_t>((total - 1) % kCarry + 1);
    if (total > kCarry)
        m_Carries[index] = static_cast<std::int32_t>((total - 1) / kCarry);
}

void DenseColorTable::CountRow(const TColor* row, int left, int right)
{
    std::uint8_t* counters = Counters();
    std::uint32_t topBits = 0;
    for (int x = left; x < right; ++x) {
        const std::uint32_t color = static_cast<std::uint32_t>(row[x]);
        topBits |= color;
        const std::uint32_t index = color & kColorBits;
        // Black is counted too, in counter 0, which is cheaper than a test per pixel.
        if (++counters[index] == 0) {
            counters[index] = 1;
            ++m_Carries[index];
        }
    }
    m_TopBits |= topBits;
}

// A counter that passes 255 while several threads count wraps to 0, and the thread that saw it
// wrap adds 1 back and a carry of 255: every pixel still adds exactly 1 to counter + 255 x
// carries, and a present colour's counter ends above 0. The split between counter and carries
// may differ from one row after the other, but nothing reads them apart.
void DenseColorTable::CountRowShared(const TColor* row, int left, int right, Carries& carries,
                                     std::uint32_t& topBits)
{
    std::uint8_t* counters = Counters();
    std::uint32_t bits = 0;
    for (int x = left; x < right; ++x) {
        const std::uint32_t color = static_cast<std::uint32_t>(row[x]);
        bits |= color;
        const std::uint32_t index = color & kColorBits;
        std::atomic_ref<std::uint8_t> counter(counters[index]);
        if (counter.fetch_add(1, std::memory_order_relaxed) == 0xFF) {
            counter.fetch_add(1, std::memory_order_relaxed);
            ++carries[index];
        }
    }
    topBits |= bits;
}

void DenseColorTable::CountRowSlices(const TColor* row, int left, int right, std::uint32_t sliceMask,
                                     Carries& carries)
{
    std::uint8_t* counters = Counters();
    for (int x = left; x < right; ++x) {
        const std::uint32_t index = static_cast<std::uint32_t>(row[x]) & kColorBits;
        if (((sliceMask >> (index >> kSliceShift)) & 1u) == 0)
            continue;
        if (++counters[index] == 0) {
            counters[index] = 1;
            ++carries[index];
        }
    }
}

void DenseColorTable::CountRuns(const TBitmap& bitmap, int columns, const std::vector<RowRun>& runs)
{
    const int parts = static_cast<int>(runs.size());
    if (parts == 1) {
        const RowRun& run = runs.front();
        for (int y = run.FirstRow; y < run.EndRow; ++y)
            CountRow(bitmap.Row(y), y == run.FirstRow ? run.First : 0, columns);
        return;
    }
    std::vector<Carries> carries(static_cast<std::size_t>(parts));
    std::vector<std::uint32_t> topBits(static_cast<std::size_t>(parts));
    RunInParallel(parts, [&](int part) {
        const RowRun& run = runs[part];
        for (int y = run.FirstRow; y < run.EndRow; ++y)
            CountRowShared(bitmap.Row(y), y == run.FirstRow ? run.First : 0, columns, carries[part], topBits[part]);
    });
    for (int part = 0; part < parts; ++part)
        AddCarries(carries[part], topBits[part]);
}

void DenseColorTable::AddCarries(const Carries& carries, std::uint32_t topBits)
{
    m_TopBits |= topBits;
    for (const auto& [index, count] : carries)
        m_Carries[index] += count;
}

void DenseColorTable::Finish()
{
    Counters()[0] = 0;
    m_Carries.erase(0);
}

int DenseColorTable::ColorCount() const
{
    return CountNonZero(Counters(), kEntries);
}

std::vector<TColor> DenseColorTable::Lowest(int count) const
{
    std::vector<TColor> lowest;
    const std::uint8_t* counters = Counters();
    for (std::size_t first = 0; first < kEntries && static_cast<int>(lowest.size()) < count; first += kWordBytes) {
        for (std::uint64_t used = NonZeroBytes(WordAt(counters + first)); used != 0 && static_cast<int>(lowest.size()) < count;
             used &= used - 1)
            lowest.push_back(static_cast<TColor>(first + static_cast<std::size_t>(std::countr_zero(used)) / 8));
    }
    return lowest;
}

ColorCounts DenseColorTable::All() const
{
    const std::size_t colors = static_cast<std::size_t>(ColorCount());
    ColorCounts all;
    all.Colors.reserve(colors);
    all.Counts.reserve(colors);
    AdviseHugePages(all.Colors.data(), colors * sizeof(TColor));
    AdviseHugePages(all.Counts.data(), colors * sizeof(std::int32_t));
    const std::uint8_t* counters = Counters();
    for (std::size_t first = 0; first < kEntries; first += kWordBytes) {
        for (std::uint64_t used = NonZeroBytes(WordAt(counters + first)); used != 0; used &= used - 1) {
            const std::size_t index = first + static_cast<std::size_t>(std::countr_zero(used)) / 8;
            all.Colors.push_back(static_cast<TColor>(index));
            all.Counts.push_back(counters[index]);
        }
    }
    for (const auto& [index, carries] : m_Carries) {
        const auto at = std::lower_bound(all.Colors.begin(), all.Colors.end(), static_cast<TColor>(index));
        all.Counts[at - all.Colors.begin()] += static_cast<std::int32_t>(kCarry * carries);
    }
    return all;
}

int DenseColorTable::DowngradeLevel() const
{
    const std::uint8_t* counters = Counters();
    if (Lowest(kColorTableSize + 1).size() <= static_cast<std::size_t>(kColorTableSize))
        return LevelOf(kFullBits);
    // A present colour's counter is never 0, so the counters are the presence of the colours,
    // and each level's presence is the one before halved in every channel.
    std::vector<std::uint8_t> presence = HalvedPresence(counters, std::size_t{1} << kFullBits);
    int bits = kFullBits - 1;
    for (; CountNonZero(presence.data(), presence.size()) > kColorTableSize && bits > 1; --bits)
        presence = HalvedPresence(presence.data(), std::size_t{1} << bits);
    return LevelOf(bits);
}

ColorCounts DenseColorTable::MaskedCounts(int level) const
{
    const int bits = BitsOf(level);
    const int drop = kFullBits - bits;
    // Finer levels than eight counters a cell per row are only chosen for a few thousand
    // colours, which the list handles.
    if (std::size_t{1} << drop < kWordBytes)
        return ::MaskedCounts(All(), level);

    std::vector<std::int64_t> sums(std::size_t{1} << (3 * bits));
    const std::uint8_t* counters = Counters();
    // Each thread sums whole planes of masked blue, so no two add to the same sum.
    const int parts = std::clamp(WorkerThreads(), 1, 1 << bits);
    RunInParallel(parts, [&](int part) {
        const PartRange cells = RangeOfPart(1 << bits, part, parts);
        for (auto blue = static_cast<std::uint32_t>(cells.First << drop); blue < (cells.End << drop); ++blue) {
            for (std::uint32_t green = 0; green < 256; ++green) {
                const std::uint8_t* row = counters + (blue << 16 | green << 8);
                std::int64_t* rowSums = sums.data() + ((blue >> drop) << (2 * bits) | (green >> drop) << bits);
                for (std::uint32_t red = 0; red < 256; red += kWordBytes) {
                    const std::uint64_t word = WordAt(row + red);
                    if (word != 0)
                        rowSums[red >> drop] += ByteSum(word);
                }
            }
        }
    });
    for (const auto& [index, carries] : m_Carries)
        sums[Pack(static_cast<TColor>(index), bits)] += kCarry * carries;

    return CountsFromPackedSums(sums, bits);
}
