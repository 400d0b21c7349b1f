// The engine column inside the editor on a real processor: what differs between A and B, the
// enabled states, controller learn on its keys, the value formats, the hairline, the layout, and
// the machine keys' clicks and wheel ending what the echo stage had open.

#include "tests/editor/EditorFixture.h"
#include "tests/editor/OpenEntry.h"
#include "tests/support/ImageProbes.h"
#include "tests/support/MouseEvents.h"
#include "toolkit/ui/ControllerHooks.h"

namespace pendrel::test
{
namespace
{
// Reads the parameter id that a control carries as a component property. A control without the
// property gives an empty string.
juce::String controllerId (const juce::Component& c)
{
    return c.getProperties()[tovik2::ui::controllerParameterProperty].toString();
}

/** Everything a control of the column says about itself, with the engine's prefix taken out
    of parameter ids. */
juce::StringArray describe (EngineColumn& column)
{
    juce::StringArray out;
    // Cuts up to and including the first underscore, so "a_age" and "b_age" both become "age" and
    // the two columns can be compared line by line. An id without an underscore would come out
    // empty.
    auto id = [&] (const juce::Component& c) { return controllerId (c).fromFirstOccurrenceOf ("_", false, false); };
    auto knob = [&] (tvnui::PrecisionKnob& k)
    {
        const auto& f = k.slider.feel;
        // The sample value 12.345 goes through the slider's own formatter, so a difference in
        // units or decimals shows up as a difference in text. The reset value is left out because
        // the engines may differ there; the column B test checks resets from a table.
        out.add (id (k.slider) + " " + k.name + " " + k.slider.getTooltip() + " " + juce::String (k.layout) + " " +
                 juce::String (f.mode) + " " + juce::String (f.step) + " " + juce::String (f.fineStep) + " " +
                 juce::String (f.origin) + " " + juce::String (f.gridStep) + " " + juce::String (f.defaultTolerance) +
                 " " + k.slider.getTextFromValue (12.345));
    };
    // Feedback goes in first and the row knobs follow in row order, which puts the knob of row r
    // at index r + 1. The column B test relies on that to find the width entry.
    knob (*column.feedbackKnob);
    for (auto& k : column.knobs)
        knob (*k);
    for (auto* key : {&column.noiseKey, &column.reverseKey})
        out.add (id (*key) + " " + key->getButtonText() + " " + key->getTooltip() + " " + key->part);
    for (auto& cap : column.machineBay.caps)
        out.add (id (*cap) + " " + cap->getTooltip());
    for (auto* word : {column.filterWord.get(), column.pitchModeWord.get()})
        out.add (word->parameter->getParameterID().fromFirstOccurrenceOf ("_", false, false) + " " +
                 word->getTooltip());
    out.add (id (*column.depthRail) + " " + column.depthRail->name);
    return out;
}

// Returns the knob's reset value after checking that the slider's double-click value agrees with
// it. The two are stored separately, and a mismatch would make a double click land somewhere other
// than the declared reset.
double resetOf (tvnui::PrecisionKnob& knob)
{
    EXPECT_NEAR (knob.slider.getDoubleClickReturnValue(), knob.slider.feel.resetValue, 1e-3) << knob.name;
    return knob.slider.feel.resetValue;
}
} // namespace

TEST_F (EditorFixture, ColumnBDiffersFromAOnlyInPrefixResetsAndTheWidthTooltip)
{
    auto& a = *editor->columns[0];
    auto& b = *editor->columns[1];
    EXPECT_EQ (controllerId (a.knobs[EngineColumn::ageRow]->slider), "a_age");
    EXPECT_EQ (controllerId (b.knobs[EngineColumn::ageRow]->slider), "b_age");
    EXPECT_EQ (controllerId (b.noiseKey), "b_noise");
    // The machine keys share one parameter, so whichever cap is picked must carry the character
    // id.
    EXPECT_EQ (controllerId (*b.machineBay.caps[3]), "b_character");

    auto da = describe (a), db = describe (b);
    // Asserted, since the lines below index both lists at the same place.
    ASSERT_EQ (da.size(), db.size());
    // The 1 skips the feedback entry that describe puts ahead of the rows.
    const int width = 1 + EngineColumn::widthRow;
    EXPECT_NE (da[width], db[width]);
    EXPECT_TRUE (da[width].contains ("A is the mono center")) << da[width];
    EXPECT_TRUE (db[width].contains ("how wide B's side echoes are")) << db[width];
    da.remove (width);
    db.remove (width);
    // With the width entry gone from both lists, a difference in any other text, step, tooltip or
    // format fails here.
    EXPECT_EQ (da, db);

    struct Reset
    {
        tvnui::PrecisionKnob *a, *b;
        double ra, rb;
    };
    // Expected resets, engine A's then engine B's. Freq and width are listed although both engines
    // have the same value, so that a change to one side alone is caught.
    const Reset resets[] = {
        {a.feedbackKnob.get(), b.feedbackKnob.get(), 38, 25},
        {a.knobs[EngineColumn::ageRow].get(), b.knobs[EngineColumn::ageRow].get(), 30, 35},
        {a.knobs[EngineColumn::driveRow].get(), b.knobs[EngineColumn::driveRow].get(), 12, 8},
        {a.knobs[EngineColumn::freqRow].get(), b.knobs[EngineColumn::freqRow].get(), 2000, 2000},
        {a.knobs[EngineColumn::diffuseRow].get(), b.knobs[EngineColumn::diffuseRow].get(), 8, 0},
        {a.knobs[EngineColumn::widthRow].get(), b.knobs[EngineColumn::widthRow].get(), 100, 100},
        {a.knobs[EngineColumn::levelRow].get(), b.knobs[EngineColumn::levelRow].get(), 0, -3},
    };
    for (const auto& r : resets)
    {
        EXPECT_DOUBLE_EQ (resetOf (*r.a), r.ra) << r.a->name;
        EXPECT_DOUBLE_EQ (resetOf (*r.b), r.rb) << r.b->name;
    }
}

TEST_F (EditorFixture, ColumnFormatsShowWhatCanBeTypedBack)
{
    auto& knobs = editor->columns[0]->knobs;
    // Pan rounds halves to even: 0.5 -> 0, shown as C, 1.5 -> 2 and 2.5 -> 2. Frequency changes
    // unit at 1000, and the four decimals in kHz keep the 0.1 Hz resolution it had below. A pitch
    // of 0.004 would print as 0.00, so it reads Off.
    const struct
    {
        int row;
        double value;
        const char* text;
    } cases[] = {
        {EngineColumn::panRow, 0.5, "C"},
        {EngineColumn::panRow, 1.5, "R2"},
        {EngineColumn::panRow, -2.5, "L2"},
        {EngineColumn::freqRow, 999.9, "999.9 Hz"},
        {EngineColumn::freqRow, 1000.0, "1.0000 kHz"},
        {EngineColumn::pitchRow, 0.004, "Off"},
        {EngineColumn::pitchRow, -7.0, "-7.00 st"},
        {EngineColumn::levelRow, -3.0, "-3.0 dB"},
        {EngineColumn::resRow, 15.0, "15.0 %"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (knobs[(size_t) c.row]->slider.getTextFromValue (c.value), c.text) << c.value;
}

TEST_F (EditorFixture, RoutingFilterAndShortDelaysDisableTheirKnobs)
{
    auto& a = *editor->columns[0];
    auto& b = *editor->columns[1];
    auto enabled = [] (EngineColumn& c, int row) { return c.knobs[(size_t) row]->isEnabled(); };

    // Defaults: Dual routing, filters off, no short delay.
    for (auto* c : {&a, &b})
    {
        EXPECT_FALSE (enabled (*c, EngineColumn::freqRow));
        EXPECT_FALSE (enabled (*c, EngineColumn::resRow));
        EXPECT_TRUE (enabled (*c, EngineColumn::diffuseRow));
        EXPECT_TRUE (enabled (*c, EngineColumn::panRow));
        EXPECT_TRUE (enabled (*c, EngineColumn::widthRow));
    }

    setRaw ("routing", 3.0f); // Mid/Side
    // The short-delay flag is written straight into the meters, for engine A alone. Storing it
    // does not refresh the knobs, so updateControls is called by hand afterwards.
    processor.router.meters.shortModeA.store (1.0f);
    EXPECT_TRUE (a.updateControls());
    EXPECT_TRUE (b.updateControls());
    // Mid/Side takes pan away from both engines but width from A alone. Diffuse goes off on A
    // because of the short-delay flag, and B keeps it since its own flag was not touched.
    EXPECT_FALSE (enabled (a, EngineColumn::panRow));
    EXPECT_FALSE (enabled (a, EngineColumn::widthRow));
    EXPECT_FALSE (enabled (b, EngineColumn::panRow));
    EXPECT_TRUE (enabled (b, EngineColumn::widthRow));
    EXPECT_FALSE (enabled (a, EngineColumn::diffuseRow));
    EXPECT_TRUE (enabled (b, EngineColumn::diffuseRow));

    // Filter on, then off again with an exact entry open on Freq.
    setRaw ("a_filterType", 2.0f);
    a.updateControls();
    EXPECT_TRUE (enabled (a, EngineColumn::freqRow));
    EXPECT_TRUE (enabled (a, EngineColumn::resRow));
    auto& freq = *a.knobs[EngineColumn::freqRow];
    freq.readout.beginEdit();
    ASSERT_TRUE (freq.readout.isEditing());
    // The text is typed but not committed. If closing the entry applied it, the frequency checked
    // further down would be 440 and not the default 2000.
    freq.readout.getTextEditor().setText ("440");

    setRaw ("a_filterType", 0.0f);
    EXPECT_TRUE (a.updateControls());
    EXPECT_FALSE (freq.readout.isEditing());
    EXPECT_FALSE (enabled (a, EngineColumn::freqRow));
    EXPECT_FALSE (enabled (a, EngineColumn::resRow));
    // Closed, not applied.
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("a_filterFreq")->load(), 2000.0f);

    // A column that goes out of sight drops its entries too.
    auto& age = *a.knobs[EngineColumn::ageRow];
    age.readout.beginEdit();
    ASSERT_TRUE (age.readout.isEditing());
    // Hiding the column is enough by itself: the knob is still enabled and updateControls is not
    // called in between.
    a.setVisible (false);
    EXPECT_FALSE (age.readout.isEditing());
}

TEST_F (EditorFixture, EveryColumnKeyAndTheTabOfferControllerLearnForTheirOwnParameter)
{
    showOnDesktop();
    // A popup closes itself while no window of the program has the keyboard focus.
    ASSERT_TRUE (focusOnDesktop (*editor));
    auto& column = *editor->columns[0];
    auto& desktop = juce::Desktop::getInstance();

    // Each control is paired with the parameter it must offer. The machine keys are added below
    // with one shared id, since they are choices of a single parameter.
    std::vector<std::pair<juce::Component*, juce::String>> keys{{&column.noiseKey, "a_noise"},
                                                                {&column.reverseKey, "a_reverse"}};
    for (auto& cap : column.machineBay.caps)
        keys.emplace_back (cap.get(), "a_character");
    // The engine tab stands for the engine's on switch.
    keys.emplace_back (editor->tabs[0].get(), "a_on");

    for (auto& [key, id] : keys)
    {
        // Column A is the selected engine's, so its keys are on screen; the popup needs a showing
        // target.
        ASSERT_TRUE (key->isShowing()) << id;
        // The right press opens a menu of its own.
        const int windowsBefore = desktop.getNumComponents();
        MouseEvents mouse (*key);
        key->mouseDown (mouse.press (key->getLocalBounds().getCentre().toFloat(), mods::right));
        // The menu opens as a desktop component of its own, so a count above the one taken before
        // the press shows that it appeared. The message loop has to run for that, hence the wait.
        EXPECT_TRUE (pumpUntil ([&] { return desktop.getNumComponents() > windowsBefore; })) << id;
        juce::PopupMenu::dismissAllActiveMenus();
        // Dismissal needs the message loop as well. Without the wait, the next key's starting
        // count could still include this menu, and its own menu would then go unnoticed.
        pumpUntil ([&] { return desktop.getNumComponents() == windowsBefore; });

        // That menu's learn item starts learning this key's parameter.
        juce::PopupMenu menu;
        ASSERT_TRUE (tovik2::ui::addControllerLearnItem (menu, *key)) << id;
        juce::PopupMenu::MenuItemIterator items (menu);
        // The iterator starts ahead of the first item, so next() has to succeed before getItem()
        // may be read.
        ASSERT_TRUE (items.next());
        EXPECT_EQ (items.getItem().text, "Learn controller");
        items.getItem().action();
        EXPECT_EQ (processor.midiLearn.getLearnTarget(), id);
        // Learning is stopped after each key so that the next one starts without a target, and a
        // match can come only from its own menu item.
        processor.midiLearn.stopListening();
    }
}

TEST_F (EditorFixture, ColumnChildrenSitAtTheirCanvasPlacesAndTheHairlineStaysOnePixel)
{
    for (const float s : {1.0f, 1.5f})
    {
        editor->setSize (juce::roundToInt (1240 * s), juce::roundToInt (840 * s));
        auto& column = *editor->columns[0];
        const auto at = column.getPosition();
        auto R = [s] (float v) { return juce::roundToInt (v * s); };
        // Scales and rounds a canvas rectangle, then moves it into the column's coordinates. At
        // 1.5 the time block (18, 508, 228, 134) becomes (27, 762, 342, 201), and less the
        // column's corner (0, 693) it sits at (27, 69).
        auto rect = [&] (float x, float y, float w, float h)
        { return juce::Rectangle<int> (R (x), R (y), R (w), R (h)) - at; };
        EXPECT_EQ (column.getBounds(), juce::Rectangle<int> (R (0), R (462), R (880), R (378)));
        EXPECT_EQ (column.timeBlock.getBounds(), rect (18, 508, 228, 134)) << s;
        // The canvas origin as seen from inside the block: at scale 1 the column is at (0, 462)
        // and the block at (18, 46) within it, which gives (-18, -508).
        EXPECT_EQ (column.timeBlock.canvasOrigin, -at - column.timeBlock.getPosition()) << s;
        EXPECT_EQ (column.depthRail->getBounds(), rect (367, 510, 236, 108)) << s;
        EXPECT_TRUE (column.depthRail->placed);
        // Centres are kept as unrounded floats, with just the column's rounded corner taken off.
        // The art size stays in canvas units and does not grow with the editor.
        EXPECT_EQ (column.feedbackKnob->centre, juce::Point<float> (306 * s, 580 * s) - at.toFloat()) << s;
        EXPECT_EQ (column.feedbackKnob->artSize, 84);
        const float xs[] = {58, 132, 262, 336, 466, 540, 670, 744, 818};
        for (size_t i = 0; i < 9; ++i)
        {
            EXPECT_EQ (column.knobs[i]->centre, juce::Point<float> (xs[i] * s, 758 * s) - at.toFloat()) << i;
            EXPECT_EQ (column.knobs[i]->artSize, 56);
        }
        EXPECT_EQ (column.filterWord->getY(), R (668) - at.y);
        // Just a lower bound for the words' x, unlike the exact rectangles above.
        EXPECT_GT (column.filterWord->getX(), R (228 + 30) - at.x);
        EXPECT_GT (column.pitchModeWord->getX(), R (432 + 30) - at.x);
        EXPECT_FALSE (column.noiseKey.getBounds().isEmpty());
        EXPECT_FALSE (column.machineBay.getBounds().isEmpty());
        EXPECT_GT (column.noiseKey.getX(), column.reverseKey.getRight() - 4);
    }

    // The hairline at y = 660 between the keys and the captions: one row of pixels at any size.
    for (const float s : {1.0f, 1.5f, 2.0f})
    {
        // The column is scaled and placed directly, not through the editor, whose size limits end
        // at 1.5. That lets the hairline be tried at 2.
        auto& column = *editor->columns[0];
        column.scale = s;
        column.setBounds (juce::Rectangle<int> (0, juce::roundToInt (462 * s), juce::roundToInt (880 * s),
                                                juce::roundToInt (378 * s)));
        // The image starts fully transparent and paint is called on the column alone, without its
        // children, so any pixel with alpha was drawn by the column itself.
        juce::Image image (juce::Image::ARGB, column.getWidth(), column.getHeight(), true);
        {
            juce::Graphics g (image);
            column.paint (g);
        }
        const int x = juce::roundToInt (200 * s);
        int rows = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            if (alphaAt (image, x, y) > 0)
                ++rows;
        EXPECT_EQ (rows, 1) << s;
        // Row 660 of the canvas, moved into the column: at 1.5 that is 990 - 693 = 297. The exact
        // alpha matters as much as the row count, because a line lying between two rows would be
        // spread over both with less alpha in each.
        EXPECT_EQ (alphaAt (image, x, juce::roundToInt (660 * s) - column.getY()), 0x14) << s;
    }
}
TEST_F (EditorFixture, AMachineKeyClickOrWheelEndsWhatTheStageHadOpen)
{
    showOnDesktop();
    auto& machine = *processor.parameters.getParameter ("a_character");
    // Reads the machine afresh at each call. The parameter stores a value from 0 to 1, so it is
    // converted to a choice index and rounded to remove float error.
    auto index = [&machine] { return juce::roundToInt (machine.convertFrom0to1 (machine.getValue())); };
    auto& bay = editor->columns[0]->machineBay;
    auto& lit = *bay.caps[(size_t) index()];
    const auto centre = lit.getLocalBounds().getCentre().toFloat();
    MouseEvents mouse (lit);

    // A click on the lit key changes nothing, but it is the user's move all the same.
    openStageEntry (*editor);
    lit.mouseDown (mouse.press (centre, mods::left));
    lit.mouseUp (mouse.at (centre, mods::none));
    EXPECT_FALSE (editor->stage.isWheelGestureOpen());
    // One bit per machine, so index 2 would give a mask of 4. Comparing the whole mask also proves
    // that no second key is lit.
    EXPECT_EQ (bay.litMask, 1 << index());

    // The wheel over the machine keys steps the machine, as the shortcut sheet says.
    const int before = index();
    openStageEntry (*editor);
    // A notch of -1 raises the index by one. The stage entry was opened again just above because
    // the click had already closed the first one. The event goes to the same cap as before, which
    // is no longer the lit one afterwards.
    lit.mouseWheelMove (mouse.at (centre, mods::none), wheelNotch (-1));
    EXPECT_FALSE (editor->stage.isWheelGestureOpen());
    EXPECT_EQ (index(), before + 1);
    EXPECT_EQ (bay.litMask, 1 << index());
}
} // namespace pendrel::test
