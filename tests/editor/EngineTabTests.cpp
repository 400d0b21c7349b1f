// The engine tabs: summary text, the lamp's hot zone and toggle, selection by click and key,
// the character table, what a tab paints, and the editor's accent and columns following the
// selected engine.

#include "tests/editor/EditorFixture.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/GestureLog.h"
#include "tests/support/ImageProbes.h"
#include "editor/face/ProductArt.h"
#include "tests/support/MouseEvents.h"

namespace pendrel::test
{
namespace
{
using Tab = TolvaneDelayAudioProcessorEditor::EngineTab;

// Paints the tab alone onto a transparent image in its own coordinates, so alpha tells what the
// tab drew, with nothing of the editor behind it.
juce::Image snapshot (Tab& tab)
{
    juce::Image image (juce::Image::ARGB, tab.getWidth(), tab.getHeight(), true);
    juce::Graphics g (image);
    tab.paint (g);
    return image;
}

// The strongest alpha in an area, with the right and bottom edges excluded and 0 for an empty
// area. It suits glyphs and lamp art, where antialiasing makes it uncertain which single pixel is
// fully covered.
int maxAlpha (const juce::Image& image, juce::Rectangle<int> area)
{
    int best = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = std::max (best, alphaAt (image, x, y));
    return best;
}
/** The tab's texts are the same whatever decimal mark the host's locale has. */
class TabTexts : public InBothLocales<EditorFixture>
{
};

INSTANTIATE_TEST_SUITE_P (Locales, TabTexts, ::testing::Values (false, true), localeName);
} // namespace

TEST_P (TabTexts, TabSummaryShowsTheMachineAndTheTimeOrDivision)
{
    auto& tab = *editor->tabs[0];
    EXPECT_EQ (tab.characterName, "Tape");
    EXPECT_EQ (tab.timeText, "1/4"); // synced by default

    setRaw ("a_sync", 0.0f);
    // The unit is chosen from the unrounded time: 999.6 is below 1000, so it stays in milliseconds
    // even though it then prints as 1000 ms, while exactly 1000 turns into 1.00 s.
    const struct
    {
        float ms;
        const char* text;
    } times[] = {{1500.0f, "1.50 s"}, {1000.0f, "1.00 s"}, {999.6f, "1000 ms"}, {375.4f, "375 ms"}, {1.0f, "1 ms"}};
    for (const auto& t : times)
    {
        setRaw ("a_time", t.ms);
        tab.engineSummary();
        EXPECT_EQ (tab.timeText, t.text) << t.ms;
    }

    // Synced: the division's label, whatever the free time.
    setRaw ("a_sync", 1.0f);
    // The free time is still 1 ms from the last case, so a label of 1/1D shows that it is ignored
    // while synced.
    setRaw ("a_division", 20.0f);
    tab.engineSummary();
    EXPECT_EQ (tab.timeText, "1/1D");

    // A raw value between the words rounds half away from zero and clamps.
    processor.parameters.getRawParameterValue ("a_character")->store (3.6f);
    // Stored into the raw value directly, because going through the parameter would snap it to a
    // whole choice first. 3.6 rounds to index 4, and -0.4 further down ends at index 0.
    tab.engineSummary();
    EXPECT_EQ (tab.characterName, "Ghost");
    EXPECT_EQ (editor->selectedEngineAccent().getARGB(), 0xff86efc1u);
    processor.parameters.getRawParameterValue ("a_character")->store (-0.4f);
    tab.engineSummary();
    EXPECT_EQ (tab.characterName, "Studio");
}

TEST_F (EditorFixture, TheLampHotZoneIsTheLampGrownByThreeHalfOpen)
{
    for (const float s : {1.0f, 1.5f})
    {
        editor->setSize (juce::roundToInt (1240 * s), juce::roundToInt (840 * s));
        for (auto& owned : editor->tabs)
        {
            auto& tab = *owned;
            EXPECT_EQ (tab.lampBounds(), juce::Rectangle<float> (0, 2 * s, 20 * s, 20 * s));
            // The lamp is 20 units wide at (0, 2), and three more on each side make a 26 unit
            // square from (-3, -1). At scale 1 it runs to x = 23 and y = 25, with those two edges
            // outside it.
            const float left = -3 * s, top = -s, side = 26 * s;
            EXPECT_TRUE (tab.inLampZone ({left, top}));
            EXPECT_TRUE (tab.inLampZone ({left + side - 0.01f, top + side - 0.01f}));
            EXPECT_FALSE (tab.inLampZone ({left + side, top + 5}));
            EXPECT_FALSE (tab.inLampZone ({left + 5, top + side}));
            EXPECT_FALSE (tab.inLampZone ({left - 0.01f, top + 5}));
        }
    }
    // The loop leaves the editor at scale 1.5, so these are the tab rectangles for a width of
    // 1860.
    EXPECT_EQ (editor->tabs[0]->getBounds(), juce::Rectangle<int> (30, 720, 234, 36));
    EXPECT_EQ (editor->tabs[1]->getBounds(), juce::Rectangle<int> (270, 720, 270, 36));
}

TEST_F (EditorFixture, ALampClickTogglesTheEngineInOneUndoStepAndKeepsTheSelection)
{
    auto& tabB = *editor->tabs[1];
    auto& on = *processor.parameters.getParameter ("b_on");
    // Copying the state flushes pending parameter values into the state tree, which is where the
    // undo manager records them. Without it an edit would not yet be in its transaction when the
    // next step begins.
    auto settle = [this] { (void) processor.parameters.copyState(); };

    // An earlier edit of the user's own that the lamp must not join.
    processor.undoGuard.beginNewTransaction ("Earlier");
    setRaw ("b_age", 60.0f);
    settle();

    GestureLog log ({&on});
    MouseEvents mouse (tabB);
    // (10, 12) is the middle of the lamp at scale 1. The press alone toggles the engine; no
    // release is sent.
    tabB.mouseDown (mouse.press ({10, 12}, mods::left));
    settle();
    EXPECT_FALSE (tabB.on);
    EXPECT_LT (on.getValue(), 0.5f);
    EXPECT_EQ (log.count (GestureLog::Kind::begin), 1);
    EXPECT_EQ (log.count (GestureLog::Kind::end), 1);
    EXPECT_EQ (editor->stage.selectedLane, 0);
    // The step is named after the parameter, which also shows that the lamp opened a transaction
    // of its own instead of continuing "Earlier".
    EXPECT_EQ (processor.undoManager.getUndoDescription(), on.getName (32));

    ASSERT_TRUE (processor.undoGuard.undo());
    settle();
    EXPECT_GT (on.getValue(), 0.5f);
    // One undo brings the engine back on but leaves the age at 60. Had the two edits shared a
    // transaction, the age would have gone back as well.
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("b_age")->load(), 60.0f);

    // The body selects; other buttons do nothing.
    tabB.mouseDown (mouse.press ({100, 12}, mods::middle));
    EXPECT_EQ (editor->stage.selectedLane, 0);
    // x = 100 is well past the lamp zone, which ends at 23, so this press selects the engine
    // without toggling it.
    tabB.mouseDown (mouse.press ({100, 12}, mods::left));
    EXPECT_EQ (editor->stage.selectedLane, 1);
    EXPECT_GT (on.getValue(), 0.5f);
}

TEST_F (EditorFixture, ReturnAndSpaceSelectTheTabWithoutModifiers)
{
    auto& tabB = *editor->tabs[1];
    auto& tabA = *editor->tabs[0];
    // Returning false leaves the key to be offered to other handlers, so combinations with a
    // modifier are not swallowed by the tab.
    EXPECT_FALSE (tabB.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (tabB.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (tabB.keyPressed (juce::KeyPress ('b')));
    EXPECT_EQ (editor->stage.selectedLane, 0);
    EXPECT_TRUE (tabB.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (editor->stage.selectedLane, 1);
    EXPECT_TRUE (tabA.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (editor->stage.selectedLane, 0);
}

TEST_F (EditorFixture, TabPaintsUnderlineLetterAndLampByState)
{
    auto& tab = *editor->tabs[0]; // selected, Tape, on
    const juce::Colour tape (0xffffa94du);
    // The letter is measured with a font built here so that the probe areas follow its real width.
    // The underline is 24 wide and centred under it: a letter 12 wide starting at 22 would put the
    // underline at 22 + 6 - 12 = 16.
    const auto store = tvn::face::storeFont (18.0, 1, 0.0f);
    const float captionW = tvn::face::storeTextWidth (store, "A");
    const juce::Rectangle<int> underline (juce::roundToInt (22 + captionW / 2 - 12), 23, 24, 2);
    const juce::Rectangle<int> letter (22, 2, juce::roundToInt (captionW), 20);
    const juce::Rectangle<int> lamp (0, 2, 20, 20);

    auto image = snapshot (tab);
    EXPECT_EQ (colourAt (image, underline.getCentreX(), 23).getARGB(), tape.getARGB());
    EXPECT_EQ (maxAlpha (image, letter), 255);
    EXPECT_GT (maxAlpha (image, lamp), 0) << "an engine that is on shows its lamp";

    // Not selected: no underline.
    editor->selectEngine (1);
    image = snapshot (tab);
    EXPECT_EQ (alphaAt (image, underline.getCentreX(), 23), 0);

    // Off: the letter at 55 % and no lamp art until the lamp is hovered.
    setRaw ("a_on", 0.0f);
    ASSERT_FALSE (tab.on);
    image = snapshot (tab);
    // 55 % of 255 is 140.25, and the tolerance of 2 absorbs rounding in the blending.
    EXPECT_NEAR (maxAlpha (image, letter), 140, 2);
    EXPECT_EQ (maxAlpha (image, lamp), 0);

    // The hover flags exclude each other: over the lamp the tab's own hover stays off, and the
    // lamp art comes back although the engine is off.
    tab.mouseMove (MouseEvents (tab).at ({10, 12}, mods::none));
    EXPECT_TRUE (tab.lampHover);
    EXPECT_FALSE (tab.tabHover);
    image = snapshot (tab);
    EXPECT_GT (maxAlpha (image, lamp), 0);
    tab.mouseExit (MouseEvents (tab).at ({300, 12}, mods::none));
    EXPECT_FALSE (tab.lampHover);
}

TEST_F (EditorFixture, SelectingBShowsItsColumnAndFadesTheAccentToItsMachine)
{
    showOnDesktop();
    ticks (2);
    const juce::Colour bucket (0xffc46bffu);
    MouseEvents mouse (*editor->tabs[1]);
    editor->tabs[1]->mouseDown (mouse.press ({100, 12}, mods::left));

    // The columns swap at once, before any tick, while the accent takes its time. The fade is
    // driven by the ticks below.
    EXPECT_TRUE (editor->columns[1]->isVisible());
    EXPECT_FALSE (editor->columns[0]->isVisible());
    EXPECT_TRUE (editor->accentFade.isFading());
    EXPECT_EQ (editor->accentFade.getTarget(), bucket);
    ticks (10, 16.0f); // 160 ms: still on the way
    EXPECT_NE (editor->header->theme.accent, bucket);
    ticks (8, 16.0f); // 288 ms
    EXPECT_FALSE (editor->accentFade.isFading());
    // Compared exactly, not within a tolerance, so the fade has to finish on the target colour
    // itself. The other parts are checked as well because each holds its own copy of the accent.
    EXPECT_EQ (editor->header->theme.accent, bucket);
    EXPECT_EQ (editor->keyBay->theme.accent, bucket);
    EXPECT_EQ (editor->globalKnobs[TolvaneDelayAudioProcessorEditor::mixKnob]->colour, bucket);
    EXPECT_EQ (editor->columns[1]->accent, bucket);
}
} // namespace pendrel::test
