#include "family/ChoiceBinding.h"
#include "family/KeyBay.h"
#include "tests/family/family_widgets.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/TestProcessor.h"

#include <gtest/gtest.h>

namespace draw = ostrel::family::art;
using namespace pendrel::test;
using namespace pendrel::test::family;
using ostrel::family::ChoiceBinding;
using ostrel::family::KeyBay;
using ostrel::family::KeyStyle;
using ostrel::family::Theme;

namespace
{
const juce::StringArray machines{"Studio", "Tape", "Bucket", "Ghost"};

/** A bay on the product deck drawn at its design size, recording what it tells its owner. */
struct Bay
{
    explicit Bay (KeyBay::Mode mode, juce::Rectangle<int> deck = {0, 0, 1240, 840})
        : bay (Theme(), "pendeck", "machine", machines, mode)
    {
        productSet();
        bay.placeInDeck (deck);
        bay.onChange = [this] (int i) { changes.push_back (i); };
        bay.onKeyToggled = [this] (int i, bool on) { toggles.push_back ({i, on}); };
        bay.onKeyClicked = [this] (int i) { clicks.push_back (i); };
    }

    /** A wheel event over key `over`, as the framework delivers it: to the cap, which hands it
        on to the bay. `notches` up (positive) or down, stamped `ms` after the first event. */
    void wheel (int over, int notches, juce::int64 ms)
    {
        auto& cap = *bay.caps[(size_t) over];
        pendrel::test::MouseEvents mouse (cap);
        const auto e = mouse.at (cap.getLocalBounds().getCentre().toFloat(), {}, juce::Time (start + ms));
        cap.mouseWheelMove (e, {0.0f, (float) notches * 0.42f, false, false, false});
    }

    /** A click as a user makes it (through the click command, so it counts as a user action). */
    void click (int index)
    {
        bay.caps[(size_t) index]->triggerClick();
        pumpPostedMessages();
    }

    size_t calls() const { return changes.size() + toggles.size(); }

    std::vector<bool> capToggles() const
    {
        std::vector<bool> out;
        for (const auto& cap : bay.caps)
            out.push_back (cap->getToggleState());
        return out;
    }

    KeyBay bay;
    std::vector<int> changes;
    std::vector<std::pair<int, bool>> toggles;
    std::vector<int> clicks;
    const juce::int64 start = juce::Time::currentTimeMillis();
};

using Toggles = std::vector<bool>;
} // namespace

TEST (FamilyKeyBay, ClicksFollowTheMode)
{
    Bay single (KeyBay::single);
    EXPECT_EQ (single.bay.litMask, 1) << "a new single bay has key 0 lit";
    EXPECT_EQ (single.capToggles(), (Toggles{true, false, false, false}));
    EXPECT_EQ (single.bay.caps[1]->getRadioGroupId(), 1);

    single.click (0);
    EXPECT_EQ (single.bay.litMask, 1);
    EXPECT_TRUE (single.changes.empty()) << "clicking the lit key of a single bay does nothing";
    single.click (2);
    EXPECT_EQ (single.bay.litMask, 4);
    EXPECT_EQ (single.changes, (std::vector<int>{2}));
    EXPECT_EQ (single.capToggles(), (Toggles{false, false, true, false}));

    Bay none (KeyBay::singleOrNone);
    EXPECT_EQ (none.bay.litMask, 0);
    none.click (1);
    none.click (1);
    EXPECT_EQ (none.changes, (std::vector<int>{1, -1})) << "the lit key of a singleOrNone bay goes out";
    EXPECT_EQ (none.bay.litMask, 0);

    Bay multiple (KeyBay::multiple);
    EXPECT_EQ (multiple.bay.litMask, 0);
    multiple.click (1);
    multiple.click (3);
    multiple.click (1);
    EXPECT_EQ (multiple.bay.litMask, 8);
    EXPECT_EQ (multiple.toggles, (std::vector<std::pair<int, bool>>{{1, true}, {3, true}, {1, false}}));
    EXPECT_TRUE (multiple.changes.empty());
}

TEST (FamilyKeyBay, EveryUserClickIsReportedBeforeItChangesAnything)
{
    Bay single (KeyBay::single);
    std::vector<int> litWhenReported;
    single.bay.onKeyClicked = [&] (int i)
    {
        single.clicks.push_back (i);
        litWhenReported.push_back (single.bay.litMask);
    };
    single.click (0);
    EXPECT_EQ (single.clicks, (std::vector<int>{0})) << "the lit key too, which changes nothing";
    EXPECT_TRUE (single.changes.empty());
    single.click (2);
    EXPECT_EQ (single.clicks, (std::vector<int>{0, 2}));
    EXPECT_EQ (litWhenReported, (std::vector<int>{1, 1}));
    EXPECT_EQ (single.changes, (std::vector<int>{2}));

    // A toggle set by code is no click.
    single.bay.caps[1]->setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (single.clicks.size(), 2u);

    Bay multiple (KeyBay::multiple);
    multiple.click (3);
    EXPECT_EQ (multiple.clicks, (std::vector<int>{3}));

    // A handler that deletes the bay ends the click there.
    auto doomed = std::make_unique<Bay> (KeyBay::single);
    doomed->bay.onKeyClicked = [&doomed] (int) { doomed.reset(); };
    doomed->bay.caps[1]->triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return doomed == nullptr; }, 300));
}

TEST (FamilyKeyBay, TheWheelStepsTheLightOfASingleBayAndStopsAtTheEnds)
{
    Bay single (KeyBay::single);
    struct Step
    {
        int notches, lit;
    };
    // Down goes to the next key, up to the previous; several notches in one event move as far.
    const Step steps[] = {{-1, 1}, {-1, 2}, {-3, 3}, {-1, 3}, {+2, 1}, {+5, 0}, {+1, 0}};
    std::vector<int> expected;
    juce::int64 ms = 0;
    for (const auto& step : steps)
    {
        const int before = single.bay.litMask;
        single.wheel (1, step.notches, ms += 50);
        EXPECT_EQ (single.bay.litMask, 1 << step.lit) << step.notches;
        if (single.bay.litMask != before)
            expected.push_back (step.lit);
    }
    EXPECT_EQ (single.changes, expected) << "one change for each move, none at the ends";
    EXPECT_TRUE (single.clicks.empty());

    // Nothing lit (singleOrNone): a step lights the first key.
    Bay none (KeyBay::singleOrNone);
    none.wheel (2, -1, 50);
    EXPECT_EQ (none.bay.litMask, 1);

    // A multiple bay has no wheel, and a disabled bay ignores it.
    Bay multiple (KeyBay::multiple);
    multiple.wheel (1, -1, 50);
    EXPECT_EQ (multiple.bay.litMask, 0);
    single.bay.setEnabled (false);
    single.wheel (1, -1, ms + 50);
    EXPECT_EQ (single.bay.litMask, 1);
    EXPECT_EQ (single.changes, expected);
}

TEST (FamilyKeyBay, TogglesSetByCodeAreNoUserChoice)
{
    Bay single (KeyBay::single);
    single.bay.caps[2]->setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (single.bay.litMask, 1);
    EXPECT_EQ (single.capToggles(), (Toggles{true, false, false, false})) << "the caps are put back";
    single.bay.setLit (3);
    EXPECT_EQ (single.capToggles(), (Toggles{false, false, false, true}));
    single.bay.setLit (4);
    EXPECT_EQ (single.bay.litMask, 0);
    EXPECT_TRUE (single.changes.empty()) << "setLit calls nothing";

    // A multiple bay follows its caps (a parameter attachment sets them) but reports no user toggle.
    Bay multiple (KeyBay::multiple);
    multiple.bay.caps[2]->setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (multiple.bay.litMask, 4);
    EXPECT_TRUE (multiple.toggles.empty());
}

TEST (FamilyKeyBay, ArrowKeysMoveTheLightOfASingleBay)
{
    TestWindow window ({40, 40, 1240, 840});
    Bay single (KeyBay::single);
    window.add (single.bay);
    auto press = [&] (int key, juce::ModifierKeys mods = {})
    { return single.bay.keyPressed (juce::KeyPress (key, mods, 0)); };

    single.bay.setLit (3);
    EXPECT_TRUE (press (juce::KeyPress::rightKey));
    EXPECT_EQ (single.bay.litMask, 8) << "the last key stays lit";
    EXPECT_TRUE (single.changes.empty());
    EXPECT_TRUE (single.bay.caps[3]->hasKeyboardFocus (false));

    EXPECT_TRUE (press (juce::KeyPress::upKey));
    EXPECT_EQ (single.changes, (std::vector<int>{2}));
    EXPECT_TRUE (single.bay.caps[2]->hasKeyboardFocus (false));

    // Nothing lit: the arrow lands on the focused cap, or on key 0 with none focused.
    single.bay.setLit (-1);
    EXPECT_TRUE (press (juce::KeyPress::downKey));
    EXPECT_EQ (single.bay.litMask, 4);
    single.bay.setLit (-1);
    juce::Component::unfocusAllComponents();
    EXPECT_TRUE (press (juce::KeyPress::rightKey));
    EXPECT_EQ (single.bay.litMask, 1);
    EXPECT_EQ (single.changes, (std::vector<int>{2, 2, 0}));

    for (const auto mods :
         {juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier})
        EXPECT_FALSE (press (juce::KeyPress::rightKey, juce::ModifierKeys (mods)));
    EXPECT_FALSE (press (juce::KeyPress::returnKey));
    EXPECT_EQ (single.bay.litMask, 1);

    Bay multiple (KeyBay::multiple);
    EXPECT_FALSE (multiple.bay.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));

    // A right press on a cap goes to the bay's owner with that cap, and lights nothing.
    juce::Component* pressed = nullptr;
    single.bay.onContextClick = [&pressed] (juce::Component& cap, const juce::MouseEvent&) { pressed = &cap; };
    const auto* cap = single.bay.caps[2].get();
    window.click (cap->getBounds().getCentre().toFloat() + single.bay.getPosition().toFloat(),
                  juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (pressed, cap);
    EXPECT_EQ (single.bay.litMask, 1);
}

TEST (FamilyKeyBay, KeyStylesCoverEveryCapOnceSet)
{
    Bay single (KeyBay::single);
    single.bay.setKeyStyle (-1, KeyStyle{20.0f, true, true});
    single.bay.setKeyStyle (4, KeyStyle{20.0f, true, true});
    EXPECT_TRUE (single.bay.keyStyles.empty());
    single.bay.setKeyStyle (1, KeyStyle{20.0f, true, true});
    ASSERT_EQ (single.bay.keyStyles.size(), 4u);
    EXPECT_TRUE (single.bay.keyStyles[1].lampCaption);
    EXPECT_FALSE (single.bay.keyStyles[0].lampCaption);
}

TEST (FamilyKeyBay, CapsCoverTheirKeysAndTheBayItsRegion)
{
    Bay single (KeyBay::single, {10, 20, 620, 420});
    const auto& machine = regionOf (productSet(), "machine");
    const auto R = machine.rect.expanded (1).toFloat() * 0.5f;
    EXPECT_EQ (single.bay.getBounds(), R.getSmallestIntegerContainer() + juce::Point<int> (10, 20));
    // Key 1 at half size with 1.5 design pixels around it, in the bay's coordinates.
    const auto K = machine.keys.at (1);
    EXPECT_EQ (single.bay.caps[1]->getBounds(),
               juce::Rectangle<int> (juce::roundToInt (K.getX() * 0.5f - 0.75f + 10 - single.bay.getX()),
                                     juce::roundToInt (K.getY() * 0.5f - 0.75f + 20 - single.bay.getY()),
                                     juce::roundToInt (K.getWidth() * 0.5f + 1.5f),
                                     juce::roundToInt (K.getHeight() * 0.5f + 1.5f)));
}

TEST (FamilyKeyBay, AContestedPixelColumnGoesToTheLitKey)
{
    // At 0.625 of the deck the boundary between the first two machine keys falls on x = 42.5 of the
    // bay. Unlit keys without hover draw nothing, so a column shows whether it is in a lit cell.
    struct Case
    {
        int lit;
        bool col41, col42, col43;
    };
    for (const auto c : {Case{0, true, true, false}, Case{1, false, true, true}, Case{-1, false, false, false}})
    {
        Bay bay (KeyBay::singleOrNone, {0, 0, 775, 525});
        ASSERT_EQ (bay.bay.getX(), 380);
        bay.bay.setLit (c.lit);
        const auto image = renderComponent (bay.bay);
        const int y = 6; // inside the keys, above the captions
        EXPECT_EQ (image.getPixelAt (41, y).getAlpha() == 255, c.col41) << "lit " << c.lit;
        EXPECT_EQ (image.getPixelAt (42, y).getAlpha() == 255, c.col42) << "lit " << c.lit;
        EXPECT_EQ (image.getPixelAt (43, y).getAlpha() == 255, c.col43) << "lit " << c.lit;
    }
}

TEST (FamilyKeyBay, ADisabledBayDrawsNoLiftsAndLeavesItsCapsAlone)
{
    auto& store = Store::getInstance();
    const auto& machine = regionOf (productSet(), "machine");
    const Theme theme;
    const auto K = machine.keys.at (1);
    const draw::Lift hover{{K.getX() + 4.2f, K.getY() + 4.2f, K.getWidth() - 3.6f - 4.8f, K.getHeight() - 3.6f - 4.8f},
                           0.5f,
                           theme.keyHoverGain,
                           0.0f};
    const auto hoverKey = Store::patchKey ("pendeck", {}, {}, 1240, 840, {hover});

    for (const bool enabled : {true, false})
    {
        forgetArtCaches();
        Bay bay (KeyBay::single);
        bay.bay.setEnabled (enabled);
        bay.bay.caps[1]->setState (juce::Button::buttonOver);
        renderComponent (bay.bay);
        EXPECT_EQ (store.isCached (hoverKey), enabled) << (enabled ? "enabled" : "disabled");
    }

    Bay bay (KeyBay::single);
    bay.bay.setEnabled (false);
    bay.bay.setLit (2);
    EXPECT_EQ (bay.capToggles(), (Toggles{true, false, false, false})) << "not synchronised while disabled";
    bay.bay.setEnabled (true);
    EXPECT_EQ (bay.capToggles(), (Toggles{false, false, true, false}));
}

TEST (FamilyKeyBay, DisabledCaptionsTakeTheDisabledColour)
{
    plainSet();
    KeyBay bay (Theme(), "plain", "row", {"W", "M"}, KeyBay::single);
    bay.placeInDeck ({0, 0, 200, 100});
    bay.setKeyStyle (0, KeyStyle{36.0f, true, false});
    bay.setKeyStyle (1, KeyStyle{36.0f, true, false});

    auto ink = [&bay] { return inkColour (renderComponent (bay)); };
    EXPECT_EQ (ink().getAlpha(), 255);
    bay.setEnabled (false);
    const auto disabled = ink();
    EXPECT_EQ (disabled.getAlpha(), Theme().disabledTextColour().getAlpha());
    EXPECT_NEAR (disabled.getRed(), Theme().dimText.getRed(), 2);
    EXPECT_NEAR (disabled.getBlue(), Theme().dimText.getBlue(), 2);
}

//==============================================================================
namespace
{
/** A choice of eight values, more than the bay has keys. */
juce::AudioProcessorValueTreeState::ParameterLayout choiceLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID{"machine", 1}, "Machine",
        juce::StringArray{"Studio", "Tape", "Bucket", "Ghost", "Five", "Six", "Seven", "Eight"}, 0));
    return layout;
}

struct ChoiceProcessor : TestProcessor
{
    ChoiceProcessor()
        : TestProcessor (choiceLayout())
    {
    }

    juce::RangedAudioParameter& machine() { return *state.getParameter ("machine"); }
    int index() { return juce::roundToInt (machine().convertFrom0to1 (machine().getValue())); }
    void setIndex (int i) { machine().setValueNotifyingHost (machine().convertTo0to1 ((float) i)); }
};
} // namespace

TEST (FamilyChoiceBinding, KeysAndParameterFollowEachOther)
{
    ChoiceProcessor processor;
    processor.setIndex (3);
    // The tree state writes values into its tree (and the undo history) on a timer: let it catch up.
    auto written = [&processor] (int i)
    { return (int) processor.state.state.getChildWithProperty ("id", "machine")["value"] == i; };
    ASSERT_TRUE (pumpUntil ([&] { return written (3); }));
    processor.undo.clearUndoHistory();
    Bay machine (KeyBay::single);
    ChoiceBinding binding (processor.state, "machine", machine.bay, 0);
    EXPECT_EQ (machine.bay.litMask, 8) << "the bay shows the value at once";

    machine.click (2);
    EXPECT_EQ (processor.index(), 2);
    EXPECT_EQ (machine.changes, (std::vector<int>{2}));
    ASSERT_TRUE (pumpUntil ([&] { return processor.undo.canUndo(); }));
    processor.undo.undo();
    pumpUntil ([&] { return processor.index() == 3; });
    EXPECT_EQ (processor.index(), 3);
    EXPECT_FALSE (processor.undo.canUndo()) << "one click, one transaction";
    EXPECT_EQ (machine.bay.litMask, 8);

    // The host (or a preset, or undo) lights the key without telling the owner.
    processor.setIndex (1);
    EXPECT_EQ (machine.bay.litMask, 2);
    processor.setIndex (7);
    EXPECT_EQ (machine.bay.litMask, 0) << "a value without a key lights none";
    EXPECT_EQ (machine.changes, (std::vector<int>{2}));
}

TEST (FamilyChoiceBinding, AWheelBurstIsOneUndoStep)
{
    ChoiceProcessor processor;
    Bay machine (KeyBay::single);
    ChoiceBinding binding (processor.state, "machine", machine.bay, 0);
    auto written = [&processor] (int i)
    { return (int) processor.state.state.getChildWithProperty ("id", "machine")["value"] == i; };
    processor.undo.clearUndoHistory();

    // Three notches in quick succession, the tree catching up between them as its timer would.
    for (int i = 0; i < 3; ++i)
    {
        machine.wheel (0, -1, 100 * i);
        ASSERT_TRUE (pumpUntil ([&] { return written (i + 1); }));
    }
    EXPECT_EQ (processor.index(), 3);
    EXPECT_EQ (machine.changes, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ (processor.undo.getUndoDescriptions().size(), 1) << "one burst, one undo step";
    processor.undo.undo();
    ASSERT_TRUE (pumpUntil ([&] { return processor.index() == 0; })) << "the burst undoes as a whole";
    processor.undo.redo();
    ASSERT_TRUE (pumpUntil ([&] { return processor.index() == 3 && machine.bay.litMask == 8; }));

    // A pause ends the burst: the next notch is a step of its own, and so is a click.
    machine.wheel (0, +1, 200 + KeyBay::wheelBurstMs + 1);
    ASSERT_TRUE (pumpUntil ([&] { return written (2); }));
    machine.click (0);
    ASSERT_TRUE (pumpUntil ([&] { return written (0); }));
    machine.wheel (0, -1, 200 + KeyBay::wheelBurstMs + 50);
    ASSERT_TRUE (pumpUntil ([&] { return written (1); }));
    EXPECT_EQ (processor.undo.getUndoDescriptions().size(), 4);

    // Undo lights the key again, and the next notch begins a new step instead of joining the
    // one before the undone one.
    processor.undo.undo();
    ASSERT_TRUE (pumpUntil ([&] { return machine.bay.litMask == 1; }));
    machine.wheel (0, -2, 200 + KeyBay::wheelBurstMs + 100);
    ASSERT_TRUE (pumpUntil ([&] { return written (2); }));
    EXPECT_EQ (processor.undo.getUndoDescriptions().size(), 4);
    processor.undo.undo();
    EXPECT_TRUE (pumpUntil ([&] { return processor.index() == 0; }));
}

TEST (FamilyChoiceBinding, AnUnknownParameterStillLinksTheBay)
{
    ChoiceProcessor processor;
    Bay machine (KeyBay::single);
    ChoiceBinding binding (processor.state, "no such parameter", machine.bay, 0);
    EXPECT_TRUE ((bool) machine.bay.bindingHook);
    machine.click (1);
    EXPECT_EQ (machine.bay.litMask, 2);
    EXPECT_EQ (processor.index(), 0);
}

TEST (FamilyChoiceBinding, EitherMayGoFirst)
{
    ChoiceProcessor processor;
    {
        Bay machine (KeyBay::single);
        {
            ChoiceBinding binding (processor.state, "machine", machine.bay, 0);
        }
        EXPECT_FALSE ((bool) machine.bay.bindingHook);
        machine.click (2);
        EXPECT_EQ (processor.index(), 0);
    }
    {
        auto machine = std::make_unique<Bay> (KeyBay::single);
        ChoiceBinding binding (processor.state, "machine", machine->bay, 0);
        machine.reset();
        processor.setIndex (2); // reaches only the binding
        EXPECT_EQ (processor.index(), 2);
    }
}
