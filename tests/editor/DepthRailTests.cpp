// The depth rail on a real processor: the neutral double click, grabbing and jumping, fine
// drags, arrow keys, undo steps, the disabled look, and the fader cap's masters.

#include "editor/DepthRail.h"
#include "editor/face/ProductArt.h"
#include "processor/PluginProcessor.h"
#include "tests/support/GestureLog.h"
#include "tests/support/ImageProbes.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using pendrel::test::GestureLog;
using pendrel::test::MouseEvents;
namespace mods = pendrel::test::mods;

/** At scale 1 the 236 px rail has a 176 px track from x 30: the value's 200 units over it. */
constexpr float trackStart = 30.0f, track = 176.0f;

// Turns a depth of -100 to 100 into a pointer x at scale 1, with no clamping: -100 gives 30, 100
// gives 206, and the starting 25 gives 30 + 125 / 200 * 176 = 140.
float xFor (float value)
{
    return trackStart + (value + 100.0f) / 200.0f * track;
}

// Folds the pixel bytes, row by row, into one number, so that an image can be compared before and
// after without keeping a copy. Order counts, and the unsigned product wraps by design.
juce::uint64 checksum (const juce::Image& image)
{
    // The width times the pixel stride below stops at the last pixel of a row, so padding at the
    // line's end never enters the sum.
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    juce::uint64 sum = 1469598103934665603ull;
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width * data.pixelStride; ++x)
            sum = (sum ^ data.getLinePointer (y)[x]) * 1099511628211ull;
    return sum;
}

// Member order matters: home is in place before the processor is built and outlives it, and the
// rail, which works on the processor's parameter and undo guard, is declared last so that it goes
// first.
class DepthRailTest : public ::testing::Test
{
protected:
    // Also called by hand in the deletion test, to put a new rail on the same processor.
    void SetUp() override
    {
        rail = std::make_unique<DepthRail> (depth(), "Depth", &processor.undoGuard);
        // Scale 1 and a width of 236 are what trackStart and track assume; change them together.
        rail->setPlacement (1.0f);
        rail->setBounds (0, 0, 236, 108);
        // Comes last, so that whatever was recorded until now is not counted as a step of the
        // test.
        processor.undoManager.clearUndoHistory();
    }

    juce::RangedAudioParameter& depth() { return *processor.parameters.getParameter ("a_depth"); }
    // The parameter stores 0 to 1; the tests compare in the rail's own units, -100 to 100.
    float value() { return depth().convertFrom0to1 (depth().getValue()); }

    // Puts the rail at a known value with an empty undo history, so table cases do not depend on
    // each other.
    void set (float v)
    {
        // Whatever the last case left open has to end before the new value goes in, or the two
        // could count as one edit.
        rail->closeEntry();
        depth().setValueNotifyingHost (depth().convertTo0to1 (v));
        (void) processor.parameters.copyState();
        // The copy above moves the pending value into the tree, which records it. Clearing before
        // that would leave this setup change as an undo step.
        processor.undoManager.clearUndoHistory();
    }

    // Parameter changes reach the tree late, so it is brought up to date before the names are
    // read. There is one name per step: a single "Depth" proves both the name and that nothing
    // else was recorded.
    juce::StringArray undoSteps()
    {
        (void) processor.parameters.copyState();
        return processor.undoManager.getUndoDescriptions();
    }

    pendrel::test::TempHome home;
    TolvaneDelayAudioProcessor processor;
    std::unique_ptr<DepthRail> rail;
};

TEST_F (DepthRailTest, DoubleClickSetsTheMiddleNotTheDefault)
{
    // The starting value has to differ from the middle, or the double click would prove nothing.
    ASSERT_EQ (value(), 25.0f);
    GestureLog log ({&depth()});
    MouseEvents mouse (*rail);
    rail->mouseDoubleClick (mouse.press ({xFor (25.0f), 70.0f}, mods::left, 2));
    EXPECT_NEAR (value(), 0.0f, 1.0e-3f);
    // One begin and one end: the host sees the reset as a single complete gesture.
    EXPECT_EQ (log.count (GestureLog::Kind::begin), 1);
    EXPECT_EQ (log.count (GestureLog::Kind::end), 1);
    EXPECT_EQ (undoSteps(), juce::StringArray{"Depth"});
}

TEST_F (DepthRailTest, APressOnTheCapKeepsItsOffsetAndOneBesideItJumps)
{
    struct Case
    {
        // Both in pixels: the press is measured from the cap's centre, the travel from the press.
        float pressOffset, travel;
        int modifiers;
        float value;
    };
    // About 1.136 units a pixel. A press 12 px off centre still grabs the cap and leaves 25; at 13
    // px the cap jumps to the pointer, 25 + 14.77 = 39.77. A drag of 44 px is 50 units, so 75, or
    // 5 units with shift, so 30. Travel of 400 px stops at the ends.
    const float unitsPerPx = 200.0f / track;
    const Case cases[] = {
        {0.0f, 0.0f, 0, 25.0f},
        {12.0f, 0.0f, 0, 25.0f},
        {-12.0f, 17.6f, 0, 25.0f + 17.6f * unitsPerPx},
        {13.0f, 0.0f, 0, 25.0f + 13.0f * unitsPerPx},
        {-40.0f, 0.0f, 0, 25.0f - 40.0f * unitsPerPx},
        // Fine: a tenth of the pointer's travel.
        {0.0f, 44.0f, 0, 75.0f},
        {0.0f, 44.0f, mods::shift, 30.0f},
        {5.0f, -44.0f, mods::shift, 20.0f},
        {0.0f, 400.0f, 0, 100.0f},
        {0.0f, -400.0f, 0, -100.0f},
    };
    for (const auto& c : cases)
    {
        set (25.0f);
        MouseEvents mouse (*rail);
        const float x = xFor (25.0f) + c.pressOffset;
        // The way is split in two moves, so a rail that added up the total travel at every move
        // would end in the wrong place.
        mouse.drag ({x, 70.0f}, {{x + c.travel / 2, 70.0f}, {x + c.travel, 70.0f}}, mods::left | c.modifiers);
        EXPECT_NEAR (value(), c.value, 0.01f) << c.pressOffset << " " << c.travel;
        EXPECT_FALSE (rail->dragging);
    }
}

TEST_F (DepthRailTest, ADragIsOneUndoStepThatUndoesWhole)
{
    MouseEvents mouse (*rail);
    GestureLog log ({&depth()});
    const float x = xFor (25.0f);
    rail->mouseDown (mouse.press ({x, 70}, mods::left));
    // The offsets count from the press, not from the last move. The tree is brought up to date
    // after each one, as can happen during a real drag, and this must not cut the drag into
    // several undo steps.
    for (const float dx : {10.0f, 30.0f, 60.0f})
    {
        rail->mouseDrag (mouse.at ({x + dx, 70}, mods::left));
        (void) processor.parameters.copyState();
    }
    rail->mouseUp (mouse.at ({x + 60, 70}, mods::none));
    EXPECT_EQ (log.count (GestureLog::Kind::begin), 1);
    EXPECT_EQ (log.count (GestureLog::Kind::end), 1);
    EXPECT_EQ (undoSteps(), juce::StringArray{"Depth"});
    ASSERT_TRUE (processor.undoGuard.undo());
    // Back to the value before the press, not to one of the positions on the way.
    EXPECT_NEAR (value(), 25.0f, 0.01f);
}

TEST_F (DepthRailTest, ArrowsStepFiveOrOneAndOtherModifiersFallThrough)
{
    struct Case
    {
        int key, modifiers;
        // What keyPressed returns: false leaves the key to others, and the value must then stay at
        // 25.
        bool consumed;
        float value;
    };
    const Case cases[] = {
        {juce::KeyPress::rightKey, 0, true, 30.0f},
        {juce::KeyPress::leftKey, 0, true, 20.0f},
        {juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, true, 26.0f},
        {juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier, true, 24.0f},
        {juce::KeyPress::rightKey, juce::ModifierKeys::ctrlModifier, false, 25.0f},
        {juce::KeyPress::leftKey, juce::ModifierKeys::altModifier, false, 25.0f},
        {juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier, false, 25.0f},
        {juce::KeyPress::upKey, 0, false, 25.0f},
    };
    for (const auto& c : cases)
    {
        set (25.0f);
        EXPECT_EQ (rail->keyPressed (juce::KeyPress (c.key, c.modifiers, 0)), c.consumed)
            << c.key << " " << c.modifiers;
        EXPECT_NEAR (value(), c.value, 0.01f) << c.key << " " << c.modifiers;
    }

    // The wheel moves by five a notch, so three notches make 25 + 15 = 40, and they share one undo
    // step although the tree catches up between them.
    set (25.0f);
    MouseEvents mouse (*rail);
    for (int i = 0; i < 3; ++i)
    {
        rail->mouseWheelMove (mouse.at ({100, 70}, mods::none), pendrel::test::wheelNotch (+1));
        (void) processor.parameters.copyState();
    }
    EXPECT_NEAR (value(), 40.0f, 0.01f);
    EXPECT_EQ (undoSteps(), juce::StringArray{"Depth"});
}

TEST_F (DepthRailTest, DisabledItIsMutedDimmedAndDeafToKeysAndWheel)
{
    // The cap at 25: 1.25 half tracks of 88 px plus 2 is x 112, and with a width of 56 its centre
    // is 140, the same as xFor (25).
    const auto capBox = juce::Rectangle<int> (juce::roundToInt (2.0f + 1.25f * 88.0f), 49, 56, 44);
    const auto labelBox = juce::Rectangle<int> (10, 0, 40, 24);
    // Finds the most opaque pixel of the box, the first one on a tie. Soft edges are partly
    // transparent, so this one shows the colour and opacity really drawn; an empty box gives
    // transparent black.
    const auto strongest = [] (const juce::Image& image, juce::Rectangle<int> box)
    {
        juce::Colour best;
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                if (const auto c = pendrel::test::colourAt (image, x, y); c.getAlpha() > best.getAlpha())
                    best = c;
        return best;
    };

    const auto enabled = pendrel::test::renderComponent (*rail);
    EXPECT_EQ (rail->cap.intensity, 1.0f);
    EXPECT_EQ (strongest (enabled, capBox).getAlpha(), 255);
    // The mask drops the alpha and compares the colour alone.
    EXPECT_EQ (strongest (enabled, labelBox).getARGB() & 0xffffffu, 0xb4bbc6u);

    rail->setEnabled (false);
    const auto disabled = pendrel::test::renderComponent (*rail);
    EXPECT_NEAR (rail->cap.intensity, 0.35f, 1.0e-6f);
    // 0.45 * 255 is 114.75, so 115, give or take 2 for rounding in the drawing.
    EXPECT_NEAR (strongest (disabled, capBox).getAlpha(), juce::roundToInt (0.45f * 255.0f), 2);
    const auto label = strongest (disabled, labelBox);
    EXPECT_LE (label.getAlpha(), 0xbd);
    // A partly transparent pixel loses some precision in its colour, hence the margin of 3.
    EXPECT_NEAR (label.getRed(), 0x7a, 3);
    EXPECT_NEAR (label.getBlue(), 0x8e, 3);

    // The handlers are called directly, so the rail itself has to refuse them. x 30 is the far
    // left of the track, where a live rail would jump to -100.
    GestureLog log ({&depth()});
    EXPECT_FALSE (rail->keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    MouseEvents mouse (*rail);
    rail->mouseWheelMove (mouse.at ({100, 70}, mods::none), pendrel::test::wheelNotch (+1));
    rail->mouseDown (mouse.press ({30, 70}, mods::left));
    rail->mouseDoubleClick (mouse.press ({30, 70}, mods::left, 2));
    EXPECT_TRUE (log.events().empty());
}

TEST_F (DepthRailTest, TheCapTakesTheLargeMastersOnlyAboveRatio2001AndNeverLightsThem)
{
    auto& store = tvn::face::deckStore();
    const auto* set = store.findSet (tvn::face::productSet);
    ASSERT_NE (set, nullptr);
    // Taken before any cap is made, to show at the end that colouring works on a copy.
    const auto masterBefore = checksum (store.master (*set, "fader_cap", 0));

    tvn::face::FaderCap cap;
    // 112 by 88 is exactly twice the cap's 56 by 44, the largest size that does without the x36
    // masters. The check that they are not cached has to come before the larger request below,
    // which loads them.
    const auto twice = cap.get (*rail, 112, 88, juce::Colour (0xffffa94d), 1.0f, rail->gamma);
    ASSERT_TRUE (twice.isValid());
    EXPECT_EQ (twice.getWidth(), 112);
    EXPECT_FALSE (store.isCached ("pendeck|fader_cap_x36"));
    // Comparing images asks whether they share the same pixel data, so equality here means the cap
    // was reused, not drawn again alike.
    EXPECT_EQ (cap.get (*rail, 112, 88, juce::Colour (0xffffa94d), 1.00001f, rail->gamma), twice);
    EXPECT_FALSE (cap.pending);

    // One pixel more each way passes the ratio of 2.
    const auto larger = cap.get (*rail, 113, 89, juce::Colour (0xffffa94d), 1.0f, rail->gamma);
    EXPECT_TRUE (store.isCached ("pendeck|fader_cap_x36"));
    EXPECT_TRUE (store.isCached ("pendeck|fader_light_x36"));
    EXPECT_NE (larger, twice);

    // Another accent and intensity make a new cap; the shared master stays as decoded.
    const auto dimmer = cap.get (*rail, 112, 88, juce::Colour (0xff6fd8ff), 0.35f, rail->gamma);
    EXPECT_NE (dimmer, twice);
    EXPECT_EQ (checksum (store.master (*set, "fader_cap", 0)), masterBefore);
}
} // namespace

namespace
{
// The owner may delete the rail from inside onEditStart, while the rail's own handler is still
// running. After the hook returns, that handler must not touch its members again.
TEST_F (DepthRailTest, AnOwnerHookThatDeletesTheRailIsSurvived)
{
    using Action = std::function<void (DepthRail&)>;
    // The ways an edit can start: left press, right press, double click, wheel and arrow key.
    const Action actions[] = {
        [] (DepthRail& r) {
            r.mouseDown (MouseEvents (r).press ({40, 70}, mods::left));
        },
        [] (DepthRail& r) {
            r.mouseDown (MouseEvents (r).press ({40, 70}, mods::right));
        },
        [] (DepthRail& r) {
            r.mouseDoubleClick (MouseEvents (r).press ({40, 70}, mods::left, 2));
        },
        [] (DepthRail& r) {
            r.mouseWheelMove (MouseEvents (r).at ({40, 70}, mods::none), pendrel::test::wheelNotch (1));
        },
        [] (DepthRail& r) { (void) r.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)); },
    };
    for (const auto& act : actions)
    {
        rail->onEditStart = [this] { rail.reset(); };
        act (*rail);
        // Empty only if the hook ran, so this also proves that the action reached onEditStart.
        EXPECT_EQ (rail, nullptr);
        SetUp();
    }
    // No action went on to write after the deletion: the left press at x 40 alone would have set
    // about -88.6.
    EXPECT_EQ (value(), 25.0f);
}
} // namespace
