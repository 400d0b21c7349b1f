// What the editor puts into the header bar and what the header's caps do.

#include "tests/editor/EditorFixture.h"
#include "tests/editor/OpenEntry.h"

#include "family/BrandMark.h"
#include "family/art/ArtDrawing.h"

namespace
{
using Editor = TolvaneDelayAudioProcessorEditor;
using Header = ostrel::family::Header;
using pendrel::test::EditorFixture;

// Checks the header the editor builds and the callbacks it hands over. The tests call those
// callbacks directly, as the caps would, and then compare the processor's program, compare slot
// and parameters with what the header and the preset box show. Two tests open a stage entry and
// run ticks, to tell a change made in the editor, which must leave the entry open, from one made
// by the host, which closes it. The title's layout and font are checked through static functions,
// and its painter on a plain image.
TEST_F (EditorFixture, HeaderIsBuiltFromTheProductSpecWithEveryCallback)
{
    // The header is dereferenced on the next line, so the test has to stop here if there is none.
    ASSERT_NE (editor->header, nullptr);
    const auto& h = *editor->header;
    const auto& spec = h.spec;
    EXPECT_EQ (spec.title, "PENDREL DELAY");
    EXPECT_TRUE (spec.subtitle.isEmpty());
    ASSERT_EQ (spec.keys.size(), 3u);
    // The editor must take labels, positions and widths from the shared key bay. The literal
    // labels further down also pin the order that onKey's indices rely on: 0 is "A" and 2 is
    // "Copy".
    const auto expected = Header::keyBaySpec();
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (spec.keys[i].label, expected[i].label);
        EXPECT_EQ (spec.keys[i].x, expected[i].x);
        EXPECT_EQ (spec.keys[i].width, expected[i].width);
        EXPECT_EQ (spec.keys[i].group, 0);
    }
    EXPECT_EQ (spec.keys[0].label, "A");
    EXPECT_EQ (spec.keys[2].label, "Copy");
    EXPECT_EQ (spec.artSet, "pendeck");
    EXPECT_TRUE (spec.showPresets);
    EXPECT_TRUE (spec.showOptions);
    EXPECT_TRUE (spec.showUndoRedo);
    EXPECT_EQ (spec.keyPlacement, 1);
    EXPECT_EQ (h.baseMetrics, Header::Metrics().forWidth (1240.0f));
    EXPECT_EQ (spec.metrics.designWidth, 1240.0f);
    EXPECT_EQ (spec.brandWidth, 298.0f);
    EXPECT_FLOAT_EQ (spec.minScale, 11.0f / 13.0f);
    EXPECT_FALSE (spec.compact);
    EXPECT_TRUE (spec.paintBrand);

    EXPECT_TRUE (h.presetStep && h.onPresets && h.onKey && h.onUndo && h.onRedo && h.onOptions);
    EXPECT_EQ (h.getParentComponent(), editor.get());
    EXPECT_TRUE (h.isVisible());
    // Nothing has been changed yet, so both caps start disabled.
    EXPECT_FALSE (h.undoEnabled);
    EXPECT_FALSE (h.redoEnabled);
}

TEST_F (EditorFixture, PresetStepsWrapAroundTheBankAndShowTheProgram)
{
    // The bank runs from 0 to 44: one step back from 0 lands on 44, and one forward from 44 on 0.
    // Only the sign of delta counts, so -3 from 7 gives 6, +5 gives 8, and 0 counts as forward,
    // taking 43 to 44.
    struct Case
    {
        int start, delta, expected;
    };
    // The header gives any negative step as -1 and any other as +1.
    for (const auto& c : {Case{0, -1, 44}, Case{44, +1, 0}, Case{7, -3, 6}, Case{7, +5, 8}, Case{43, 0, 44}})
    {
        processor.setCurrentProgram (c.start);
        editor->header->presetStep (c.delta);
        EXPECT_EQ (processor.getCurrentProgram(), c.expected) << c.start << " " << c.delta;
        EXPECT_EQ (editor->shownProgram, c.expected);
        // Item ids are the program number plus one, because a ComboBox keeps id 0 for "nothing
        // selected".
        EXPECT_EQ (editor->presetBox.getSelectedId(), c.expected + 1);
        EXPECT_EQ (editor->header->presetName, editor->presetBox.getText());
    }
    // The last case left the processor on program 44, so the step below wraps to program 0.
    EXPECT_EQ (editor->header->presetName, processor.getProgramName (44));
    editor->header->presetStep (+1);
    EXPECT_EQ (editor->header->presetName, "Default");
}

TEST_F (EditorFixture, AStepFromAShownUserPresetForgetsItAndMovesFromTheHostProgram)
{
    processor.setCurrentProgram (3);
    processor.shownPreset.setUserPresetName ("My Pad");
    // The name was set on the processor behind the editor's back; this call brings it into the
    // header.
    editor->syncPresetState();
    ASSERT_EQ (editor->header->presetName, "My Pad");

    // The user preset has no place in the bank, so the step counts from host program 3, which was
    // still set underneath it.
    editor->stepPreset (+1);
    EXPECT_EQ (processor.getCurrentProgram(), 4);
    // The name is held both by the processor and by the user preset menu, and the step has to
    // clear both.
    EXPECT_TRUE (processor.shownPreset.snapshot().userPresetName.isEmpty());
    EXPECT_TRUE (editor->userPresetMenu.currentName.isEmpty());
    EXPECT_EQ (editor->header->presetName, processor.getProgramName (4));
}

TEST_F (EditorFixture, CompareKeysSwitchOrCopySlotsAndKeepTheDisplayHonest)
{
    processor.setCurrentProgram (5);
    const auto programName = processor.getProgramName (5);
    // Read after the program was set, so that only a change caused by the key would show up.
    const int changes = processor.programChangeCount.load();

    // "A" while A is live: nothing changes in the processor, but the title is rewritten.
    editor->presetBox.setSelectedId (0, juce::dontSendNotification);
    // A wrong title and an empty selection are planted first; otherwise correct values afterwards
    // would not prove that the key rewrote them.
    editor->header->setPresetName ("stale");
    editor->header->onKey (0);
    EXPECT_FALSE (processor.slotIsB.load());
    EXPECT_EQ (processor.programChangeCount.load(), changes);
    EXPECT_EQ (editor->presetBox.getSelectedId(), 6);
    EXPECT_EQ (editor->header->presetName, programName);

    // "Copy" stores the live slot into B and leaves the lit key and the name alone.
    setRaw ("mix", 71.0f);
    editor->header->setLitKey (0);
    // The planted name differs from the program's, so a title rewritten by "Copy" would be
    // noticed.
    editor->header->setPresetName ("kept");
    editor->header->onKey (2);
    EXPECT_EQ (editor->header->litKeys, (std::vector<bool>{true, false, false}));
    EXPECT_EQ (editor->header->presetName, "kept");
    EXPECT_FALSE (processor.slotIsB.load());

    // Slot A moves away from 71 after the copy, so the 71 found in B can only have come from the
    // copy.
    setRaw ("mix", 12.0f);
    editor->header->onKey (1);
    EXPECT_TRUE (processor.slotIsB.load());
    EXPECT_NEAR (processor.parameters.getRawParameterValue ("mix")->load(), 71.0f, 0.01f);
    EXPECT_EQ (editor->header->presetName, programName);

    // Going back must bring 12 and not 71: the edit made after the copy belongs to slot A alone.
    editor->header->onKey (0);
    EXPECT_FALSE (processor.slotIsB.load());
    EXPECT_NEAR (processor.parameters.getRawParameterValue ("mix")->load(), 12.0f, 0.01f);
}

TEST_F (EditorFixture, UndoAndRedoCapsReachTheGuardedUndoRecord)
{
    // This points at the parameter's live value, so each load below sees what undo or redo has
    // just written.
    auto* mix = processor.parameters.getRawParameterValue ("mix");
    const float before = mix->load();
    // A new transaction keeps the change apart from earlier ones, so that a single undo returns
    // exactly to the value read before it.
    processor.undoGuard.beginNewTransaction ("Mix");
    setRaw ("mix", 80.0f);
    (void) processor.parameters.copyState(); // the tree, and so the undo record, catches up
    ASSERT_TRUE (processor.undoGuard.canUndo());

    editor->header->onUndo();
    EXPECT_NEAR (mix->load(), before, 0.01f);
    editor->header->onRedo();
    EXPECT_NEAR (mix->load(), 80.0f, 0.01f);
}

TEST_F (EditorFixture, AHeaderBuiltWhileBucketEngineBIsShownTakesItsAccent)
{
    setRaw ("b_character", 2.0f);
    editor->selectEngine (1);
    // The header is built again after engine B was chosen, so its accent has to be picked up
    // during the build and not from a later switch.
    editor->makeHeader();
    EXPECT_EQ (editor->header->theme.accent, juce::Colour (0xffc46bffu));
    EXPECT_TRUE (editor->header->onOptions);
}

TEST_F (EditorFixture, AnEntryOpenedRightAfterAPresetStepSurvivesTheSlowPoll)
{
    showOnDesktop();
    editor->stepPreset (+1);
    pendrel::test::openStageEntry (*editor);
    // The same number of ticks closes the entry after the host's change below, so it is long
    // enough for the slow poll to run.
    ticks (20);
    EXPECT_TRUE (editor->stage.isWheelGestureOpen());

    // A change from the host still closes what was open.
    processor.setCurrentProgram (9);
    ticks (20);
    EXPECT_FALSE (editor->stage.isWheelGestureOpen());
    EXPECT_EQ (editor->presetBox.getSelectedId(), 10);
}

TEST_F (EditorFixture, AnEntryOpenedRightAfterAnABSwitchSurvivesTheSlowPoll)
{
    showOnDesktop();
    // Slot B keeps program 0; A moves to program 5, which the slow poll sees.
    processor.setCurrentProgram (5);
    // The poll has to take in program 5 first; otherwise it would find that change later and close
    // the entry opened in the first case.
    ticks (20);

    struct Case
    {
        const char* what;
        std::function<void()> act;
        int program;
    };
    // The order matters: the first case moves from A to B, which holds program 0, and the second
    // returns from B to A with program 5.
    const Case cases[] = {
        {"the B key", [&] { editor->header->onKey (1); }, 0},
        {"the a key", [&] { editor->keyPressed (juce::KeyPress ('a')); }, 5},
    };
    for (const auto& c : cases)
    {
        c.act();
        ASSERT_EQ (processor.getCurrentProgram(), c.program) << c.what;
        pendrel::test::openStageEntry (*editor);
        ticks (20);
        EXPECT_TRUE (editor->stage.isWheelGestureOpen()) << c.what;
        EXPECT_EQ (editor->header->presetName, processor.getProgramName (c.program)) << c.what;
        // Closed by hand so that the next case does not find this entry still open.
        editor->stage.closeEntry();
    }
}

//==============================================================================
TEST (HeaderTitle, MarkAndWordSitInTheBrandBlock)
{
    using L = Editor::HeaderTitleLayout;
    struct Case
    {
        float scale;
        bool withMark;
        juce::Rectangle<float> mark, word;
    };
    // The word ends at 212 times the scale with or without the mark: 103.625 + 108.375 = 212, 14 +
    // 198 = 212, and at 1.5, 155.4375 + 162.5625 = 318. The gap between mark and word equals the
    // left margin, 14 or 21.
    for (const auto& c :
         {Case{1.0f, true, {14, 12, 75.625f, 22}, {103.625f, 9, 108.375f, 28}}, Case{1.0f, false, {}, {14, 9, 198, 28}},
          // 46 x 1.5 = 69 whole pixels, less 27: 42 high; the mark stops at 33.
          Case{1.5f, true, {21, 18, 113.4375f, 33}, {155.4375f, 13.5f, 162.5625f, 42}}})
    {
        const L layout = Editor::headerTitleLayout (c.scale, c.withMark);
        EXPECT_EQ (layout.mark, c.mark) << c.scale;
        EXPECT_EQ (layout.word, c.word) << c.scale;
    }
    EXPECT_TRUE (ostrel::family::brandMarkImage().isValid());
}

TEST (HeaderTitle, KerningNarrowsOnlyWhenTheWordWouldNotFit)
{
    // 108.375 is the word's width beside the mark at scale 1, taken from the layout test above.
    const auto roomy = Editor::headerTitleFont (1.0f, 108.375f);
    EXPECT_FLOAT_EQ (roomy.getExtraKerningFactor(), 0.24f);
    EXPECT_FLOAT_EQ (roomy.getHeight(), 11.0f);
    EXPECT_TRUE (roomy.isBold());

    // A word exactly as wide as its room still counts as fitting and keeps the full kerning.
    const float wide = ostrel::family::art::textWidth (roomy, "PENDREL");
    EXPECT_FLOAT_EQ (Editor::headerTitleFont (1.0f, wide).getExtraKerningFactor(), 0.24f);
    // Half a pixel less is enough to halve the kerning from 0.24 to 0.12. The height stays at 11,
    // so the letters move closer together but do not shrink.
    const auto tight = Editor::headerTitleFont (1.0f, wide - 0.5f);
    EXPECT_FLOAT_EQ (tight.getExtraKerningFactor(), 0.12f);
    EXPECT_FLOAT_EQ (tight.getHeight(), 11.0f);
    EXPECT_LT (ostrel::family::art::textWidth (tight, "PENDREL"), wide);
}

TEST_F (EditorFixture, TitlePainterDrawsTheWordInItsGreyInsideTheBlockOnly)
{
    // The image is wider than the 212 px block, which leaves room for stray paint to show up.
    juce::Image image (juce::Image::ARGB, 320, 48, true);
    {
        juce::Graphics g (image);
        editor->paintHeaderTitle (g, 1.0f);
    }
    int wordPixels = 0, beyond = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (p.getAlpha() == 0)
                continue;
            // The block ends at 212, and column 212 is not counted as beyond it. The word starts
            // at 103.625, so counting from 104 leaves the mark out, and the alpha limit skips the
            // faint edges of the letters.
            if (x >= 213)
                ++beyond;
            else if (x >= 104 && p.getAlpha() > 200 && p.getRed() == 0x79 && p.getGreen() == 0x81)
                ++wordPixels;
        }
    EXPECT_GT (wordPixels, 20);
    EXPECT_EQ (beyond, 0);
}
} // namespace
