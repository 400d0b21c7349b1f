// The art store's size class in this program's allocator: a freed block of exactly that size is
// handed straight back to the next request of the size, as glibc's allocator often does (and did,
// five times in sixteen, inside a real host). The store that the framework's next start makes
// then sits where the one its shutdown deleted did, so whatever knows a store by its address
// alone mistakes the new one for the old.

#include "family/art/Store.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
constexpr std::size_t recycledSize = sizeof (ostrel::family::art::Store);
std::atomic<void*> recycled{nullptr};

void* allocate (std::size_t size)
{
    if (size == recycledSize)
        if (void* block = recycled.exchange (nullptr))
            return block;
    if (void* block = std::malloc (size == 0 ? 1 : size))
        return block;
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

void operator delete (void* block) noexcept
{
    std::free (block);
}

void operator delete[] (void* block) noexcept
{
    std::free (block);
}

void operator delete (void* block, std::size_t size) noexcept
{
    if (block != nullptr && size == recycledSize)
    {
        void* expected = nullptr;
        if (recycled.compare_exchange_strong (expected, block))
            return;
    }
    std::free (block);
}

void operator delete[] (void* block, std::size_t) noexcept
{
    std::free (block);
}
