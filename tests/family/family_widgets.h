#pragma once

// Shared ground of the family widget tests: the product art set, a small contract without any
// pictures (so captions can be measured on their own), a desktop window that takes synthetic mouse
// input, and helpers that wait for the art store to go quiet.

#include "family/art/Store.h"
#include "resources/ArtResources.h"
#include "tests/family/art_fixtures.h"
#include "tests/support/TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace pendrel::test::family
{
using ostrel::family::art::Store;

/** Registers the product's art set "pendeck" on the process-wide store, as the product face does. */
inline const Store::ArtSet& productSet()
{
    auto& store = Store::getInstance();
    store.registerSet ("pendeck", PendeckData::namedResourceList, PendeckData::originalFilenames,
                       PendeckData::namedResourceListSize, &PendeckData::getNamedResource);
    return *store.findSet ("pendeck");
}

/** A set "plain" with a contract and no pictures: a 200 x 100 frame, a key region "k" and a
    two-key row "row". Patches of it are empty, so only captions and focus rings are drawn. */
inline const Store::ArtSet& plainSet()
{
    static const Store::ArtSet* set = []
    {
        auto& fake = art::FakeSet::make ("plain");
        fake.add ("contract.json", std::string (R"({"frame":[200,100],"regions":{
            "k":{"type":"key","rect":[20,10,160,80],"states":["","k_down"],
                 "lights":[{"file":"k_l","rect":[90,70,20,10]}],"key":[30,20,140,60]},
            "row":{"type":"bay","rect":[10,10,181,40],"states":["","row_m1","row_m2"],
                   "keys":[[20,20,70,20],[101,20,80,20]]}}})"));
        auto& store = Store::getInstance();
        fake.registerWith (store, "plain");
        return store.findSet ("plain");
    }();
    return *set;
}

/** A region of a registered set (the test fails when it is missing). */
inline const Store::ArtSet::Region& regionOf (const Store::ArtSet& set, const juce::String& name)
{
    static const Store::ArtSet::Region none;
    const auto found = set.regions.find (name);
    return found != set.regions.end() ? found->second : none;
}

/** The colour of the most opaque pixel (unpremultiplied): a caption's own colour where a glyph
    covers whole pixels. */
inline juce::Colour inkColour (const juce::Image& image)
{
    juce::Colour best = juce::Colours::transparentBlack;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getAlpha() > best.getAlpha())
                best = c;
    return best;
}

/** Waits until the store has no work left and its repaints are delivered. */
inline void settleStore()
{
    auto& store = Store::getInstance();
    pumpUntil (
        [&store]
        {
            const auto s = store.snapshot();
            return s.busy == 0 && s.parked == 0 && s.needs == 0 && s.knownKeys == s.deferredJobs;
        },
        eventLimitMs);
    store.waitForPoolIdle (eventLimitMs);
    pumpPostedMessages();
}

/** Empties the store's caches, as closing the last editor with no processor left would. */
inline void forgetArtCaches()
{
    const int editors = Store::liveEditors(), instances = Store::liveInstances();
    Store::holdersChanged (0, +1);
    Store::holdersChanged (-editors, -(instances + 1)); // both counts zero, one lowered: trimmed
    Store::holdersChanged (editors, instances);
}

/** A borderless window on the (virtual) desktop, driven by synthetic mouse events through its
    peer, as the windowing system would drive it. */
class TestWindow
{
public:
    explicit TestWindow (juce::Rectangle<int> bounds = {40, 40, 400, 300})
    {
        window.setBounds (bounds);
        window.addToDesktop (0);
        window.setVisible (true);
        pumpUntil ([this] { return window.getPeer() != nullptr && window.isShowing(); });
        pumpMessages (50);
    }

    /** Puts a component into the window at its own position. */
    void add (juce::Component& content)
    {
        window.addAndMakeVisible (content);
        pumpMessages (20);
    }

    ~TestWindow()
    {
        // Nothing may keep asking for art for a window that is gone.
        window.removeFromDesktop();
        settleStore();
    }

    /** One mouse event at a point of the window. */
    void mouse (juce::Point<float> position, juce::ModifierKeys buttons)
    {
        if (auto* peer = window.getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
    }

    /** Moves there, presses the button and lets it go. */
    void click (juce::Point<float> position, juce::ModifierKeys::Flags button = juce::ModifierKeys::leftButtonModifier)
    {
        mouse (position, {});
        mouse (position, juce::ModifierKeys (button));
        mouse (position, {});
    }

    juce::Component window;
};

} // namespace pendrel::test::family
