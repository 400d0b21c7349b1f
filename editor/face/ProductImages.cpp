/*
 * Keeps one image cache for the whole process and counts the uses of its entries. getShared()
 * finds or makes the cache through a weak pointer, so it lives just as long as somebody holds the
 * returned pointer. A Lease stands for one use of an entry under two keys, and giving up the last
 * use removes the entry. Leases hold a plain pointer to the cache, so it must outlive them.
 */
#include "editor/face/ProductImages.h"

#include <atomic>
#include <thread>

namespace tvn::face
{
namespace
{
struct SharedRecord
{
    std::atomic<int> spin{0};
    std::weak_ptr<ProductImages> current;
};

SharedRecord& sharedRecord()
{
    static SharedRecord record;
    return record;
}

bool tryTake (std::atomic<int>& word)
{
    int expected = 0;
    return word.compare_exchange_strong (expected, 1, std::memory_order_acquire);
}
} // namespace

std::shared_ptr<ProductImages> ProductImages::getShared()
{
    auto& record = sharedRecord();
    // Tries 21 times at once, then yields between tries so that a waiting thread does not hold up
    // the one inside. The lock makes lookup and creation one step; otherwise two threads could
    // each make a cache.
    bool taken = tryTake (record.spin);
    for (int retry = 0; !taken && retry < 20; ++retry)
        taken = tryTake (record.spin);
    while (!taken)
    {
        std::this_thread::yield();
        taken = tryTake (record.spin);
    }

    auto instance = record.current.lock();
    if (instance == nullptr)
    {
        instance = std::make_shared<ProductImages>();
        record.current = instance;
    }
    record.spin.store (0, std::memory_order_release);
    return instance;
}

// A missing key gets a fresh entry. No lock is taken here, while release() edits the same map
// under the cache's lock, so the caller has to hold it.
ProductImages::Entry& ProductImages::findOrInsert (const juce::String& key1, const juce::String& key2)
{
    return entries[{key1, key2}];
}

//==============================================================================
ProductImages::Lease::Lease (ProductImages* o, juce::String k1, juce::String k2, juce::Image i)
    : owner (o)
    , key1 (std::move (k1))
    , key2 (std::move (k2))
    , image (std::move (i))
{
}

// Clearing the other owner moves the use without counting it; otherwise both destructors would
// give it up.
ProductImages::Lease::Lease (Lease&& other) noexcept
    : owner (std::exchange (other.owner, nullptr))
    , key1 (std::move (other.key1))
    , key2 (std::move (other.key2))
    , image (std::move (other.image))
{
    other.key1 = {};
    other.key2 = {};
    other.image = {};
}

ProductImages::Lease& ProductImages::Lease::operator= (Lease&& other) noexcept
{
    if (this != &other)
    {
        // The use held so far is given up first. Without the self test above, assigning a lease to
        // itself would drop its own use.
        release();
        owner = std::exchange (other.owner, nullptr);
        key1 = std::move (other.key1);
        key2 = std::move (other.key2);
        image = std::move (other.image);
        other.key1 = {};
        other.key2 = {};
        other.image = {};
    }
    return *this;
}

ProductImages::Lease::~Lease()
{
    release();
}

void ProductImages::Lease::release()
{
    if (owner != nullptr)
    {
        const juce::ScopedLock sl (owner->lock);
        const auto found = owner->entries.find ({key1, key2});
        // With two uses the first release leaves 1 and keeps the entry; the second reaches 0 and
        // erases it. The bytes are subtracted before erase, which invalidates the iterator.
        if (found != owner->entries.end() && --found->second.useCount <= 0)
        {
            owner->totalBytes -= found->second.bytes;
            owner->entries.erase (found);
        }
    }
    // A null owner makes a second release harmless.
    owner = nullptr;
    image = {};
    key1 = {};
    key2 = {};
}
} // namespace tvn::face
