#pragma once

#include "family/art/ArtRecords.h"
#include "family/art/ImageKernels.h"
#include "family/art/ImageLru.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace ostrel::family::art
{

/** Returns the bytes and byte count of an embedded resource by its identifier, or null. */
using ResourceLookup = const char* (*) (const char* identifier, int& size);

/** One art set's table of embedded resources: identifiers and file names in the same order. */
struct ResourceTable
{
    const char* const* resourceIds = nullptr;
    const char* const* fileNames = nullptr;
    int count = 0;
    ResourceLookup lookup = nullptr;
};

/** Installed by `Store::ask` around a render: collects the first master (or deck) the render
    found missing, so the render can be sent to the background instead. */
struct ArtRenderScope
{
    juce::String needed;
    ArtRenderScope* previous = nullptr;
};

/** Installed around a background job: the masters it asked for that were not decoded yet. */
struct ArtJobScope
{
    bool deferred = false;
    std::vector<juce::String> needed;
};

/** The process-wide art service: it knows the embedded art sets, renders knob images, deck
    pictures, patches and lamps from their masters, and caches everything it renders.

    One re-entrant lock guards the registry, caches, queues and flags; it is never held while
    pixels are worked on, images decoded, work functions run or a shared render is waited for.
    Master images are decoded only on the message thread; renders that miss one run again on a
    small pool of worker threads once the message thread has decoded it.

    The process-wide Store goes at shutdown with the framework's other singletons, through
    `dispose`, so that a stuck background job bounds the host's exit instead of hanging it. */
class Store
{
public:
    //==============================================================================
    /** Number of master densities: index 0 is "x2" (2.0 master pixels per design pixel), 1 "x36" (3.6). */
    static constexpr int densityCount = 2;
    static const char* densityName (int density) noexcept { return density == 1 ? "x36" : "x2"; }
    static double densityFactor (int density) noexcept { return density == 1 ? 3.6 : 2.0; }
    /** The ratio of target to design pixels above which the "x36" masters serve. */
    static constexpr double highDensityRatio = 2.001;

    /** One registered art set and what its contract says. Fields do not change after the contract
        is read, except `mean`, which is read through `meanColour` under the lock. */
    struct ArtSet
    {
        struct KnobSheet
        {
            int size = 0;
            int cellWidth = 0, cellHeight = 0;
            int cols = 1;
            std::vector<juce::Point<int>> at;
        };

        struct Knob
        {
            int px = 0;
            int frames = 0;
            float frame = 0.0f;
            juce::String body, cap, light;
            KnobSheet sheets[densityCount];
            juce::Point<float> centre{0.5f, 0.5f};
            float radius = 0.33333334f;
            juce::uint32 mean = 0xff181a1e;
            juce::String dimBody, dimCap;
        };

        struct Light
        {
            juce::String file;
            juce::Rectangle<int> rect;
        };

        struct Region
        {
            juce::String type;
            juce::Rectangle<int> rect;
            juce::StringArray states;
            std::vector<Light> lights;
            std::vector<juce::Rectangle<float>> keys;
            std::vector<float> seats;
            float seatY = 0.0f;
            float cap[2] = {0.0f, 0.0f};
            juce::Point<float> centre;
            float r = 0.0f;
        };

        struct Crop
        {
            juce::Rectangle<int> x2, x36;
            juce::Rectangle<int> at (int density) const noexcept { return density == 1 ? x36 : x2; }
        };

        struct Lamp
        {
            int size[2] = {0, 0};
            juce::Point<float> centre;
            float r = 3.6f;
            juce::String body, light;
        };

        struct Bytes
        {
            const void* data = nullptr;
            int size = 0;
        };

        juce::String name;
        const char* const* resourceIds = nullptr;
        const char* const* fileNames = nullptr;
        int count = 0;
        ResourceLookup lookup = nullptr;
        bool parsed = false;
        bool hasLamp = false;
        bool hasHeader = false;
        float headerHeight = 48.0f;
        std::vector<juce::Point<float>> headerPits;
        std::map<int, Knob> knobs;
        std::map<juce::String, Region> regions;
        std::map<juce::String, Crop> crops;
        Lamp lamp;
        int frame[2] = {0, 0};
        juce::String deck;
        /** ARGB placeholder colour of the deck; 0 until known. Guarded by the Store lock. */
        mutable juce::uint32 mean = 0;
        std::map<juce::String, Bytes> overrides;
    };

    /** One lit layer of a patch. */
    struct Lit
    {
        juce::String layer;
        Glow glow;
    };

    /** A rendered patch and where it sits inside the deck drawn at the requested size. */
    struct Patch
    {
        juce::Image image;
        int x = 0, y = 0, w = 0, h = 0;
    };

    using Work = std::function<void (Store&)>;

    /** Seams that let tests drive scheduling without a display or a real clock. */
    struct Seams
    {
        /** Replaces "the component has a peer". */
        std::function<bool (const juce::Component&)> onScreen;
        /** Replaces the high-resolution millisecond counter. */
        std::function<double()> clock;
        /** Replaces Component::repaint when repaints are delivered. */
        std::function<void (juce::Component&, juce::Rectangle<int>)> repaint;
    };

    //==============================================================================
    /** The Store, created on first use from any thread. */
    static Store& getInstance();

    /** The Store when it exists (and is not being destroyed), else null. Never creates it. */
    static Store* instanceIfExists() noexcept;

    /** A number that no other Store of this process had. The process-wide Store goes when the
        framework's GUI side shuts down (a host that keeps the module loaded does so when the
        last instance goes), and the next one may well sit at the same address; what was
        registered in an earlier one is known by this number, never by the address. */
    juce::uint64 serial() const noexcept { return serialNumber; }

    /** A private Store with the given family table, for tests of the registry and renders.
        It is not the process-wide instance. */
    explicit Store (const ResourceTable& familyTable);

    /** A Store deleted directly waits for its running background jobs however long they take
        (see `dispose` for the bounded way). */
    ~Store();

    /** How long shutting the process-wide Store down waits for running background jobs. */
    static constexpr int shutdownWaitMs = 30000;

    /** Shuts a Store down and deletes it, waiting at most `waitMs` for its running background
        jobs. When one is still running after that, the Store, its pool and everything they hold
        are left alive on purpose (a leak at exit: freeing them under the job would be worse), the
        process-wide pointer lets go of it, and false is returned. */
    static bool dispose (Store* store, int waitMs);

    //==============================================================================
    // Art sets and resources

    /** Registers a set's resource table; a set that is already registered keeps its first table. */
    void registerSet (const juce::String& name, const char* const* resourceIds, const char* const* fileNames, int count,
                      ResourceLookup lookup);

    /** Adds a master at run time ("fader_cap_x2" and its bytes); it is found before the set's table.
        A name already present (as .png or .jpg) keeps its first bytes. */
    void addResource (const juce::String& set, const juce::String& baseName, const void* data, int size);

    /** The registered set of that name with its contract read, or null. */
    const ArtSet* findSet (const juce::String& name);

    /** The named set when its contract describes a knob of exactly `px`, else "family" when it does. */
    const ArtSet* knobSet (const juce::String& set, int px);

    /** The named set when it has a lamp, else "family" when it does. */
    const ArtSet* lampSet (const juce::String& set);

    /** The bytes of a file of the set; null with size 0 when there is none. */
    const void* resourceData (const ArtSet& set, const juce::String& fileName, int& size);

    /** Whether the master exists at that density (as .png, else .jpg). */
    bool hasMaster (const ArtSet& set, const juce::String& name, int density);

    /** 1 when the ratio of target to design pixels exceeds 2.001 and an "x36" master exists, else 0. */
    int useHighDensity (const ArtSet& set, const juce::String& name, double ratio);

    /** The family typeface: weight 0 is regular, 1 semibold. */
    juce::Font font (float height, int weight, float extraKerning);

    /** The set's deck placeholder colour (ARGB, 0 while unknown), read under the lock. */
    juce::uint32 meanColour (const ArtSet& set);

    const GammaTables& gammaTables() const noexcept { return gamma; }

    //==============================================================================
    // Keys and native copies

    /** "|colour:intensity:whiten:keepHue", the last three in thousandths. */
    static juce::String glowText (const Glow& glow);

    /** The cache key of a patch render. */
    static juce::String patchKey (const juce::String& set, const juce::String& part, const std::vector<Lit>& lits,
                                  int deckWidth, int deckHeight, const std::vector<Lift>& lifts);

    /** The image in the form the context draws fastest; on the software renderer the image itself. */
    juce::Image imageForContext (juce::Graphics& g, const juce::Image& image);

    /** The image converted to `preferredType`, kept among the native copies; the image itself when
        the type is absent or the software type. */
    juce::Image imageForType (const juce::Image& image, const juce::ImageType* preferredType);

    //==============================================================================
    // Scheduling

    /** Runs a render for painting. When a master it needs is not decoded and the component is on
        screen, the render is dropped, the component remembered for a repaint, the render sent to
        the background, `*pending` set and an empty result returned. An empty area means the whole
        component. */
    template <typename Render>
    auto ask (const juce::Component& component, juce::Rectangle<int> area, Render render, bool* pending)
        -> decltype (render (std::declval<Store&>()))
    {
        using Result = decltype (render (*this));
        if (!isOnScreen (component))
            return render (*this);

        ArtRenderScope scope;
        installRenderScope (scope);
        Result result = render (*this);
        removeRenderScope (scope);

        if (scope.needed.isEmpty())
            return result;

        if (pending != nullptr)
            *pending = true;
        requestRepaint (const_cast<juce::Component&> (component), area);
        submit (
            scope.needed, [render] (Store& store) { (void) render (store); }, false);
        return Result{};
    }

    /** Queues background work under a key; work under a key that is already known is dropped. */
    void submit (const juce::String& key, Work work, bool deferred);

    /** Makes sure the master is decoded at the density the scale calls for. */
    void prepareMaster (const juce::String& set, const juce::String& name, double scale);

    /** The decoded master, or null (raising "missing" when it still has to be decoded). */
    juce::Image master (const ArtSet& set, const juce::String& name, int density);

    /** Whether the current render or job has found a master missing. */
    static bool masterMissing() noexcept;

    /** Whether this thread may decode a master right now. */
    static bool canDecodeHere() noexcept;

    /** Remembers a component to repaint when the next background job ends. Message thread only. */
    void requestRepaint (juce::Component& component, juce::Rectangle<int> area);

    /** Processors report themselves with (0, +1) and (0, -1), editors with (+1, 0) and (-1, 0);
        the caches are emptied when both counts reach zero. Never creates the Store. */
    static void holdersChanged (int editorsDelta, int instancesDelta);

    static int liveEditors() noexcept;
    static int liveInstances() noexcept;

    /** Runs one drain pass now (message thread). Returns whether a master need was taken. */
    bool drain();

    //==============================================================================
    // Renders

    /** The knob image of `size` x `size` device pixels, or null. */
    juce::Image renderKnob (const juce::String& set, int px, int frame, Glow glow, int size, bool dim);

    /** Bakes the same knob image in the background. */
    void prepareKnob (const juce::String& set, int px, int frame, Glow glow, int size, bool dim);

    /** The deck picture at width x height, or null. */
    juce::Image renderDeck (const juce::String& set, int width, int height);

    /** Bakes the deck picture and, when the interface is idle, preloads the masters of all crops. */
    void prepareDeck (const juce::String& set, int width, int height);

    /** A part of the deck (a crop's own master, or the deck around the lits and lifts) with light
        layers added and areas lifted, placed inside the deck drawn at deckWidth x deckHeight. */
    Patch renderPatch (const juce::String& set, const juce::String& part, const std::vector<Lit>& lits, int deckWidth,
                       int deckHeight, const std::vector<Lift>& lifts);

    /** The set's lamp (else the family's) `size` pixels wide, lit by the glow. */
    juce::Image renderLamp (const juce::String& set, Glow glow, int size);

    /** The image kept in the parts cache under `key`; when there is none, `build` makes it (outside
        the lock) and it is kept, unless another caller kept one under the key meanwhile, which
        is returned instead. A null image from `build` is returned and not kept. */
    juce::Image cachedPart (const juce::String& key, const std::function<juce::Image()>& build);

    //==============================================================================
    // Diagnostics for tests

    Seams seams;

    /** What the scheduler holds right now. */
    struct Snapshot
    {
        int busy = 0;
        size_t needs = 0, parked = 0, deferredJobs = 0, knownKeys = 0, failedKeys = 0, flights = 0;
        size_t repaints = 0, parts = 0, decks = 0, masters = 0, copies = 0, copiesBytes = 0;
    };
    Snapshot snapshot();

    /** Whether an image is cached under the key in parts, decks or masters (recency untouched). */
    bool isCached (const juce::String& key);

    /** The deck keys of a set, most recently rendered first. */
    std::vector<juce::String> deckKeysOf (const juce::String& set);

    /** The number of master decodes so far. */
    int decodeCount() const noexcept { return decodes.load(); }

    /** Waits for the pool to run dry, pumping nothing. For tests only. */
    bool waitForPoolIdle (int timeoutMs);

private:
    struct Need
    {
        juce::String key;
        const void* data = nullptr;
        int size = 0;
        bool deferred = false;
    };

    struct ParkedJob
    {
        juce::String key;
        Work work;
        int attempt = 0;
        bool deferred = false;
        std::vector<juce::String> needed;
    };

    struct DeferredJob
    {
        juce::String key;
        Work work;
    };

    struct Flight
    {
        juce::WaitableEvent done{true};
        juce::Image image;
        bool missing = false;
    };

    struct Repaint
    {
        juce::Component::SafePointer<juce::Component> component;
        juce::Rectangle<int> area;
    };

    struct Copy
    {
        juce::ImagePixelData::Ptr source;
        juce::Image image;
        int typeId = 0;
        size_t bytes = 0;
    };

    struct DrainTimer : juce::Timer
    {
        explicit DrainTimer (Store& s)
            : store (s)
        {
        }
        void timerCallback() override { store.drain(); }
        Store& store;
    };

    Store();
    void registerFamily (const ResourceTable& table);
    /** Stops taking work and waits at most `waitMs` for running jobs; true once the pool is gone,
        false (the pool still running) after the wait. */
    bool shutDownScheduling (int waitMs);
    static void forgetInstance (Store* store) noexcept;

    // Contract
    void parseContract (ArtSet& set);

    // Scheduling internals
    bool isOnScreen (const juce::Component& component) const;
    double now() const;
    static void installRenderScope (ArtRenderScope& scope) noexcept;
    static void removeRenderScope (ArtRenderScope& scope) noexcept;
    void run (const juce::String& key, Work work, int attempt, bool deferred);
    void runJob (const juce::String& key, const Work& work, int attempt, bool deferred);
    void jobFinished (const juce::String& key, bool deferred);
    void postDrain();
    /** The flight of work on the key, created (with `creator` set) when none is under way. */
    std::shared_ptr<Flight> joinFlight (const juce::String& key, bool& creator);
    juce::Image decodeNeed (const Need& need);
    juce::Image decodeImage (const void* data, int size);
    void deliverRepaints();
    void trim();
    static void trimIfUnheld();
    const void* masterFile (const ArtSet& set, const juce::String& name, int density, int& size);
    bool isIdle() const;

    // Caches
    juce::Image storeAfterRender (ImageLru& cache, const juce::String& key, const juce::Image& image);
    juce::Image cached (ImageLru& cache, const juce::String& key);
    void noteDeck (const juce::String& set, const juce::String& key);
    int knobDensity (const ArtSet& set, const ArtSet::Knob& knob, int size);
    juce::Image knobBase (const ArtSet& set, const ArtSet::Knob& knob, const juce::Image& body, bool dim, int size,
                          double u);

    const juce::uint64 serialNumber;
    juce::CriticalSection lock;
    GammaTables gamma;
    std::map<juce::String, ArtSet> sets;
    juce::Typeface::Ptr regularFace, semiboldFace;
    bool facesLoaded = false;

    ImageLru parts{0x3000000};
    ImageLru decks{0x4000000};
    ImageLru masters{0x8000000};
    std::map<juce::String, std::list<juce::String>> deckKeys;
    std::list<Copy> copies;
    size_t copiesBytes = 0;

    std::vector<Need> needs;
    std::vector<ParkedJob> parked;
    std::vector<DeferredJob> deferredJobs;
    int busy = 0;
    double lastActivity = 0.0;
    std::set<juce::String> failedKeys;
    std::map<juce::String, std::shared_ptr<Flight>> flights;
    std::set<juce::String> knownKeys;
    bool shuttingDown = false;
    std::vector<Repaint> repaints; // message thread only
    DrainTimer drainTimer{*this};
    std::atomic<bool> drainPosted{false};
    std::unique_ptr<juce::ThreadPool> pool;
    std::atomic<int> decodes{0};

    JUCE_DECLARE_NON_COPYABLE (Store)
};

} // namespace ostrel::family::art
