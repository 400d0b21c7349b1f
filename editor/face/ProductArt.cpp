#include "editor/face/ProductArt.h"

#include "family/art/ArtDrawing.h"
#include "resources/ArtResources.h"
#include "toolkit/ui/TextArrangements.h"

#include <atomic>
#include <cstring>

namespace tvn::face
{
namespace
{
using ostrel::family::art::Store;

/** The bytes of a file of the product table by its file name; null with size 0 when absent. */
const char* productFile (const char* fileName, int& size)
{
    size = 0;
    for (int i = 0; i < PendeckData::namedResourceListSize; ++i)
        if (std::strcmp (PendeckData::originalFilenames[i], fileName) == 0)
            return PendeckData::getNamedResource (PendeckData::namedResourceList[i], size);
    return nullptr;
}

/** The serial of the store the product set went into last (0: none); the fast path of
    deckStore. Not its address: a store made after the framework's GUI side shut down and
    started again can sit where the old one did, without the product set. */
std::atomic<juce::uint64> registeredIn{0};
} // namespace

void registerProductSet (Store& store)
{
    // The store's registration calls each take its lock; this one keeps two threads from
    // interleaving the overrides with the table.
    static juce::CriticalSection registration;
    const juce::ScopedLock sl (registration);

    if (store.findSet (productSet) != nullptr)
        return;

    // The fader masters are found through the override table first, so the depth rail's
    // sprites resolve even where the contract names them differently.
    for (const char* sprite : {"fader_cap", "fader_light"})
        for (const char* density : {"x2", "x36"})
        {
            const juce::String baseName = juce::String (sprite) + "_" + density;
            int size = 0;
            const char* data = productFile ((baseName + ".png").toRawUTF8(), size);
            if (data != nullptr && size > 0)
                store.addResource (productSet, baseName, data, size);
        }

    store.registerSet (productSet, PendeckData::namedResourceList, PendeckData::originalFilenames,
                       PendeckData::namedResourceListSize, &PendeckData::getNamedResource);
}

Store& deckStore()
{
    auto& store = Store::getInstance();
    if (registeredIn.load (std::memory_order_acquire) != store.serial())
    {
        registerProductSet (store);
        registeredIn.store (store.serial(), std::memory_order_release);
    }
    return store;
}

void prepareArt (const char* name, double scale)
{
    deckStore().prepareMaster (productSet, name, scale);
}

//==============================================================================
juce::Font storeFont (double height, int weight, float extraKerning)
{
    return deckStore().font ((float) height, weight, extraKerning);
}

float storeTextWidth (const juce::Font& font, const juce::String& text)
{
    return ostrel::family::art::textWidth (font, text);
}

void drawTextCentred (juce::Graphics& g, const juce::Font& font, juce::Colour colour, const juce::String& text,
                      float cx, float cy)
{
    g.setFont (font);
    g.setColour (colour);
    const float w = storeTextWidth (font, text);
    const float h = font.getHeight();
    tovik2::ui::drawText (g, text,
                          juce::Rectangle<float> (
                              (float) juce::roundToInt (cx - (4.0f * h + w) / 2.0f), (float) juce::roundToInt (cy - h),
                              (float) juce::roundToInt (4.0f * h + w), (float) juce::roundToInt (2.0f * h)),
                          juce::Justification::centred, false);
}

void drawTextLeft (juce::Graphics& g, const juce::Font& font, juce::Colour colour, const juce::String& text, float x,
                   float cy)
{
    g.setFont (font);
    g.setColour (colour);
    const float w = storeTextWidth (font, text);
    const float h = font.getHeight();
    tovik2::ui::drawText (g, text,
                          juce::Rectangle<float> ((float) juce::roundToInt (x), (float) juce::roundToInt (cy - h),
                                                  (float) juce::roundToInt (2.0f * h + w),
                                                  (float) juce::roundToInt (2.0f * h)),
                          juce::Justification::centredLeft, false);
}

juce::String withMinusSign (const juce::String& text)
{
    if (!text.startsWithChar ('-'))
        return text;
    return juce::String::charToString ((juce::juce_wchar) 0x2212) + text.substring (1);
}

//==============================================================================
Store::Patch ringPatch (const Store::Lit& lit, int width, int height)
{
    return deckStore().renderPatch (productSet, {}, {lit}, width, height, {});
}

juce::Path ringSegment (juce::Point<float> centre, float radius, float halfWidth, float angleA, float angleB)
{
    const float outer = radius + halfWidth;
    juce::Path path;
    path.setUsingNonZeroWinding (true);
    path.addPieSegment (centre.x - outer, centre.y - outer, 2.0f * outer, 2.0f * outer, std::min (angleA, angleB),
                        std::max (angleA, angleB), outer > 0.0f ? (radius - halfWidth) / outer : 0.0f);
    return path;
}

void drawPatchClipped (juce::Graphics& g, const Store::Patch& patch, float artScale, juce::Point<float> origin,
                       const juce::Path& clip, float opacity)
{
    const juce::Graphics::ScopedSaveState state (g);
    // The path's box first, a pixel wider than it: the path then makes its edges only over the
    // rows and columns it can cover instead of over the whole component, and the box (whole
    // pixels, fully covered wherever the path is) leaves every pixel as the path alone makes it.
    g.reduceClipRegion (clip.getBounds().getSmallestIntegerContainer().expanded (1));
    g.reduceClipRegion (clip);
    g.setOpacity (opacity);
    ostrel::family::art::drawArtImage (g, patch.image, artScale, (float) (patch.x - juce::roundToInt (origin.x)),
                                       (float) (patch.y - juce::roundToInt (origin.y)));
}
} // namespace tvn::face
