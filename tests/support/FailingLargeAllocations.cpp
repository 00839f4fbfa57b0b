#include "FailingLargeAllocations.h"

#include <cstdlib>
#include <new>

std::atomic<int> g_FailAt{0};
std::atomic<int> g_LargeAllocations{0};

void* operator new(std::size_t size)
{
    if (size >= kLargeBytes && g_FailAt.load() > 0 && g_LargeAllocations.fetch_add(1) + 1 == g_FailAt.load())
        throw std::bad_alloc();
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

// The replaced operator new takes its memory from malloc, which GCC does not see.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
