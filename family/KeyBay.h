#pragma once

#include "family/Cap.h"
#include "family/DeckParts.h"
#include "toolkit/ui/FeelSettings.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ostrel::family
{

/** A row (or column) of deck keys that share one region of the deck picture. The bay owns one
    cap per key for input and focus and paints every key itself: each key's patch (pressed or lit
    state, light, hover or press lift) clipped to the key's cell, then the captions. */
class KeyBay : public juce::Component, public detail::DeckPart
{
public:
    enum Mode
    {
        /** Exactly one key lit, radio behaviour; the arrow keys and the wheel move the light. */
        single = 0,
        /** At most one lit: clicking the lit key turns it off; arrow keys and wheel as in `single`. */
        singleOrNone = 1,
        /** Every key toggles on its own; no arrow keys. */
        multiple = 2
    };

    KeyBay (Theme theme, juce::String artSet, juce::String part, const juce::StringArray& labels, Mode mode);
    ~KeyBay() override;

    /** The user changed the lit key of a `single` or `singleOrNone` bay: the new index, -1 for none. */
    std::function<void (int)> onChange;
    /** The user toggled key i of a `multiple` bay, with its new state. */
    std::function<void (int, bool)> onKeyToggled;
    /** The user clicked key i, in any mode and also when the click changes nothing (the lit key
        of a `single` bay); called before the bay changes anything. */
    std::function<void (int)> onKeyClicked;
    /** A right-button press on one of the caps, given that cap and the event. */
    std::function<void (juce::Component&, const juce::MouseEvent&)> onContextClick;
    const Mode mode;
    /** The caps in key order; owners give them tooltips, listeners, attachments and properties. */
    std::vector<std::unique_ptr<detail::Cap>> caps;
    /** Bit i is set while key i is lit. */
    int litMask = 0;
    /** Per-key caption styles; a missing entry means the default. */
    std::vector<KeyStyle> keyStyles;
    /** Set by a `ChoiceBinding`; called after `onChange`. */
    std::function<void (int)> bindingHook;
    /** True while a change that continues the wheel burst of the change before is being
        notified: a binding keeps it in that change's undo step. */
    bool continuesWheelBurst = false;
    /** Wheel changes closer together than this (event time, ms) form one burst. */
    static constexpr juce::int64 wheelBurstMs = 400;

    /** Lights only that key (none when out of range) without calling anything. */
    void setLit (int index);
    void setKeyStyle (int index, KeyStyle style);
    /** Places the bay on its region of the deck drawn in `deckArea` (parent coordinates). */
    void placeInDeck (juce::Rectangle<int> deckArea);

    void enablementChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    /** A `single` or `singleOrNone` bay steps its light one key per notch and stops at the ends,
        as the word choices do (the wheel turned up goes to the previous key). */
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void resized() override;

private:
    int keyCount() const;
    int firstLit() const;
    void syncCaps();
    void placeCaps();
    void keyClicked (int index);
    /** `onKeyClicked`; returns whether the bay still exists. */
    bool reportClick (int index);
    /** The user's choice: `onChange`, then the binding when the bay still exists. Returns whether
        it does. `wheelBurst`: the change continues the wheel burst of the change before. */
    bool notifyChange (int index, bool wheelBurst = false);
    juce::Rectangle<int> cell (const art::Store::ArtSet::Region& region, int index, int shown, int n) const;

    tovik2::ui::WheelAccumulator wheelState;
    /** Event time of the last change the wheel made; none once anything else changed the light. */
    std::optional<juce::int64> lastWheelChangeMs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyBay)
};

} // namespace ostrel::family
