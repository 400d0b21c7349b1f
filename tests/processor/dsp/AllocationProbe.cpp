/*
 * Counts calls to the global operator new, from whichever thread, while at least one probe is
 * alive; the total is never reset, so each probe subtracts the value it read when it was created.
 */
#include "AllocationProbe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<size_t> allocations{0};
std::atomic<int> activeProbes{0};

void* allocate (size_t size)
{
    if (activeProbes.load (std::memory_order_relaxed) > 0)
        allocations.fetch_add (1, std::memory_order_relaxed);
    // malloc (0) may return null, which would be taken for exhausted memory, so a request for zero
    // bytes asks for one.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (size_t size)
{
    return allocate (size);
}

void* operator new[] (size_t size)
{
    return allocate (size);
}

void operator delete (void* p) noexcept
{
    std::free (p);
}

void operator delete[] (void* p) noexcept
{
    std::free (p);
}

void operator delete (void* p, size_t) noexcept
{
    std::free (p);
}

void operator delete[] (void* p, size_t) noexcept
{
    std::free (p);
}

namespace dsptest
{
AllocationProbe::AllocationProbe()
    : start (allocations.load())
{
    activeProbes.fetch_add (1);
}

AllocationProbe::~AllocationProbe()
{
    activeProbes.fetch_sub (1);
}

size_t AllocationProbe::count() const
{
    return allocations.load() - start;
}
} // namespace dsptest
