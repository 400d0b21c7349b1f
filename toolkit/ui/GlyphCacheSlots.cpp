#include "toolkit/ui/GlyphCacheSlots.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace tovik2::ui
{
void reserveGlyphCacheSlots (int slots)
{
    // Asking again would push real glyphs out for the place holders.
    static int reserved = 0;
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
