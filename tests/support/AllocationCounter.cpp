/*
 * Replaces the global new and delete operators with ones built on malloc, aligned_alloc and free,
 * which add to a per-thread tally while a per-thread flag is up. An AllocationCounter raises the
 * flag and notes the tally at its start; its count is the difference from then on. The tally is
 * never reset, so counters can nest. Frees are not counted, and direct calls of malloc go
 * unnoticed.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// Being thread_local, these keep other threads' allocations out of the count without locks or
// atomics.
thread_local bool counting = false;
thread_local size_t allocations = 0;

void* allocate (std::size_t size)
{
    // Counted before the attempt, so a request that fails counts too.
    if (counting)
        ++allocations;

    // malloc (0) may return null, which would look like exhausted memory here, while new must give
    // a non-null pointer even for size zero.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (counting)
        ++allocations;

    const auto align = static_cast<std::size_t> (alignment);
    // Rounds up to a multiple of the alignment for aligned_alloc: 100 bytes at alignment 64 become
    // 128. Size 0 stays 0, so one whole alignment unit is requested instead.
    const std::size_t rounded = (size + align - 1) / align * align;

    if (void* p = std::aligned_alloc (align, rounded == 0 ? align : rounded))
        return p;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size)
{
    return allocate (size);
}
void* operator new[] (std::size_t size)
{
    return allocate (size);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept
{
    // Forwards to the single-object form, so the request is counted once and a failure already
    // arrives as null.
    return operator new (size, tag);
}
void* operator new (std::size_t size, std::align_val_t alignment)
{
    return allocateAligned (size, alignment);
}
void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    return allocateAligned (size, alignment);
}

// Every form of new is replaced, so that no allocation reaches a delete of
// another allocator (the plug-in function uses the aligned nothrow form).
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateAligned (size, alignment);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept
{
    return operator new (size, alignment, tag);
}
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free (p);
}
void operator delete (void* p, const std::nothrow_t&) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, const std::nothrow_t&) noexcept
{
    std::free (p);
}
void operator delete (void* p) noexcept
{
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}

namespace pendrel::test
{
AllocationCounter::AllocationCounter() noexcept
    : startCount (allocations)
    , wasCounting (counting)
{
    counting = true;
}

AllocationCounter::~AllocationCounter()
{
    // Restores rather than clears the flag, so an outer counter goes on counting after an inner
    // one ends. This relies on counters ending in reverse order, on the thread that made them.
    counting = wasCounting;
}

size_t AllocationCounter::count() const noexcept
{
    return allocations - startCount;
}
} // namespace pendrel::test
