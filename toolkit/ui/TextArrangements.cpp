/*
 * Draws text from a cache of finished glyph layouts. drawText builds a key from the context's font
 * and its own arguments, find() returns the stored arrangement or makes it, and the arrangement is
 * drawn at once in the context's current colour. The cache is a single object without a lock,
 * which is why calls off the message thread go around it.
 */
#include "toolkit/ui/TextArrangements.h"

#include <cstring>
#include <unordered_map>

namespace tovik2::ui
{
namespace
{
// Everything the layout depends on. The position counts too, since the stored glyphs are already
// placed: the same text drawn one pixel lower is a second entry. The colour is left out because it
// only matters when drawing.
struct Key
{
    juce::Font font;
    juce::String text;
    juce::Rectangle<float> area;
    int justification;
    bool ellipses;

    bool operator== (const Key& other) const
    {
        return justification == other.justification && ellipses == other.ellipses && area == other.area &&
               text == other.text && font == other.font;
    }
};

// Depends on the order of its inputs, so that an area at (4, 8) and one at (8, 4) normally hash
// apart.
size_t mix (size_t seed, size_t value) noexcept
{
    return seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}

size_t bitsOf (float f) noexcept
{
    juce::uint32 bits;
    std::memcpy (&bits, &f, sizeof (bits));
    return bits;
}

struct KeyHash
{
    size_t operator() (const Key& k) const noexcept
    {
        size_t h = (size_t) k.text.hash();
        h = mix (h, (size_t) k.font.getTypefaceName().hash());
        h = mix (h, bitsOf (k.font.getHeight()));
        h = mix (h, bitsOf (k.font.getExtraKerningFactor()));
        h = mix (h, (size_t) k.font.getStyleFlags());
        for (const float v : {k.area.getX(), k.area.getY(), k.area.getWidth(), k.area.getHeight()})
            h = mix (h, bitsOf (v));
        // Doubling leaves the lowest bit free for the ellipsis flag: flags of 36 add 72 without
        // ellipses and 73 with them.
        return mix (h, (size_t) k.justification * 2 + (k.ellipses ? 1 : 0));
    }
};

/** Emptied whole when it grows past its limit: a face that draws more texts than that is not
    one this cache is for, and a clear keeps it bounded without any bookkeeping per draw. */
class Arrangements : public juce::DeletedAtShutdown
{
public:
    ~Arrangements() override { clearSingletonInstance(); }

    // The reference lasts until a later call empties the cache, so use it before calling find()
    // again.
    const juce::GlyphArrangement& find (Key&& key)
    {
        if (const auto found = cache.find (key); found != cache.end())
            return found->second;
        // With 1024 entries stored, the next new text drops them all and is then kept alone.
        if (cache.size() >= limit)
            cache.clear();

        // The framework's own layout for drawText, step by step.
        juce::GlyphArrangement arrangement;
        // Laid out from the origin with only the width as a limit; justifyGlyphs then moves the
        // glyphs to their place in the area.
        arrangement.addCurtailedLineOfText (key.font, key.text, 0.0f, 0.0f, key.area.getWidth(), key.ellipses);
        arrangement.justifyGlyphs (0, arrangement.getNumGlyphs(), key.area.getX(), key.area.getY(), key.area.getWidth(),
                                   key.area.getHeight(), key.justification);
        return cache.emplace (std::move (key), std::move (arrangement)).first->second;
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (Arrangements)

private:
    static constexpr size_t limit = 1024;
    std::unordered_map<Key, juce::GlyphArrangement, KeyHash> cache;
};

JUCE_IMPLEMENT_SINGLETON (Arrangements)
} // namespace

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
               juce::Justification justification, bool useEllipses)
{
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        g.drawText (text, area, justification, useEllipses);
        return;
    }
    // Text outside the clip region is dropped before the lookup, so it costs no layout and takes
    // no place in the cache.
    if (text.isEmpty() || !g.getInternalContext().clipRegionIntersects (area.getSmallestIntegerContainer()))
        return;
    Arrangements::getInstance()
        ->find ({g.getCurrentFont(), text, area, justification.getFlags(), useEllipses})
        .draw (g);
}
} // namespace tovik2::ui
