#include "toolkit/ui/GlyphCacheSlots.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace tovik2::ui
{
namespace
{
/** How far the renderer's glyph cache has been grown. The cache goes when the framework's GUI
    side shuts down (a host that keeps the module loaded does so when its last instance goes)
    and comes back with its default size; this record goes with it, so the next cache is grown
    again. */
struct Reservation : juce::DeletedAtShutdown
{
    ~Reservation() override { current = nullptr; }

    int slots = 0;
    static inline Reservation* current = nullptr;
};
} // namespace

void reserveGlyphCacheSlots (int slots)
{
    if (Reservation::current == nullptr)
        Reservation::current = new Reservation();
    // Asking again would push real glyphs out for the place holders.
    auto& reserved = Reservation::current->slots;
    if (slots <= reserved)
        return;
    reserved = slots;

    using State = juce::RenderingHelpers::SoftwareRendererSavedState;
    using Cache = juce::RenderingHelpers::GlyphCache<juce::RenderingHelpers::CachedGlyphEdgeTable<State>, State>;

    // The cache adds slots whenever every slot is in use; holding on to one entry per slot
    // while asking for more makes it grow to the count. Negative glyph numbers name no glyph,
    // so the entries have no outline, match nothing drawn and are the first to be reused.
    auto& cache = Cache::getInstance();
    const juce::Font font;
    std::vector<juce::ReferenceCountedObjectPtr<juce::RenderingHelpers::CachedGlyphEdgeTable<State>>> held;
    held.reserve ((size_t) std::max (slots, 0));
    for (int i = 0; i < slots; ++i)
        held.push_back (cache.findOrCreateGlyph (font, -1 - i));
}
} // namespace tovik2::ui
