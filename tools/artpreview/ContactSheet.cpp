// The contact sheet of what the art store renders: the deck at 2x on top; below
// it the deck at 1x with every key's pressed state and light laid over it as
// the store cuts them, then knob frames at several values and colours, and
// lamps. Unlike the previews, which compose the masters by their contracts
// alone, this picture shows the store's own output.

#include "ContactSheet.h"

#include "family/art/Store.h"
#include "resources/ArtResources.h"

#include <iostream>
#include <utility>
#include <vector>

namespace
{
using ostrel::family::art::Glow;
using ostrel::family::art::Store;

const Glow accent{0xff6fd8ff, 0.92f, 0.0f, 1.0f};

/** Every key region of the product set has its states (and lights) cut; fewer means a broken contract. */
constexpr int leastPatches = 14;

bool fail (const juce::String& what)
{
    std::cerr << "artpreview: " << what << "\n";
    return false;
}
} // namespace

bool writeContactSheet (const juce::File& file)
{
    auto& store = Store::getInstance();
    store.registerSet ("pendeck", PendeckData::namedResourceList, PendeckData::originalFilenames,
                       PendeckData::namedResourceListSize, &PendeckData::getNamedResource);
    const auto* set = store.findSet ("pendeck");
    if (set == nullptr)
        return fail ("the product art set is not registered");

    constexpr int gap = 20;
    constexpr int largeWidth = 2480, largeHeight = 1680, smallWidth = 1240, smallHeight = 840;
    constexpr int lowerTop = largeHeight + gap;
    juce::Image sheet (juce::Image::ARGB, largeWidth, lowerTop + smallHeight, true, juce::SoftwareImageType());
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff303236));

    const auto large = store.renderDeck ("pendeck", largeWidth, largeHeight);
    const auto small = store.renderDeck ("pendeck", smallWidth, smallHeight);
    if (!large.isValid() || !small.isValid())
        return fail ("the deck did not render");
    g.drawImageAt (large, 0, 0);
    g.drawImageAt (small, 0, lowerTop);

    int patches = 0;
    for (const auto& [name, region] : set->regions)
    {
        if (region.type != "bay" && region.type != "key")
            continue;
        for (int i = 0; i < region.states.size(); ++i)
        {
            std::vector<Store::Lit> lits;
            if (i < (int) region.lights.size())
                lits.push_back ({region.lights[(size_t) i].file, accent});
            const auto patch = store.renderPatch ("pendeck", region.states[i], lits, smallWidth, smallHeight, {});
            if (patch.image.isValid())
            {
                g.drawImageAt (patch.image, patch.x, lowerTop + patch.y);
                ++patches;
            }
        }
    }
    if (patches < leastPatches)
        return fail ("only " + juce::String (patches) + " key states rendered");

    // Knobs and lamps fill the right half of the lower row.
    constexpr int knobsLeft = smallWidth + gap;
    const Glow colours[] = {accent, {0xffff5a36, 1.0f, 0.1f, 0.6f}, {0xff7cff6a, 0.7f, 0.0f, 1.0f}};
    int x = knobsLeft, y = lowerTop;
    for (const auto& [setName, px] : std::vector<std::pair<juce::String, int>>{
             {"family", 48}, {"family", 60}, {"family", 72}, {"family", 84}, {"pendeck", 40}, {"pendeck", 56}})
    {
        const auto* knobs = store.knobSet (setName, px);
        if (knobs == nullptr || knobs->knobs.count (px) == 0)
            return fail ("no " + juce::String (px) + " px knob in " + setName);
        const auto& knob = knobs->knobs.at (px);
        const int size = juce::roundToInt (knob.frame);
        for (const auto& glow : colours)
            for (int frame : {0, knob.frames / 2, knob.frames - 1})
            {
                const auto image = store.renderKnob (setName, px, frame, glow, size, false);
                if (!image.isValid())
                    return fail ("the " + juce::String (px) + " px knob of " + setName + " did not render");
                if (x + size > sheet.getWidth())
                {
                    x = knobsLeft;
                    y += size + 4;
                }
                g.drawImageAt (image, x, y);
                x += size + 4;
            }
        x = knobsLeft;
        y += size + 8;
    }
    for (const auto& glow : colours)
        for (int size : {20, 40, 72})
        {
            const auto lamp = store.renderLamp ("pendeck", glow, size);
            if (!lamp.isValid())
                return fail ("the lamp did not render");
            g.drawImageAt (lamp, x, y);
            x += size + 8;
        }

    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (sheet, out);
}
