/*
 * Prepares large memory so that its first use costs fewer page faults. AdviseHugePages and
 * PrefaultPages pass hints to madvise and ignore its result, so a refusal changes only the speed.
 * PrefaultPagesInParallel splits the prefaulting into parts, and HugePageBlock owns a mapping with
 * an aligned start, or memory from calloc outside Unix.
 */
#include "HugePages.h"

#include "ParallelWork.h"
#include "WorkerThreads.h"

#include <algorithm>

#include <cstdint>

#if defined(__unix__)
#include <sys/mman.h>
#else
#include <cstdlib>
#endif

namespace {

constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

std::uintptr_t RoundUp(std::uintptr_t address)
{
    // Works because the size is a power of two: 0x200001 becomes 0x400000, and 0x200000 stays.
    return (address + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
}

} // namespace

void AdviseHugePages(void* data, std::size_t bytes)
{
#if defined(MADV_HUGEPAGE)
    // Rounded inward, start up and end down, so that neighbouring memory is left out; with no
    // whole block inside, end is not above begin and nothing is done.
    const std::uintptr_t begin = RoundUp(reinterpret_cast<std::uintptr_t>(data));
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHugePageBytes - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void PrefaultPages(void* data, std::size_t bytes)
{
#if defined(MADV_POPULATE_WRITE)
    const std::uintptr_t pageBytes = 4096;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + pageBytes - 1) & ~(pageBytes - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(pageBytes - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

void PrefaultPagesInParallel(void* data, std::size_t bytes)
{
    const auto blocks = static_cast<long long>((bytes + kHugePageBytes - 1) / kHugePageBytes);
    // 5 MiB make 3 blocks, so at most 3 parts are run.
    const int parts = static_cast<int>(std::min<long long>(blocks, WorkerThreads()));
    RunInParallel(parts, [&](int part) {
        const PartRange range = RangeOfPart(static_cast<long long>(bytes), part, parts,
                                            static_cast<long long>(kHugePageBytes));
        PrefaultPages(static_cast<unsigned char*>(data) + range.First, static_cast<std::size_t>(range.End - range.First));
    });
}

#if defined(__unix__)

HugePageBlock::HugePageBlock(std::size_t bytes)
{
    // One huge page more than asked for, so that the block can start on a huge-page boundary.
    const std::size_t mappingBytes = bytes + kHugePageBytes;
    void* mapping = mmap(nullptr, mappingBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return;
    m_pMapping = mapping;
    m_nMappingBytes = mappingBytes;
    // The start moves by less than 2 MiB, which the extra huge page covers, so bytes still fit.
    m_pData = reinterpret_cast<void*>(RoundUp(reinterpret_cast<std::uintptr_t>(mapping)));
    m_nBytes = bytes;
    AdviseHugePages(m_pData, bytes);
}

HugePageBlock::~HugePageBlock()
{
    // munmap takes the mapping's own start and size, not the aligned m_pData.
    if (m_pMapping)
        munmap(m_pMapping, m_nMappingBytes);
}

#else

HugePageBlock::HugePageBlock(std::size_t bytes)
{
    m_pMapping = std::calloc(bytes, 1);
    m_pData = m_pMapping;
    m_nBytes = m_pMapping ? bytes : 0;
}

HugePageBlock::~HugePageBlock()
{
    std::free(m_pMapping);
}

#endif
