// The precision knob: both layouts, and what a host sees of its gestures.

#include "tests/editor/EditorFixture.h"
#include "tests/editor/KnobFixture.h"

#include "editor/face/ValueText.h"

namespace
{
using juce::Rectangle;
using pendrel::test::GestureLog;
using pendrel::test::KnobFixture;
using pendrel::test::MouseEvents;
namespace mods = pendrel::test::mods;
using Kind = GestureLog::Kind;

// These tests call the mouse and key handlers of the knob's slider and readout directly and
// compare the begin, value and end lines a GestureLog records from the parameter, which is what a
// host would see. The rule behind most of them is that each begin gets exactly one end, whether
// the gesture finishes by release, timeout, another interaction or the destruction of the knob.
// The layout tests need no events and compare bounds only. Events without a drag land on this
// point, the middle of the 64 px slider that art 56 gives at scale 1.
const juce::Point<float> middle{32.0f, 32.0f};

class PrecisionKnobTest : public KnobFixture
{
};

TEST_F (PrecisionKnobTest, PlainSideLayoutPutsTheKnobLeftOfNameAndReadout)
{
    auto knob = makeKnob ("a_age", 0.0, {}, tvnui::PrecisionKnob::side);
    knob->setBounds (0, 0, 100, 50);
    // The 36 px knob is centred in the height of 50: (50 - 36) / 2 = 7. The texts start 3 px to
    // its right and share the remaining 61; their heights of 14 and 26 make 40, which centred
    // starts at 5.
    EXPECT_EQ (knob->slider.getBounds(), Rectangle<int> (0, 7, 36, 36));
    EXPECT_EQ (knob->nameLabel.getBounds(), Rectangle<int> (39, 5, 61, 14));
    EXPECT_EQ (knob->readout.getBounds(), Rectangle<int> (39, 19, 61, 26));
    EXPECT_EQ (knob->nameLabel.getJustificationType(), juce::Justification::centredLeft);

    // Stacked and compact: name on top, readout at the bottom, the knob as large as allowed.
    knob->layout = tvnui::PrecisionKnob::stacked;
    // Setting the layout field moves nothing by itself. JUCE calls resized() only when the size
    // changes, so each new layout is followed by a different size.
    knob->setBounds (0, 0, 90, 120);
    EXPECT_EQ (knob->nameLabel.getBounds(), Rectangle<int> (0, 0, 90, 12));
    // The name takes 12 px at the top and the readout 24 at the bottom, which leaves 84 between
    // them. The 64 px knob is centred there, at 12 + 10 = 22, and across at (90 - 64) / 2 = 13.
    EXPECT_EQ (knob->slider.getBounds(), Rectangle<int> (13, 22, 64, 64));
    EXPECT_EQ (knob->readout.getBounds(), Rectangle<int> (0, 96, 90, 24));
    knob->layout = tvnui::PrecisionKnob::compact;
    knob->setBounds (0, 0, 80, 90);
    EXPECT_EQ (knob->slider.getBounds(), Rectangle<int> (21, 20, 38, 38));
}

struct PlacedCase
{
    const char* what;
    // Already scaled, unlike the art size and the offsets: 934 * 1.5 is the 1401 of the last row.
    juce::Point<float> centre;
    int art;
    // Top and bottom are offsets from the centre and width is the readout's; all three are
    // multiplied by the scale.
    float scale, top, bottom, width;
    // The bounds are in the parent's coordinates, the other three in the knob's own.
    Rectangle<int> bounds, ringArea, slider, readout;
};

TEST_F (PrecisionKnobTest, PlacedLayoutHoldsTheArtAndTextsAroundTheCentre)
{
    // clang-format off
    const PlacedCase cases[] = {
        // what          centre        art scale  top  bottom width  bounds                 ringArea            slider              readout
        {"Mix",        {934, 580},   56, 1.0f, -58, 58, 70, {891, 510, 86, 142},   {0, 27, 86, 86},    {11, 38, 64, 64},   {8, 115, 70, 26}},
        {"Swing",      {924, 758},   40, 1.0f, -46, 46, 58, {893, 700, 62, 118},   {0, 27, 62, 62},    {7, 34, 48, 48},    {2, 91, 58, 26}},
        {"Mix at 1.5", {1401, 870},  56, 1.5f, -58, 58, 70, {1336, 765, 130, 213}, {1, 41, 128, 128},  {17, 57, 96, 96},   {13, 173, 105, 39}},
    };
    // clang-format on
    for (const auto& c : cases)
    {
        auto knob = makeKnob ("mix");
        // Mix traced: the ring area is 56 * 1.5 + 2 = 86 wide, so the knob starts at 934 - 43 =
        // 891. The slider is the art plus 8, 64, at 43 - 32 = 11. The readout is centred 58 below
        // the centre, which lies at 70 inside the knob, so its top is 70 + 58 - 13 = 115.
        knob->place (c.centre, c.art, c.scale, c.top, c.bottom, c.width);
        EXPECT_EQ (knob->getBounds(), c.bounds) << c.what;
        EXPECT_EQ (knob->ringArea, c.ringArea) << c.what;
        EXPECT_EQ (knob->slider.getBounds(), c.slider) << c.what;
        EXPECT_EQ (knob->readout.getBounds(), c.readout) << c.what;
        EXPECT_FALSE (knob->nameLabel.isVisible());
        EXPECT_FALSE (knob->slider.selfPaint);
        EXPECT_TRUE (knob->readout.styled);
    }
}

TEST_F (PrecisionKnobTest, DoubleClickReturnsToTheDefaultInsideOneHostGesture)
{
    // A reset value other than the parameter's default (22 %): the double click goes to the default.
    auto knob = placedKnob ("mix", 56, 40.0);
    ASSERT_FLOAT_EQ (parameter ("mix").convertFrom0to1 (parameter ("mix").getDefaultValue()), 22.0f);
    setValue ("mix", 60.0f);
    // Created after the value is set, so that change is not in the log.
    GestureLog log ({&parameter ("mix")});
    MouseEvents mouse (knob->slider);

    // As the framework delivers a double click: two presses and releases, then the double click.
    knob->slider.mouseDown (mouse.press (middle, mods::left));
    knob->slider.mouseUp (mouse.at (middle, mods::left));
    knob->slider.mouseDown (mouse.press (middle, mods::left, 2));
    knob->slider.mouseUp (mouse.at (middle, mods::left));
    knob->slider.mouseDoubleClick (mouse.press (middle, mods::left, 2));

    // The two presses each leave an empty begin and end; only the third pair, from the double
    // click, carries a value.
    EXPECT_EQ (log.lines(), (std::vector<std::string>{"begin mix", "end mix", "begin mix", "end mix", "begin mix",
                                                      "value mix 22.00", "end mix"}));

    // Disabled, nothing happens.
    setValue ("mix", 60.0f);
    knob->setKnobEnabled (false);
    // Drops the line that setting the value to 60 has just logged.
    log.clear();
    knob->slider.mouseDoubleClick (mouse.press (middle, mods::left, 2));
    EXPECT_TRUE (log.events().empty());
    EXPECT_FLOAT_EQ (value ("mix"), 60.0f);
}

TEST_F (PrecisionKnobTest, AWheelBurstIsOneGestureThatAPressEndsAtOnce)
{
    auto knob = placedKnob ("mix");
    GestureLog log ({&parameter ("mix")});
    MouseEvents mouse (knob->slider);
    // The events carry made-up times, so the test decides which count as separate notches without
    // waiting.
    const auto t0 = juce::Time::getCurrentTime();

    for (int i = 0; i < 3; ++i)
        knob->slider.mouseWheelMove (mouse.at (middle, mods::none, t0 + juce::RelativeTime::milliseconds (40 * i)),
                                     pendrel::test::wheelNotch (+1));
    // The framework may hand the same event over twice; it counts once.
    knob->slider.mouseWheelMove (mouse.at (middle, mods::none, t0 + juce::RelativeTime::milliseconds (80)),
                                 pendrel::test::wheelNotch (+1));

    // From 22 the first notch goes to the next multiple of 5, 25, and later ones add 5. The
    // repeated event has the same time as the third and adds nothing. There is no end yet because
    // no messages have run.
    EXPECT_EQ (log.lines(),
               (std::vector<std::string>{"begin mix", "value mix 25.00", "value mix 30.00", "value mix 35.00"}));
    ASSERT_TRUE (pendrel::test::pumpUntil ([&] { return log.count (Kind::end) == 1; }));
    // The burst stays open for at least 400 ms after its last value, then closes by itself.
    EXPECT_GE (log.last (Kind::end)->timeMs - log.last (Kind::value)->timeMs, 400u);
    EXPECT_EQ (log.count (Kind::begin), 1);

    // A press in the middle of a burst ends its gesture before the drag begins its own.
    log.clear();
    // Two seconds on, so this is not taken for a repeat of an earlier event.
    knob->slider.mouseWheelMove (mouse.at (middle, mods::none, t0 + juce::RelativeTime::seconds (2)),
                                 pendrel::test::wheelNotch (-1));
    knob->slider.mouseDown (mouse.press (middle, mods::left));
    EXPECT_EQ (log.lines(), (std::vector<std::string>{"begin mix", "value mix 30.00", "end mix", "begin mix"}));
    knob->slider.mouseUp (mouse.at (middle, mods::left));
    // One end for the wheel burst and one for the drag; the log was cleared after the first burst.
    EXPECT_EQ (log.count (Kind::end), 2);
}

TEST_F (PrecisionKnobTest, AKnobDestroyedByItsInteractionHookStopsThatGesture)
{
    using Gesture = std::function<void (tvnui::PrecisionKnob::Slider&, MouseEvents&)>;
    // Each entry is one way into the slider that calls the interaction hook. The key handler must
    // also return false, because the knob that would have used the key is gone.
    const std::pair<const char*, Gesture> gestures[] = {
        {"press", [] (auto& s, auto& m) { s.mouseDown (m.press (middle, mods::left)); }},
        {"right press", [] (auto& s, auto& m) { s.mouseDown (m.press (middle, mods::right)); }},
        {"double click", [] (auto& s, auto& m) { s.mouseDoubleClick (m.press (middle, mods::left, 2)); }},
        {"wheel",
         [] (auto& s, auto& m) { s.mouseWheelMove (m.at (middle, mods::none), pendrel::test::wheelNotch (1)); }},
        {"key", [] (auto& s, auto&) { EXPECT_FALSE (s.keyPressed (juce::KeyPress (juce::KeyPress::upKey))); }},
    };
    for (const auto& [what, gesture] : gestures)
    {
        auto knob = placedKnob ("mix");
        GestureLog log ({&parameter ("mix")});
        MouseEvents mouse (knob->slider);
        // The hook destroys the knob while the slider's handler is still on the stack, so the
        // handler may not touch its members once the hook returns. The slider and the mouse
        // helper's target are dead from then on, and only the log is read.
        knob->onInteraction = [&knob] { knob.reset(); };
        gesture (knob->slider, mouse);
        EXPECT_EQ (knob, nullptr) << what;
        // The hook runs before the host gesture begins; otherwise a begin would be logged here.
        EXPECT_TRUE (log.events().empty()) << what;
    }
}

TEST_F (PrecisionKnobTest, TypedValueIsOneUndoStepAndAPressDropsTypedText)
{
    auto knob = placedKnob ("mix");
    auto& readout = knob->readout;

    readout.beginEdit();
    ASSERT_TRUE (readout.isEditing());
    EXPECT_EQ (readout.getTextEditor().getText(), "22 %");
    // Typed without its unit, though the field opened with "22 %".
    readout.getTextEditor().setText ("35", false);
    EXPECT_TRUE (readout.getTextEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (pendrel::test::pumpUntil ([&] { return !readout.isEditing(); })); // Return posts a message
    EXPECT_FALSE (readout.isEditing());
    EXPECT_FLOAT_EQ (value ("mix"), 35.0f);

    // The tree records the change on its timer, which a slow (sanitized, busy) run may reach late.
    ASSERT_TRUE (pendrel::test::pumpUntil ([&] { return processor.undoGuard.canUndo(); }));
    // Gives a second undo step time to be recorded, so that the canUndo() check after the undo
    // would catch it.
    pendrel::test::pumpMessages (50);
    EXPECT_TRUE (processor.undoGuard.undo());
    pendrel::test::pumpUntil ([&] { return juce::approximatelyEqual (value ("mix"), 22.0f); });
    EXPECT_FLOAT_EQ (value ("mix"), 22.0f);
    EXPECT_FALSE (processor.undoGuard.canUndo()) << "the typed value took more than one undo step";

    // Pressing the knob while typing drops the text and starts the drag.
    GestureLog log ({&parameter ("mix")});
    readout.beginEdit();
    readout.getTextEditor().setText ("80", false);
    MouseEvents mouse (knob->slider);
    knob->slider.mouseDown (mouse.press (middle, mods::left));
    EXPECT_FALSE (readout.isEditing());
    // The typed 80 is dropped, not committed, and the press alone does not move the value.
    EXPECT_FLOAT_EQ (value ("mix"), 22.0f);
    EXPECT_TRUE (knob->slider.dragging);
    EXPECT_EQ (log.lines(), (std::vector<std::string>{"begin mix"}));

    // The readout cannot open while the drag's hooks run, and an entry closes the drag.
    readout.beginEdit();
    // Opening the entry ends the running drag first, so the log gets its end although the button
    // was never released.
    EXPECT_TRUE (readout.isEditing());
    EXPECT_FALSE (knob->slider.dragging);
    EXPECT_EQ (log.count (Kind::end), 1);
    knob->closeEntry();
    EXPECT_FALSE (readout.isEditing());
}

TEST_F (PrecisionKnobTest, DisablingClosesTheEntryAndModifiedArrowsGoToTheParent)
{
    auto knob = placedKnob ("mix");
    knob->readout.beginEdit();
    ASSERT_TRUE (knob->readout.isEditing());
    EXPECT_TRUE (knob->setKnobEnabled (false));
    EXPECT_FALSE (knob->readout.isEditing());
    EXPECT_FALSE (knob->isEnabled());
    // Disabling an already disabled knob returns true as well, so the result does not tell whether
    // anything changed.
    EXPECT_TRUE (knob->setKnobEnabled (false));
    EXPECT_TRUE (knob->setKnobEnabled (true));

    // Hiding closes it too.
    knob->setVisible (true);
    knob->readout.beginEdit();
    knob->setVisible (false);
    EXPECT_FALSE (knob->readout.isEditing());
    knob->setVisible (true);

    // A key press that returns false goes on to the parent component in JUCE, which leaves these
    // combinations free for shortcuts there. Shift counts as fine only without Ctrl or Alt.
    for (const int modifier : {mods::ctrl, mods::alt, mods::ctrl | mods::shift})
        EXPECT_FALSE (knob->slider.keyPressed (juce::KeyPress (juce::KeyPress::upKey, modifier, 0))) << modifier;
    EXPECT_FLOAT_EQ (value ("mix"), 22.0f);

    EXPECT_TRUE (knob->slider.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    // The arrows use the wheel's grid: 22 goes up to 25, then Shift with down takes a fine step of
    // 1 to 24.
    EXPECT_FLOAT_EQ (value ("mix"), 25.0f);
    EXPECT_TRUE (knob->slider.keyPressed (juce::KeyPress (juce::KeyPress::downKey, mods::shift, 0)));
    EXPECT_FLOAT_EQ (value ("mix"), 24.0f);
    // Key steps leave a step gesture open, and closeEntry() ends it as well as a text entry.
    knob->closeEntry();
    EXPECT_FALSE (knob->slider.isStepGestureOpen());
}

TEST_F (PrecisionKnobTest, ShiftDragsFineFromTheEventItIsHeldOn)
{
    auto plain = makeKnob ("mix");
    plain->place ({934.0f, 580.0f}, 56, 1.0f, -58.0f, 58.0f, 70.0f);
    auto& slider = plain->slider;
    MouseEvents mouse (slider);

    slider.mouseDown (mouse.press (middle, mods::left));
    slider.mouseDrag (mouse.at (middle.translated (0, -40), mods::left));
    const float coarse = value ("mix") - 22.0f;
    // Moves another 40 px, as far as the plain move before it, so only Shift can account for the
    // difference. The button stays down, which makes both halves one drag.
    slider.mouseDrag (mouse.at (middle.translated (0, -80), mods::left | mods::shift));
    const float fine = value ("mix") - 22.0f - coarse;
    slider.mouseUp (mouse.at (middle.translated (0, -80), mods::left));

    EXPECT_GT (coarse, 0.0f);
    EXPECT_GT (fine, 0.0f);
    // Only a loose bound; the next test measures the exact factor.
    EXPECT_LT (fine, coarse * 0.5f) << "the shifted half of the drag moved as far as the plain half";
}

TEST_F (PrecisionKnobTest, AFineDragTravelsTheFineFactorOfAPlainOneAtEverySpeed)
{
    // The knob drags by velocity, where every move at or below the threshold counts as the
    // slowest: a shrunken move must not travel as far as a whole one.
    auto knob = placedKnob ("mix");
    auto& slider = knob->slider;
    const double factor = slider.feel.fineDragFactor;
    ASSERT_TRUE (slider.getVelocityBasedMode());

    // Drags upwards in equal moves and returns the change in percent. Every run starts again from
    // 30, so plain and fine runs can be compared, and each position is measured from the press,
    // not from the last move.
    auto travel = [&] (int moves, float step, int modifiers)
    {
        setValue ("mix", 30.0f);
        MouseEvents mouse (slider);
        slider.mouseDown (mouse.press (middle, mods::left | modifiers));
        for (int i = 1; i <= moves; ++i)
            slider.mouseDrag (mouse.at (middle.translated (0.0f, -step * (float) i), mods::left | modifiers));
        slider.mouseUp (mouse.at (middle.translated (0.0f, -step * (float) moves), mods::left | modifiers));
        return (double) value ("mix") - 30.0;
    };

    struct Case
    {
        int moves;
        float step;
    };
    // From many slow moves to a few fast ones: 100 px, 60 px and 100 px in all.
    for (const auto c : {Case{100, 1.0f}, Case{10, 6.0f}, Case{4, 25.0f}})
    {
        SCOPED_TRACE (juce::String (c.moves) + " moves of " + juce::String (c.step) + " px");
        const double plain = travel (c.moves, c.step, mods::none);
        // Takes the fine modifier from the toolkit instead of naming a key.
        const double fine = travel (c.moves, c.step, tovik2::ui::gestureModifiers().first);
        // The ratio below divides by this, and a tiny travel would make it meaningless.
        ASSERT_GT (plain, 1.0);
        // The tolerance is relative: a factor of 0.2 would allow 0.17 to 0.23.
        EXPECT_NEAR (fine / plain, factor, 0.15 * factor) << plain << " % plain, " << fine << " % fine";
    }
    // The knob keeps the velocity feel it was given.
    EXPECT_DOUBLE_EQ (slider.getVelocitySensitivity(), 0.85);
}

TEST_F (PrecisionKnobTest, AKnobDestroyedInTheMiddleOfADragEndsItsHostGesture)
{
    auto knob = placedKnob ("mix");
    GestureLog log ({&parameter ("mix")});
    MouseEvents mouse (knob->slider);
    knob->slider.mouseDown (mouse.press (middle, mods::left));
    knob->slider.mouseDrag (mouse.at (middle.translated (0, -30), mods::left));
    // The button is still down, so the end counted below can only come from the knob's
    // destruction.
    ASSERT_EQ (log.count (Kind::end), 0);
    knob.reset();
    EXPECT_EQ (log.count (Kind::begin), 1);
    EXPECT_EQ (log.count (Kind::end), 1);
}

using pendrel::test::EditorFixture;

TEST_F (EditorFixture, ClosingTheEditorInTheMiddleOfADragEndsItsHostGesture)
{
    auto& knob = *editor->globalKnobs[TolvaneDelayAudioProcessorEditor::mixKnob];
    GestureLog log ({processor.parameters.getParameter ("mix")});
    MouseEvents mouse (knob.slider);
    knob.slider.mouseDown (mouse.press (middle, mods::left));
    knob.slider.mouseDrag (mouse.at (middle.translated (0, -30), mods::left));
    ASSERT_EQ (log.count (Kind::begin), 1);
    ASSERT_EQ (log.count (Kind::end), 0);

    // The knob reference is dead after this line. The log stays usable because the parameter
    // belongs to the processor, which outlives the editor.
    editor.reset();
    EXPECT_EQ (log.count (Kind::end), 1);
    // Nothing reaches the host after the end, not even a late value.
    EXPECT_EQ (log.events().back().kind, Kind::end);
}

TEST_F (EditorFixture, GlobalKnobsShowTheirValuesInTheirOwnFormats)
{
    const std::pair<int, const char*> shown[] = {
        {TolvaneDelayAudioProcessorEditor::mixKnob, "22 %"},
        {TolvaneDelayAudioProcessorEditor::outputKnob, "0 dB"},
        {TolvaneDelayAudioProcessorEditor::nudgeKnob, "0 ms"},
        {TolvaneDelayAudioProcessorEditor::attackKnob, "5 ms"},
        {TolvaneDelayAudioProcessorEditor::releaseKnob, "250 ms"},
        {TolvaneDelayAudioProcessorEditor::swingKnob, "50 %"},
    };
    // No value is set first, so these are the values a new processor starts with. Number and unit
    // are separate parts of the styled readout and are joined here with a space.
    for (const auto& [slot, text] : shown)
    {
        auto& knob = *editor->globalKnobs[(size_t) slot];
        EXPECT_EQ (knob.readout.styledLayout().number + " " + knob.readout.styledLayout().unit, text);
        EXPECT_TRUE (knob.placed);
        EXPECT_EQ (knob.readout.getTooltip(), knob.slider.getTooltip());
    }
}
} // namespace
