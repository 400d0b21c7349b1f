#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <utility>

namespace tvn::face
{
/**
    The face's process-wide cache of baked images, shared by every echo stage of the process.
    Images are held through leases: an entry lives while a lease holds it, so two stages showing
    the same art share one image and it goes with the last of them. One instance lives while
    anyone holds it (getShared).

    The entry map is guarded by `lock`, held for lookups, insertions and releases only, never
    while an image is rendered. Owners declare their shared_ptr before their leases, so the
    leases are released while the instance still exists.
*/
class ProductImages
{
public:
    struct Entry
    {
        juce::Image image;
        juce::int64 bytes = 0;
        juce::int32 useCount = 0;
    };

    /** A hold on one entry; moving it moves the hold. */
    class Lease
    {
    public:
        Lease() = default;
        Lease (ProductImages* owner, juce::String key1, juce::String key2, juce::Image image);
        Lease (Lease&& other) noexcept;
        Lease& operator= (Lease&& other) noexcept;
        ~Lease();

        /** Gives the hold back: the entry goes once its last lease is released. */
        void release();

        ProductImages* owner = nullptr;
        juce::String key1, key2;
        juce::Image image;

        JUCE_DECLARE_NON_COPYABLE (Lease)
    };

    /** The live instance, or a fresh empty one when nobody holds one. Any thread. */
    static std::shared_ptr<ProductImages> getShared();

    /** The entry under the two keys, created empty when missing. The caller holds `lock`. */
    Entry& findOrInsert (const juce::String& key1, const juce::String& key2);

    juce::CriticalSection lock;
    std::map<std::pair<juce::String, juce::String>, Entry> entries;
    juce::int64 totalBytes = 0;
    juce::int32 misses = 0;
    juce::int32 hits = 0;
};
} // namespace tvn::face
