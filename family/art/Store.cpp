/*
 * Holds the registry of art sets, the lookup of their bytes and fonts, the image caches and the
 * lifetime of the process-wide Store. A set enters through registerSet or addResource, findSet has
 * its contract read on first use, and resourceData then answers from run-time additions before the
 * registered table. Rendered images pass through cached and storeAfterRender, which take the lock
 * separately, so the pixel work between them runs unlocked. Before a Store is deleted,
 * shutDownScheduling has to report that no job still uses it.
 */
#include "family/art/Store.h"

#include "family/art/FamilyResources.h"

#include <cstring>

namespace ostrel::family::art
{

namespace
{
// Published with release and read with acquire, so a thread that sees the pointer also sees the
// finished Store. It returns to null through forgetInstance.
std::atomic<Store*> instance{nullptr};

/** Deletes the process-wide Store at shutdown, in the framework's order of singletons, through
    the bounded `dispose`. */
struct InstanceKeeper : juce::DeletedAtShutdown
{
    // The pointer is still null if construction of the Store did not complete; dispose accepts
    // that.
    ~InstanceKeeper() override { Store::dispose (store, Store::shutdownWaitMs); }
    Store* store = nullptr;
};

// Incremented before use, so the first Store gets 1 and 0 never identifies one.
std::atomic<juce::uint64> storesMade{0};

/** Budget of the converted copies kept for a native graphics context. */
constexpr size_t copiesBudget = 0x6000000;
/** Most deck sizes of one set kept in the deck cache. */
constexpr size_t deckSizesPerSet = 3;
// The first four of the eight bytes that open a PNG file, enough to tell it from a JPEG.
constexpr uint8_t pngSignature[4] = {0x89, 'P', 'N', 'G'};
} // namespace

//==============================================================================
Store& Store::getInstance()
{
    // Fast path without the lock, taken by calls made once the Store exists.
    if (auto* existing = instance.load (std::memory_order_acquire))
        return *existing;

    static juce::CriticalSection creationLock;
    const juce::ScopedLock creating (creationLock);
    // Checked again because another thread may have created the Store while this one waited for
    // the lock.
    if (auto* existing = instance.load (std::memory_order_acquire))
        return *existing;

    // The keeper is registered first, so that what the Store's construction registers goes before it.
    auto* keeper = new InstanceKeeper();
    auto* created = new Store();
    keeper->store = created;
    // Comes last, so nobody can obtain a Store that is half built or that the keeper does not yet
    // own.
    instance.store (created, std::memory_order_release);
    return *created;
}

Store* Store::instanceIfExists() noexcept
{
    return instance.load (std::memory_order_acquire);
}

Store::Store()
    : serialNumber (++storesMade)
{
    registerFamily (familyResourceTable());
}

Store::Store (const ResourceTable& familyTable)
    : serialNumber (++storesMade)
{
    registerFamily (familyTable);
}

Store::~Store()
{
    // The members cannot outlive the destructor, so a Store deleted directly waits for its jobs
    // however long they take: freeing the members under a running job would be worse than a late
    // exit. The process-wide Store comes here through dispose, its pool already gone.
    while (!shutDownScheduling (shutdownWaitMs))
    {
    }
    forgetInstance (this);
}

// A failed exchange writes the current pointer into `store`, which is this function's own copy, so
// the caller's pointer is unaffected.
void Store::forgetInstance (Store* store) noexcept
{
    // Posted calls look the Store up through the pointer, so it goes before the members do. Only
    // the process-wide Store clears it; private stores leave it alone.
    instance.compare_exchange_strong (store, nullptr, std::memory_order_acq_rel);
}

bool Store::dispose (Store* store, int waitMs)
{
    if (store == nullptr)
        return true;

    if (!store->shutDownScheduling (waitMs))
    {
        // A job still runs on the pool and uses the Store: both stay alive, deliberately leaked at
        // exit. Only the pointer lets go, so that nothing posted or created later finds it.
        forgetInstance (store);
        return false;
    }

    // The destructor calls shutDownScheduling once more; with the pool gone, its loop ends at
    // once.
    delete store;
    return true;
}

void Store::registerFamily (const ResourceTable& table)
{
    registerSet ("family", table.resourceIds, table.fileNames, table.count, table.lookup);
}

//==============================================================================
void Store::registerSet (const juce::String& name, const char* const* resourceIds, const char* const* fileNames,
                         int count, ResourceLookup lookup)
{
    const juce::ScopedLock sl (lock);
    // Creates an empty entry for a new name, or finds the one addResource made earlier, whose
    // overrides are kept.
    auto& set = sets[name];
    // A non-null lookup is the mark of a registered set. Registering with a null lookup therefore
    // leaves the name open for a later table.
    if (set.lookup != nullptr)
        return;
    set.name = name;
    set.resourceIds = resourceIds;
    set.fileNames = fileNames;
    // A negative count becomes 0, so the search in resourceData finds an empty table.
    set.count = std::max (count, 0);
    set.lookup = lookup;
    // An entry made by addResource was marked as parsed because it had no table; clearing the mark
    // lets findSet read the contract now.
    set.parsed = false;
}

// Stores the pointer and not a copy of the bytes, so the caller must keep them alive as long as
// the Store may read them.
void Store::addResource (const juce::String& setName, const juce::String& baseName, const void* data, int size)
{
    if (size <= 0 || data == nullptr)
        return;

    const juce::ScopedLock sl (lock);
    auto found = sets.find (setName);
    if (found == sets.end())
    {
        found = sets.emplace (setName, ArtSet{}).first;
        found->second.name = setName;
        // Nothing to read until the set's table is registered.
        found->second.parsed = found->second.lookup == nullptr;
    }

    auto& overrides = found->second.overrides;
    // Both extensions count as one name, since masterFile tries .png before .jpg and a later PNG
    // would otherwise hide an earlier JPEG.
    if (overrides.count (baseName + ".png") != 0 || overrides.count (baseName + ".jpg") != 0)
        return;

    // The size test comes first so that memcmp cannot read past a shorter buffer. Data without the
    // signature is filed as .jpg without further checks.
    const bool isPng = size >= 4 && std::memcmp (data, pngSignature, sizeof (pngSignature)) == 0;
    overrides[baseName + (isPng ? ".png" : ".jpg")] = {data, size};
}

const Store::ArtSet* Store::findSet (const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    const auto found = sets.find (name);
    // A set that has only run-time additions counts as absent until its table is registered.
    if (found == sets.end() || found->second.lookup == nullptr)
        return nullptr;
    if (!found->second.parsed)
        parseContract (found->second);
    // The pointer outlives the lock because std::map entries keep their address when other sets
    // are added.
    return &found->second;
}

const Store::ArtSet* Store::knobSet (const juce::String& setName, int px)
{
    // The fallback happens per size: a set with knobs of 40 and 60 still gets "family" for 48.
    // There is no search for the nearest size.
    for (const auto& name : {setName, juce::String ("family")})
        if (const auto* set = findSet (name))
            if (set->knobs.count (px) != 0)
                return set;
    return nullptr;
}

const Store::ArtSet* Store::lampSet (const juce::String& setName)
{
    for (const auto& name : {setName, juce::String ("family")})
        if (const auto* set = findSet (name))
            if (set->hasLamp)
                return set;
    return nullptr;
}

const void* Store::resourceData (const ArtSet& set, const juce::String& fileName, int& size)
{
    {
        // addResource may insert an override at any time, so the map is searched under the lock.
        const juce::ScopedLock sl (lock);
        const auto found = set.overrides.find (fileName);
        if (found != set.overrides.end())
        {
            size = found->second.size;
            return found->second.data;
        }
    }

    // The table and its bytes never change after registration, so no lock is needed here.
    if (set.lookup != nullptr && set.fileNames != nullptr && set.resourceIds != nullptr)
    {
        const char* wanted = fileName.toRawUTF8();
        for (int i = 0; i < set.count; ++i)
        {
            // The comparison is exact and case-sensitive, and the first matching row wins.
            if (set.fileNames[i] != nullptr && std::strcmp (set.fileNames[i], wanted) == 0)
            {
                int found = 0;
                const char* data = set.lookup (set.resourceIds[i], found);
                // A failed lookup reports size 0 whatever it wrote to `found`, so null data never
                // comes with a positive size.
                size = data != nullptr ? found : 0;
                return data;
            }
        }
    }

    size = 0;
    return nullptr;
}

const void* Store::masterFile (const ArtSet& set, const juce::String& name, int density, int& size)
{
    // For "fader_cap" at density 0 the stem is "fader_cap_x2", so "fader_cap_x2.png" is tried
    // first and "fader_cap_x2.jpg" second.
    const juce::String stem = name + "_" + densityName (density);
    if (const void* png = resourceData (set, stem + ".png", size))
        return png;
    return resourceData (set, stem + ".jpg", size);
}

bool Store::hasMaster (const ArtSet& set, const juce::String& name, int density)
{
    // Only finds the bytes and drops their size; nothing is decoded, so any thread can ask.
    int size = 0;
    return masterFile (set, name, density, size) != nullptr;
}

int Store::useHighDensity (const ArtSet& set, const juce::String& name, double ratio)
{
    // The margin above 2.0 keeps rounding noise from selecting the larger master: a ratio of 2.0
    // gives 0, while 2.5 gives 1 if the "x36" file exists and 0 if not. The ratio is tested first,
    // which spares the file search at low densities.
    return ratio > highDensityRatio && hasMaster (set, name, 1) ? 1 : 0;
}

juce::Font Store::font (float height, int weight, float extraKerning)
{
    // Any value other than 1 means regular, so a CSS-style 600 also gives the regular face.
    weight = weight == 1 ? 1 : 0; // only regular and semibold exist
    juce::Typeface::Ptr face;
    {
        // findSet and resourceData take this lock again below, which works because it is
        // re-entrant.
        const juce::ScopedLock sl (lock);
        if (!facesLoaded)
        {
            // Set before loading, so a missing or unreadable font file is not tried again on every
            // call.
            facesLoaded = true;
            if (const auto* family = findSet ("family"))
            {
                auto load = [&] (const char* file) -> juce::Typeface::Ptr
                {
                    int size = 0;
                    if (const void* data = resourceData (*family, file, size))
                        return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
                    return {};
                };
                regularFace = load ("Archivo-400.ttf");
                semiboldFace = load ("Archivo-600.ttf");
            }
        }
        face = weight == 1 ? semiboldFace : regularFace;
    }

    // Without the embedded face the default font stands in, with bold taking the place of
    // semibold.
    juce::Font result = face != nullptr ? juce::Font (face).withHeight (height)
                                        : juce::Font (height, weight == 1 ? juce::Font::bold : juce::Font::plain);
    if (extraKerning != 0.0f)
        result = result.withExtraKerningFactor (extraKerning);
    return result;
}

juce::uint32 Store::meanColour (const ArtSet& set)
{
    const juce::ScopedLock sl (lock);
    return set.mean;
}

//==============================================================================
juce::String Store::glowText (const Glow& glow)
{
    // Rounding to thousandths lets nearly equal glows share one cached image: intensities 0.5001
    // and 0.5004 both become 500. Intensity 0.5, whiten 0.25 and keepHue 0 end the text with
    // ":500:250:0".
    return "|" + juce::String::toHexString (glow.colour) + ":" +
           juce::String (juce::roundToInt (glow.intensity * 1000.0f)) + ":" +
           juce::String (juce::roundToInt (glow.whiten * 1000.0f)) + ":" +
           juce::String (juce::roundToInt (glow.keepHue * 1000.0f));
}

juce::String Store::patchKey (const juce::String& set, const juce::String& part, const std::vector<Lit>& lits,
                              int deckWidth, int deckHeight, const std::vector<Lift>& lifts)
{
    // Set "family", part "deck" and a deck of 800 by 600 start the key as
    // "family|patch|deck|800x600". Lits and lifts follow in the order given, so the same layers in
    // another order make another key.
    juce::String key = set + "|patch|" + part + "|" + juce::String (deckWidth) + "x" + juce::String (deckHeight);
    for (const auto& lit : lits)
        key << "|" << lit.layer << glowText (lit.glow);
    for (const auto& lift : lifts)
    {
        key << "|lift" << juce::String (lift.area.getX()) << " " << juce::String (lift.area.getY()) << " "
            << juce::String (lift.area.getWidth()) << " " << juce::String (lift.area.getHeight()) << ":"
            << juce::String (lift.radius) << ":" << juce::String (juce::roundToInt (lift.gain * 1000.0f));
        // Left out when not positive, so all such lifts share the shorter key. Anything that
        // changes a patch's pixels has to appear in this key, or a wrong image is served from the
        // cache.
        if (lift.feather > 0.0f)
            key << ":" << juce::String (lift.feather);
    }
    return key;
}

juce::Image Store::imageForContext (juce::Graphics& g, const juce::Image& image)
{
    if (!image.isValid() || dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext()) != nullptr)
        return image;
    // This framework version cannot tell which image type a context prefers for temporary images,
    // so every context draws the software image as it is.
    return imageForType (image, nullptr);
}

juce::Image Store::imageForType (const juce::Image& image, const juce::ImageType* preferredType)
{
    if (!image.isValid() || preferredType == nullptr)
        return image;
    const int typeId = preferredType->getTypeID();
    if (typeId == juce::SoftwareImageType().getTypeID())
        return image;

    // Each cached copy holds this reference, so the address cannot be reused by another image
    // while the entry exists, and comparing pointers is enough. The match is by identity, so the
    // source's pixels must not change once a copy is kept.
    const juce::ImagePixelData::Ptr source (image.getPixelData());
    // Must be called with the lock held. A hit moves to the front of the list, which leaves the
    // least recently used copy at the back for eviction.
    auto lookUp = [&]() -> juce::Image
    {
        for (auto it = copies.begin(); it != copies.end(); ++it)
        {
            if (it->source == source && it->typeId == typeId)
            {
                copies.splice (copies.begin(), copies, it);
                return copies.front().image;
            }
        }
        return {};
    };

    {
        const juce::ScopedLock sl (lock);
        if (auto hit = lookUp(); hit.isValid())
            return hit;
    }

    // Converted without the lock, so other threads are not held up by pixel work.
    auto converted = preferredType->convert (image);

    const juce::ScopedLock sl (lock);
    // Another thread may have converted the same image meanwhile; its copy is used and this one
    // dropped, so no image is counted twice.
    if (auto hit = lookUp(); hit.isValid())
        return hit;
    // An estimate of four bytes per pixel, widened before multiplying so that large images do not
    // overflow int.
    const size_t bytes = (size_t) image.getWidth() * (size_t) image.getHeight() * 4;
    copies.push_front ({source, converted, typeId, bytes});
    copiesBytes += bytes;
    // Six copies of 2000 by 2000 take 96,000,000 bytes and fit the budget of 100,663,296; a
    // seventh makes 112,000,000, so the oldest goes. The newest copy stays even when it alone
    // exceeds the budget.
    while (copiesBytes > copiesBudget && copies.size() > 1)
    {
        copiesBytes -= copies.back().bytes;
        copies.pop_back();
    }
    return converted;
}

//==============================================================================
juce::Image Store::cached (ImageLru& cache, const juce::String& key)
{
    const juce::ScopedLock sl (lock);
    return cache.get (key);
}

juce::Image Store::storeAfterRender (ImageLru& cache, const juce::String& key, const juce::Image& image)
{
    const juce::ScopedLock sl (lock);
    // The first image kept under a key wins, so callers that rendered at the same time end up
    // sharing it. This comes before the validity test, so even a failed render can return another
    // caller's good image.
    if (auto earlier = cache.get (key); earlier.isValid())
        return earlier;
    if (!image.isValid())
        return image;
    cache.put (key, image);
    return image;
}

juce::Image Store::cachedPart (const juce::String& key, const std::function<juce::Image()>& build)
{
    if (auto hit = cached (parts, key); hit.isValid())
        return hit;
    // `build` runs while the argument is evaluated, before storeAfterRender takes the lock. Two
    // threads may therefore both build the same part, and an empty function counts as a null
    // image.
    return storeAfterRender (parts, key, build ? build() : juce::Image());
}

void Store::noteDeck (const juce::String& set, const juce::String& key)
{
    const juce::ScopedLock sl (lock);
    auto& list = deckKeys[set];
    // Removing the key before adding it keeps it in the list once, so a deck rendered again only
    // moves to the front.
    list.remove (key);
    list.push_front (key);
    // With C, B, A in the list, noting D gives D, C, B and drops A's picture from the deck cache.
    // Noting A instead would give A, C, B and drop nothing.
    while (list.size() > deckSizesPerSet)
    {
        // Erased from the cache first, because pop_back destroys the key that back() refers to.
        decks.erase (list.back());
        list.pop_back();
    }
}

Store::Snapshot Store::snapshot()
{
    // One lock for all the figures, so they describe the same moment and can be compared with each
    // other.
    const juce::ScopedLock sl (lock);
    Snapshot s;
    s.busy = busy;
    s.needs = needs.size();
    s.parked = parked.size();
    s.deferredJobs = deferredJobs.size();
    s.knownKeys = knownKeys.size();
    s.failedKeys = failedKeys.size();
    s.flights = flights.size();
    s.repaints = repaints.size();
    s.parts = parts.size();
    s.decks = decks.size();
    s.masters = masters.size();
    s.copies = copies.size();
    s.copiesBytes = copiesBytes;
    return s;
}

bool Store::isCached (const juce::String& key)
{
    const juce::ScopedLock sl (lock);
    return parts.contains (key) || decks.contains (key) || masters.contains (key);
}

std::vector<juce::String> Store::deckKeysOf (const juce::String& set)
{
    const juce::ScopedLock sl (lock);
    // Uses find and not operator[], so asking about an unknown set does not add an empty list for
    // it.
    const auto found = deckKeys.find (set);
    if (found == deckKeys.end())
        return {};
    // Copied under the lock, so the caller's list is unaffected by later renders.
    return {found->second.begin(), found->second.end()};
}

} // namespace ostrel::family::art
