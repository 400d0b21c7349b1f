// The deck's keys and key bays cut out of the product's deck picture, in every state, at
// display scales 1 and 2: captions must sit centred on their keys and lit patches must meet the
// deck without seams.

#include "tools/gallery/Gallery.h"

#include "family/Key.h"
#include "family/KeyBay.h"
#include "family/art/Rebake.h"
#include "family/art/Store.h"
#include "resources/ArtResources.h"
#include "toolkit/ui/GalleryHooks.h"

namespace
{
using ostrel::family::Key;
using ostrel::family::KeyBay;
using ostrel::family::KeyStyle;
using ostrel::family::Theme;

constexpr int deckWidth = 1240, deckHeight = 840;
/** Design pixels of deck shown around each widget. */
constexpr int margin = 8;

/** A window onto the deck picture around one region, holding the widget drawn on it. */
struct DeckWindow : juce::Component
{
    explicit DeckWindow (juce::Rectangle<int> region)
    {
        const auto shown = region.expanded (margin);
        setSize (shown.getWidth(), shown.getHeight());
        deckArea = {-shown.getX(), -shown.getY(), deckWidth, deckHeight};
    }

    void paint (juce::Graphics& g) override { rebake.drawDeck (g, "pendeck", deckArea); }

    juce::Rectangle<int> deckArea;
    ostrel::family::art::Rebake rebake{*this};
};

juce::Rectangle<int> regionRect (const juce::String& part)
{
    const auto* set = ostrel::family::art::Store::getInstance().findSet ("pendeck");
    if (set == nullptr || set->regions.count (part) == 0)
        return {0, 0, 80, 50};
    return set->regions.at (part).rect;
}

const juce::StringArray states{"idle", "hover", "pressed", "lit", "disabled", "focused"};

/** The bay in one state: which key is hovered, held, lit or focused depends on its mode. */
void showBayState (KeyBay& bay, const juce::String& state)
{
    const bool single = bay.mode != KeyBay::multiple;
    if (state == "hover")
        bay.caps[2]->setState (juce::Button::buttonOver);
    else if (state == "pressed")
        bay.caps[2]->setState (juce::Button::buttonDown);
    else if (state == "lit")
        single ? bay.setLit (2) : (void) (bay.litMask = 0b0101);
    else if (state == "disabled")
        bay.setEnabled (false);
    else if (state == "focused")
        bay.caps[1]->getProperties().set (tovik2::ui::hooks::forceFocus, true);
}

void showKeyState (Key& key, const juce::String& state)
{
    if (state == "hover")
        key.setState (juce::Button::buttonOver);
    else if (state == "pressed")
        key.setState (juce::Button::buttonDown);
    else if (state == "lit")
        key.setToggleState (true, juce::dontSendNotification);
    else if (state == "disabled")
    {
        key.setToggleState (true, juce::dontSendNotification);
        key.setEnabled (false);
    }
    else if (state == "focused")
        key.getProperties().set (tovik2::ui::hooks::forceFocus, true);
}

void addBay (pendrel::gallery::ContactSheet& sheet, const juce::String& part, const juce::StringArray& labels,
             KeyBay::Mode mode, float scale)
{
    sheet.heading ("\"" + part + "\" bay at scale " + juce::String (scale));
    for (const auto& state : states)
    {
        DeckWindow window (regionRect (part));
        KeyBay bay (Theme(), "pendeck", part, labels, mode);
        for (int i = 0; i < labels.size(); ++i)
            bay.setKeyStyle (i, KeyStyle{12.0f, false, true});
        window.addAndMakeVisible (bay);
        bay.placeInDeck (window.deckArea);
        if (mode == KeyBay::multiple)
            bay.litMask = 0b0001;
        showBayState (bay, state);
        sheet.addComponent (state, window, scale);
    }
}

void addKey (pendrel::gallery::ContactSheet& sheet, const juce::String& part, const juce::String& label, bool toggles,
             float scale)
{
    sheet.heading ("\"" + part + "\" key at scale " + juce::String (scale));
    for (const auto& state : states)
    {
        DeckWindow window (regionRect (part));
        Key key (label, Theme(), "pendeck", part, toggles);
        key.style = KeyStyle{12.0f, false, true};
        window.addAndMakeVisible (key);
        key.setBounds (key.regionBounds (window.deckArea));
        showKeyState (key, state);
        sheet.addComponent (state, window, scale);
    }
}
} // namespace

PENDREL_GALLERY_SHEET ("family-keys")
{
    // The product face registers its art set itself; the gallery stands in for it.
    ostrel::family::art::Store::getInstance().registerSet (
        "pendeck", PendeckData::namedResourceList, PendeckData::originalFilenames, PendeckData::namedResourceListSize,
        &PendeckData::getNamedResource);

    pendrel::gallery::ContactSheet sheet ("Family keys and key bays on the deck", 560, 320, 6);
    for (const float scale : {1.0f, 2.0f})
    {
        addBay (sheet, "machine", {"Studio", "Tape", "Bucket", "Ghost"}, KeyBay::single, scale);
        addBay (sheet, "keys", {"Freeze", "Bypass", "Kill dry", "Mix lock"}, KeyBay::multiple, scale);
        addKey (sheet, "tap", "Tap", false, scale);
        addKey (sheet, "sync", "Sync", true, scale);
        addKey (sheet, "rev", "Reverse", true, scale);
        addKey (sheet, "noise", "Noise", true, scale);
    }
    return sheet.toImage();
}
