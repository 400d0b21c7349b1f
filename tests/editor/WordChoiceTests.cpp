// The word choice and the action word: picking, keys and wheel at the row's ends, undo steps,
// the disabled and forced looks, the control menu and a veto that deletes the control.

#include "editor/face/ActionWord.h"
#include "editor/face/ControlMenu.h"
#include "editor/face/WordChoice.h"
#include "processor/PluginProcessor.h"
#include "tests/support/GestureLog.h"
#include "tests/support/ImageProbes.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/TestSupport.h"
#include "toolkit/ui/ControllerHooks.h"
#include "toolkit/ui/GalleryHooks.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using pendrel::test::GestureLog;
using pendrel::test::MouseEvents;
namespace mods = pendrel::test::mods;

// The order is the parameter's index order, so 0 is Dual and 3 is Mid/Side in the tests below.
const juce::StringArray routingWords{"Dual", "Ping-pong", "Serial", "Mid/Side"};

class WordChoiceTest : public ::testing::Test
{
protected:
    // The veto test calls this again to replace a control that was deleted. There are fewer tips
    // than words, so the last word has none. The width is the natural one at scale 1; tests that
    // change the scale must set the bounds again.
    void SetUp() override
    {
        words = std::make_unique<tvn::face::WordChoice> (processor.parameters, "routing", routingWords, 22.0f,
                                                         juce::StringArray{"dual tip", "", "serial tip"});
        words->setBounds (0, 0, juce::roundToInt (words->naturalWidth()), 30);
    }

    juce::RangedAudioParameter& routing() { return *processor.parameters.getParameter ("routing"); }

    /** Sets the routing index outside any undo step. */
    void startAt (int index)
    {
        // The change has to be settled into the tree before the history is cleared. In the other
        // order, the next settle would record this change and the test would count one undo step
        // too many.
        routing().setValueNotifyingHost (routing().convertTo0to1 ((float) index));
        settle();
        processor.undoManager.clearUndoHistory();
    }

    /** What the tree's timer would do between two user actions: take the values into the tree,
        which is when the undo manager records them. */
    void settle() { (void) processor.parameters.copyState(); }

    // The manager gives one description for each recorded transaction, so call settle first or the
    // latest change is missing from the count.
    int undoSteps() const { return processor.undoManager.getUndoDescriptions().size(); }

    // Gives the x of a word's middle in component pixels. The layout is kept at scale 1 and starts
    // half a gap in from the left edge, so that margin is added before scaling.
    float centreOf (int i) const { return (words->gap / 2.0f + words->layout[(size_t) i].centre) * words->scale; }

    // The order matters: members are destroyed from the last to the first, so the control goes
    // before the processor whose parameters it uses, and the processor goes before its temporary
    // home.
    pendrel::test::TempHome home;
    TolvaneDelayAudioProcessor processor;
    std::unique_ptr<tvn::face::WordChoice> words;
};

TEST_F (WordChoiceTest, ArrowKeysStopAtTheEndsConsumedAndWithoutAnEdit)
{
    // Consumed is what keyPressed returns, which is separate from whether the index moves.
    struct Case
    {
        int start, key, modifiers;
        bool consumed;
        int end;
    };
    // An arrow at the end of the row is consumed although nothing changes, so it does not travel
    // on to a parent. An arrow with a modifier and a key other than an arrow are passed on.
    const Case cases[] = {
        {3, juce::KeyPress::rightKey, 0, true, 3},
        {3, juce::KeyPress::downKey, 0, true, 3},
        {0, juce::KeyPress::leftKey, 0, true, 0},
        {0, juce::KeyPress::upKey, 0, true, 0},
        {1, juce::KeyPress::rightKey, 0, true, 2},
        {1, juce::KeyPress::upKey, 0, true, 0},
        {1, juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, false, 1},
        {1, juce::KeyPress::rightKey, juce::ModifierKeys::ctrlModifier, false, 1},
        {1, juce::KeyPress::rightKey, juce::ModifierKeys::altModifier, false, 1},
        {1, juce::KeyPress::returnKey, 0, false, 1},
    };
    for (const auto& c : cases)
    {
        startAt (c.start);
        // Made after startAt, so the log holds only what the key press does.
        GestureLog log ({&routing()});
        EXPECT_EQ (words->keyPressed (juce::KeyPress (c.key, c.modifiers, 0)), c.consumed) << c.start << " " << c.key;
        settle();
        EXPECT_EQ (words->currentIndex(), c.end) << c.start << " " << c.key;
        // A consumed key at the end of the row must leave no empty undo step and no gesture for
        // the host.
        EXPECT_EQ (undoSteps(), c.end != c.start ? 1 : 0);
        EXPECT_EQ (log.count (GestureLog::Kind::begin), c.end != c.start ? 1 : 0);
    }
}

TEST_F (WordChoiceTest, OneWheelEventOfThreeNotchesIsOneGestureAndOneUndoStep)
{
    startAt (3);
    GestureLog log ({&routing()});
    MouseEvents mouse (*words);
    // A notched wheel event carrying three notches' worth of travel.
    words->mouseWheelMove (mouse.at ({10, 10}, mods::none), {0.0f, 3 * 0.42f, false, false, false});
    settle();
    // Turning up moves towards the first word, so three notches from index 3 end at 0. The host
    // must see them as one gesture, with a single begin and end, not as three.
    EXPECT_EQ (words->currentIndex(), 0);
    EXPECT_EQ (log.count (GestureLog::Kind::begin), 1);
    EXPECT_EQ (log.count (GestureLog::Kind::end), 1);
    EXPECT_EQ (undoSteps(), 1);

    // Turning on past the first word changes nothing more.
    words->mouseWheelMove (mouse.at ({10, 10}, mods::none), pendrel::test::wheelNotch (+1));
    // The count is still the one from the first event: a wheel turn with nowhere to go must not
    // open a gesture.
    EXPECT_EQ (log.count (GestureLog::Kind::begin), 1);

    // The same travel as three events. Settling after each lets the undo manager record them
    // apart, which gives three steps where the single event gave one.
    startAt (3);
    for (int i = 0; i < 3; ++i)
    {
        words->mouseWheelMove (mouse.at ({10, 10}, mods::none), pendrel::test::wheelNotch (+1));
        settle();
    }
    EXPECT_EQ (words->currentIndex(), 0);
    EXPECT_EQ (undoSteps(), 3);

    words->mouseWheelMove (mouse.at ({10, 10}, mods::none), pendrel::test::wheelNotch (-1));
    EXPECT_EQ (words->currentIndex(), 1);
}

TEST_F (WordChoiceTest, AClickPicksTheNearestWordAndATieGoesLeft)
{
    startAt (3);
    MouseEvents mouse (*words);
    // Two pixels off the middle, so the pick has to come from the nearest word and not from an
    // exact hit.
    words->mouseDown (mouse.press ({centreOf (1) + 2.0f, 10.0f}, mods::left));
    EXPECT_EQ (words->currentIndex(), 1);

    // Words of no width sit exactly one gap apart, so the middle is an exact tie.
    juce::AudioParameterChoice choice (juce::ParameterID{"tie", 1}, "Tie", juce::StringArray{"", "", ""}, 2);
    // This constructor takes the parameter itself, with no processor behind it. The parameter is
    // declared first because the control must not outlive it.
    tvn::face::WordChoice empty (choice, juce::StringArray{"", "", ""}, 22.0f, {});
    empty.scale = 2.0f;
    // With a gap of 22 at scale 2 the middles are at 22, 66 and 110. The first tie is therefore at
    // 44 and the second at 88, and a tenth of a pixel further right already picks the next word.
    EXPECT_EQ (empty.wordAt (44.0f), 0);
    EXPECT_EQ (empty.wordAt (44.1f), 1);
    EXPECT_EQ (empty.wordAt (88.0f), 1);
    // The natural width ignores the scale, which is 2 here: three empty words take three gaps of
    // 22, so callers multiply by the scale themselves.
    EXPECT_EQ (empty.naturalWidth(), 22.0f * 3.0f);

    tvn::face::WordChoice single (choice, juce::StringArray{"Only"}, 14.0f, {});
    // A position far beyond the last word still gives a valid index, so a press in the empty part
    // of the control never falls outside the words.
    EXPECT_EQ (single.wordAt (500.0f), 0);
    EXPECT_NEAR (single.naturalWidth(), single.layout[0].width + 14.0f, 1.0e-4f);
}

TEST_F (WordChoiceTest, DisabledWordsAreMutedWithoutBarAndIgnoreInput)
{
    startAt (2);
    words->scale = 2.0f;
    words->setBounds (0, 0, juce::roundToInt (words->naturalWidth() * 2.0f), 60);
    const auto enabledImage = pendrel::test::renderComponent (*words);
    words->setEnabled (false);
    const auto image = pendrel::test::renderComponent (*words);

    // The drawing's middle line is 6 pixels above the middle of the 60 pixel height, so cy is 24.
    // The probe for the bar starts 22 below that, at row 46, and covers 40 x 4 pixels.
    const float cx = centreOf (2), cy = 30.0f - 6.0f;
    const juce::Rectangle<int> bar (juce::roundToInt (cx - 20.0f), juce::roundToInt (cy + 22.0f), 40, 4);
    const auto accent = words->accent;
    // Checked on the enabled image first, so the empty result below cannot come from a probe that
    // looks in the wrong place.
    EXPECT_GT (pendrel::test::countNear (enabledImage, bar, accent, 2), 100);
    EXPECT_EQ (pendrel::test::countWhere (image, bar, [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);

    int inked = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = pendrel::test::colourAt (image, x, y);
            // Only well-covered pixels: faint edges lose their colour to premultiplication.
            if (c.getAlpha() < 0x90)
                continue;
            ++inked;
            // The muted words are drawn translucent: 0xbd of 255 is about 74 per cent.
            EXPECT_LE (c.getAlpha(), 0xbd);
            EXPECT_NEAR (c.getRed(), 0x7a, 3);
            EXPECT_NEAR (c.getGreen(), 0x82, 3);
            EXPECT_NEAR (c.getBlue(), 0x8e, 3);
        }
    // Without this count, an image with nothing drawn would pass all the colour checks above.
    EXPECT_GT (inked, 50);

    GestureLog log ({&routing()});
    MouseEvents mouse (*words);
    words->mouseDown (mouse.press ({centreOf (0), 20.0f}, mods::left));
    words->mouseDown (mouse.press ({centreOf (0), 20.0f}, mods::right));
    // A disabled control returns false even for an arrow it would otherwise consume, so the key
    // can go on to a parent.
    EXPECT_FALSE (words->keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    words->mouseWheelMove (mouse.at ({10, 10}, mods::none), pendrel::test::wheelNotch (+1));
    EXPECT_EQ (words->currentIndex(), 2);
    EXPECT_EQ (log.events().size(), 0u);
}

TEST_F (WordChoiceTest, ForcedHoverAndFocusAreDrawnWithoutPointerOrFocus)
{
    startAt (0);
    words->scale = 2.0f;
    words->setBounds (0, 0, juce::roundToInt (words->naturalWidth() * 2.0f), 60);
    const auto wordBox = [this] (int i)
    {
        const float half = words->layout[(size_t) i].width; // scale 2: half the drawn width is the width at 1
        return juce::Rectangle<int> (juce::roundToInt (centreOf (i) - half), 8, juce::roundToInt (2 * half), 32);
    };
    const juce::Colour mid (tvn::face::faceColours::mid), dim (tvn::face::faceColours::dim);

    auto plain = pendrel::test::renderComponent (*words);
    // The plain image is the baseline: no hover colour in the word yet, though the word itself is
    // drawn there.
    EXPECT_EQ (pendrel::test::countNear (plain, wordBox (2), mid, 3), 0);
    EXPECT_GT (pendrel::test::countNear (plain, wordBox (2), dim, 3), 10);

    // The property holds the index of the hovered word here, not just true, so a single word can
    // be lit.
    words->getProperties().set (tovik2::ui::hooks::forceHover, 2);
    auto hovered = pendrel::test::renderComponent (*words);
    EXPECT_GT (pendrel::test::countNear (hovered, wordBox (2), mid, 3), 10);
    EXPECT_EQ (pendrel::test::countNear (hovered, wordBox (1), mid, 3), 0);

    // The ring's left edge runs down beside the chosen word, 7 design pixels out.
    const int ringX = juce::roundToInt (centreOf (0) - (words->layout[0].width + 14.0f));
    // Three pixels wide around the expected edge, so rounding by one pixel either way still hits
    // the line. The ink test leaves out faint antialiased pixels.
    const juce::Rectangle<int> ringEdge (ringX - 1, 25, 3, 10);
    const auto ringInk = [] (juce::Colour c) { return c.getAlpha() > 0x60; };
    EXPECT_EQ (pendrel::test::countWhere (plain, ringEdge, ringInk), 0);
    words->getProperties().set (tovik2::ui::hooks::forceFocus, true);
    auto focused = pendrel::test::renderComponent (*words);
    EXPECT_GT (pendrel::test::countWhere (focused, ringEdge, ringInk), 5);
}

/** A parent that can learn controllers, as the editor can. */
struct LearningParent : juce::Component, tovik2::ui::ControllerContext
{
    // The menu only needs a parent of this type above the control; the test checks that the menu
    // opens, not what is learned.
    void learnController (const juce::String& id) override { learned = id; }
    juce::String learned;
};

TEST_F (WordChoiceTest, TheControlMenuNeedsAControllerContext)
{
    EXPECT_FALSE (tvn::face::showControlMenu (*words, {-1, -1}));
    MouseEvents mouse (*words);
    words->mouseDown (mouse.press ({centreOf (1), 10.0f}, mods::right));
    // dismissAllActiveMenus returns true only if a menu was open, so it tells whether the press
    // opened one and closes it as well.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());

    LearningParent parent;
    parent.setBounds (0, 0, 400, 100);
    // Adding by reference leaves the ownership with the fixture. The parent is a local and goes
    // first, taking the control out of itself without deleting it.
    parent.addAndMakeVisible (*words);
    parent.addToDesktop (0);
    parent.setVisible (true);
    words->mouseDown (mouse.press ({centreOf (1), 10.0f}, mods::right));
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    // The press was over word 1, so an unchanged index shows that a right press opens the menu
    // without picking the word.
    EXPECT_EQ (words->currentIndex(), 0);
    parent.removeFromDesktop();
}

TEST_F (WordChoiceTest, AVetoThatDeletesTheControlIsSurvived)
{
    startAt (0);
    int asked = 0;
    const auto deleteIt = [this, &asked]
    {
        // Counted before the reset, because the reset may destroy this very closure together with
        // the control that holds it.
        ++asked;
        words.reset();
        return true;
    };
    using Action = std::function<void (tvn::face::WordChoice&)>;
    // The four ways in that ask before a change, the right press for the menu among them. After
    // the callback returns, each handler runs in a deleted object and must leave without touching
    // a member.
    const Action actions[] = {
        [this] (tvn::face::WordChoice& w) {
            w.mouseDown (MouseEvents (w).press ({centreOf (2), 10}, mods::left));
        },
        [this] (tvn::face::WordChoice& w) {
            w.mouseDown (MouseEvents (w).press ({centreOf (2), 10}, mods::right));
        },
        [] (tvn::face::WordChoice& w) { (void) w.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)); },
        [] (tvn::face::WordChoice& w) {
            w.mouseWheelMove (MouseEvents (w).at ({5, 5}, mods::none), pendrel::test::wheelNotch (-1));
        },
    };
    for (const auto& act : actions)
    {
        // Each action deletes the control, so the next one needs a new one.
        SetUp();
        words->beforeChange = deleteIt;
        act (*words);
        EXPECT_EQ (words, nullptr);
    }
    // Each action must ask exactly once, and the value below must stay at 0 although the actions
    // aimed at words 1 and 2.
    EXPECT_EQ (asked, 4);
    EXPECT_EQ (routing().convertFrom0to1 (routing().getValue()), 0.0f);
}

TEST (ActionWord, ARightPressRunsOnlyItsOwnHandler)
{
    tvn::face::ActionWord word ("Edit");
    word.setBounds (0, 0, 60, 24);
    word.setVisible (true);
    // With this set, the button clicks as soon as it is pressed, so a right press that reached the
    // button's own handling would count as a click at once.
    word.setTriggeredOnMouseDown (true);
    int clicks = 0, rightClicks = 0;
    word.onClick = [&] { ++clicks; };
    word.onRightClick = [&] { ++rightClicks; };

    MouseEvents mouse (word);
    word.mouseDown (mouse.press ({20, 10}, mods::right));
    word.mouseDrag (mouse.at ({22, 10}, mods::right));
    word.mouseUp (mouse.at ({22, 10}, mods::right));
    EXPECT_EQ (rightClicks, 1);
    EXPECT_EQ (clicks, 0);

    // A left press alone is enough to click. It also shows that the count of 0 above was not due
    // to a handler that never runs.
    word.mouseDown (mouse.press ({20, 10}, mods::left));
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (rightClicks, 1);
}

TEST (ActionWord, DrawsMutedWhenDisabledAndBrightOnForcedHover)
{
    tvn::face::ActionWord word ("Edit");
    word.setBounds (0, 0, 60, 24);
    // A base colour far from the bright one, so the count of bright pixels is zero until the hover
    // look is drawn.
    word.colour = juce::Colour (0xff7a828e);
    const juce::Colour bright (tvn::face::faceColours::bright);
    EXPECT_EQ (pendrel::test::countNear (pendrel::test::renderComponent (word, 2.0f), {0, 0, 120, 48}, bright, 3), 0);
    word.getProperties().set (tovik2::ui::hooks::forceHover, true);
    EXPECT_GT (pendrel::test::countNear (pendrel::test::renderComponent (word, 2.0f), {0, 0, 120, 48}, bright, 3), 10);
    // The hover property is still set, so the disabled look has to win over it.
    word.setEnabled (false);
    const auto image = pendrel::test::renderComponent (word, 2.0f);
    EXPECT_EQ (pendrel::test::countNear (image, {0, 0, 120, 48}, bright, 3), 0);
    EXPECT_EQ (pendrel::test::countWhere (image, {0, 0, 120, 48}, [] (juce::Colour c) { return c.getAlpha() > 0xbe; }),
               0);
}
} // namespace
