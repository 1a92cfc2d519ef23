// Replaces the global operator new for the whole benchmark program: every benchmark pays
// one thread-local increment per allocation.
#include "BenchAllocations.h"

#include <cstdlib>
#include <new>

namespace {

thread_local long benchHeapAllocations = 0;

} // namespace

void* operator new(std::size_t size)
{
    ++benchHeapAllocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace veltrane::bench {

long heapAllocations()
{
    return benchHeapAllocations;
}

} // namespace veltrane::bench
