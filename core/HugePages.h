#pragma once

#include <cstddef>
#include <vector>

// Large tables that are filled once by random access are backed by 2 MiB pages where the
// system offers them: a 4 KiB page fault costs about 2 µs, which for a 64 MiB table is
// 30 ms of faults alone, against a few dozen faults with huge pages.

// Asks for huge pages under the whole 2 MiB blocks of an allocation that has not been touched
// yet. Only a hint: it does nothing where the system has no such pages.
void AdviseHugePages(void* data, std::size_t bytes);

// Maps in the pages of an allocation that is about to be written whole, in one call instead of
// one fault per page (a 10 MB buffer that the allocator has just taken from the system would
// otherwise cost some 2500 faults). The contents stay as they are. Only a hint: it does
// nothing where the system cannot do it.
void PrefaultPages(void* data, std::size_t bytes);

// PrefaultPages shared out over the cores in runs of whole huge pages.
void PrefaultPagesInParallel(void* data, std::size_t bytes);

// Buffers from this size on get huge pages when they are taken fresh (ReserveLarge).
constexpr std::size_t kHugePagesFromBytes = std::size_t{4} << 20;
constexpr std::size_t kParallelFaultsFromBytes = std::size_t{32} << 20;

// Gives an empty vector room for count elements; when that is kHugePagesFromBytes or more, its
// fresh memory is advised for huge pages before anything touches it: a picture or sound of some
// megabytes then costs a few faults of 2 MiB instead of thousands of 4 KiB.
// From kParallelFaultsFromBytes on (a photo) the pages are also mapped in at once by several
// threads: the system's zeroing of fresh pages is most of their cost, and it then runs on all
// cores instead of on the first writer.
template <class T> void ReserveLarge(std::vector<T>& vector, std::size_t count)
{
    vector.reserve(count);
    const std::size_t bytes = count * sizeof(T);
    if (bytes >= kHugePagesFromBytes)
        AdviseHugePages(vector.data(), bytes);
    if (bytes >= kParallelFaultsFromBytes)
        PrefaultPagesInParallel(vector.data(), bytes);
}

// A zero-filled block of memory of its own mapping, advised for huge pages.
class HugePageBlock {
public:
    // Empty (Data() null) when the memory cannot be had.
    explicit HugePageBlock(std::size_t bytes);
    ~HugePageBlock();
    HugePageBlock(const HugePageBlock&) = delete;
    HugePageBlock& operator=(const HugePageBlock&) = delete;

    void* Data() const { return m_pData; }
    std::size_t Size() const { return m_nBytes; }

private:
    void* m_pMapping = nullptr; // the whole mapping, a little larger than asked for
    std::size_t m_nMappingBytes = 0;
    void* m_pData = nullptr;    // the 2 MiB aligned start within it
    std::size_t m_nBytes = 0;
};
