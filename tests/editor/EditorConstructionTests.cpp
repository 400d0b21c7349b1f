// What the editor is made of when it opens, and how it goes.

#include "tests/editor/EditorFixture.h"
#include "tests/editor/OpenEntry.h"

#include "family/art/Store.h"
#include "toolkit/ui/ControllerHooks.h"
#include "toolkit/ui/SharedSettingsFile.h"

namespace
{
using Editor = TolvaneDelayAudioProcessorEditor;
using pendrel::test::EditorFixture;
using Settings = tovik2::ui::detail::SharedSettingsFile;

TEST_F (EditorFixture, OpensAtTheDesignSizeWithOnlyColumnAVisible)
{
    EXPECT_EQ (editor->getWidth(), 1240);
    EXPECT_EQ (editor->getHeight(), 840);
    EXPECT_TRUE (editor->columns[0]->isVisible());
    EXPECT_FALSE (editor->columns[1]->isVisible());
    EXPECT_EQ (editor->stage.selectedLane, 0);
    // In seconds: 12.5 ms between frames, the pace without reduced effects.
    EXPECT_EQ (editor->frameInterval, 0.0125);
    EXPECT_FALSE (editor->stage.reduceVisualEffects);
    // Compares addresses: the editor must use its own look, the one whose accent it changes.
    EXPECT_EQ (&editor->getLookAndFeel(), &editor->look);
}

// The box is kept for its list and its selection but is not seen or touched: fully transparent,
// deaf to clicks and never focused.
TEST_F (EditorFixture, SelectorListsDefaultThenTheBankUnderCategoryHeadingsAndStaysOutOfTheWay)
{
    auto& box = editor->presetBox;
    // An item's id is its program number plus one, as zero means that nothing is selected in a
    // combo box. Default is program 0 and so id 1.
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_EQ (box.getTextWhenNothingSelected(), "Default");
    EXPECT_EQ (box.getAlpha(), 0.0f);
    // Both start as true, so a false afterwards must have come from the box.
    bool clicks = true, childClicks = true;
    box.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_FALSE (childClicks);
    EXPECT_FALSE (box.getWantsKeyboardFocus());

    const auto* root = box.getRootMenu();
    std::vector<int> ids;
    juce::String lastHeading;
    int headings = 0;
    // Walks the top level alone, without entering submenus, so the programs must sit directly in
    // this menu to be counted.
    for (juce::PopupMenu::MenuItemIterator it (*root); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader)
        {
            // Programs of one category stand together under one heading. Since lastHeading starts
            // empty, a first heading without text fails too.
            EXPECT_NE (item.text, lastHeading) << "a heading repeats its neighbour";
            lastHeading = item.text;
            ++headings;
            continue;
        }
        ids.push_back (item.itemID);
    }
    // Stops here on a wrong count, before the ids are compared one by one.
    ASSERT_EQ (ids.size(), 45u);
    EXPECT_EQ (box.getItemText (0), "Default");
    // Ids run from 1 to 45 without a gap, in menu order; turning an id into a program by
    // subtracting one depends on this.
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ (ids[i], (int) i + 1);
    EXPECT_GE (headings, 2);
    EXPECT_EQ (TolvaneDelayAudioProcessor::programCount(), 45);
}

// Works without the fixture, whose editor would already be counted. The number is compared with
// the one before, not with zero, so other living editors do not matter.
TEST (EditorLifetime, CountsItselfWithTheArtStore)
{
    pendrel::test::TempHome home;
    TolvaneDelayAudioProcessor processor;
    const int before = ostrel::family::art::Store::liveEditors();
    auto editor = std::make_unique<Editor> (processor);
    EXPECT_EQ (ostrel::family::art::Store::liveEditors(), before + 1);
    // The count has to fall when the editor is destroyed, not later.
    editor.reset();
    EXPECT_EQ (ostrel::family::art::Store::liveEditors(), before);
}

// The setting is written before the editor is built, because this test is about what the editor
// takes up on opening.
TEST (EditorLifetime, ReducedEffectsAtOpenSlowTheClockAndTheStage)
{
    pendrel::test::TempHome home;
    TolvaneDelayAudioProcessor processor;
    auto settings = Settings::getShared();
    ASSERT_TRUE (settings->setValue (Settings::Keys::reduceVisualEffects, true));
    {
        // The inner scope ends the editor before the setting is put back, so the change back never
        // reaches it.
        Editor editor (processor);
        EXPECT_EQ (editor.frameInterval, 0.03);
        EXPECT_TRUE (editor.stage.reduceVisualEffects);
    }
    // The settings object is shared, so the value must not stay on for whatever opens next.
    settings->setValue (Settings::Keys::reduceVisualEffects, false);
}

// Requests outside 0 to 1 go to the nearest engine: 7 selects 1 and -5 selects 0.
TEST_F (EditorFixture, SelectEngineClampsAndIgnoresTheCurrentOne)
{
    struct Case
    {
        int requested, lane;
    };
    // The order matters, as the selection carries over: 0 and the later 1 ask for the engine
    // already selected, 7 and -5 make a real change.
    for (const auto& c : {Case{0, 0}, Case{7, 1}, Case{1, 1}, Case{-5, 0}})
    {
        editor->selectEngine (c.requested);
        EXPECT_EQ (editor->stage.selectedLane, c.lane) << c.requested;
        EXPECT_EQ (editor->columns[(size_t) c.lane]->isVisible(), true) << c.requested;
        // With two columns, 1 - lane is the other one; exactly one may be visible.
        EXPECT_EQ (editor->columns[(size_t) (1 - c.lane)]->isVisible(), false) << c.requested;
    }
}

TEST_F (EditorFixture, ReChoosingTheCurrentProgramDoesNothingUnlessAUserPresetWasShown)
{
    const int changes = processor.programChangeCount.load();
    // The id is set silently and onChange called by hand, so the handler runs once, at a known
    // moment.
    editor->presetBox.setSelectedId (1, juce::dontSendNotification);
    editor->presetBox.onChange();
    EXPECT_EQ (processor.programChangeCount.load(), changes);

    // While a user preset is shown, the program's number no longer says what is loaded, so
    // choosing the same one must load it again. The flag is used up by that, or every later choice
    // of the current program would reload it.
    editor->presetBox.userPresetWasShown = true;
    editor->presetBox.onChange();
    EXPECT_EQ (processor.programChangeCount.load(), changes + 1);
    EXPECT_FALSE (editor->presetBox.userPresetWasShown);

    // Id 4 is program 3. The editor notes it in shownProgram as well, which keeps its own choice
    // from looking like a change made by the host.
    editor->presetBox.setSelectedId (4, juce::dontSendNotification);
    editor->presetBox.onChange();
    EXPECT_EQ (processor.getCurrentProgram(), 3);
    EXPECT_EQ (editor->shownProgram, 3);
    EXPECT_EQ (editor->header->presetName, editor->presetBox.getText());
}

TEST_F (EditorFixture, AnOpenControllerSheetGoesWithTheEditor)
{
    editor->learnController ("mix");
    ASSERT_NE (editor->controllerSheet, nullptr);
    EXPECT_TRUE (editor->controllerSheet->isVisible());
    EXPECT_EQ (editor->controllerSheet->getBounds(), editor->getLocalBounds());
    EXPECT_EQ (processor.midiLearn.getLearnTarget(), "mix");

    // The processor outlives the editor, so learning has to be ended on the way out; otherwise it
    // would go on listening with no sheet left to show or cancel it.
    editor.reset();
    EXPECT_TRUE (processor.midiLearn.getLearnTarget().isEmpty());
}

TEST_F (EditorFixture, TheKeyBayStandsForItsFourParametersAndAClickClosesOpenEntries)
{
    // In the order of the bay's caps: the loop pairs them by index.
    const char* const ids[] = {"freeze", "bypass", "killDry", "mixLock"};
    auto& bay = *editor->keyBay;
    ASSERT_EQ (bay.caps.size(), std::size (ids));
    for (size_t i = 0; i < std::size (ids); ++i)
    {
        SCOPED_TRACE (ids[i]);
        auto& key = *bay.caps[i];
        // Marked for "Learn controller" with its own parameter.
        EXPECT_EQ (key.getProperties()[tovik2::ui::controllerParameterProperty].toString(), ids[i]);

        // The attachment: the parameter lights the key, and a click on it sets the parameter,
        // after the editor has closed what was open.
        setRaw (ids[i], 1.0f);
        EXPECT_TRUE (key.getToggleState());
        setRaw (ids[i], 0.0f);
        EXPECT_FALSE (key.getToggleState());

        // Gives the click something to close; without an open entry the check below would pass for
        // nothing.
        pendrel::test::openStageEntry (*editor);
        // The click is posted as a message, not carried out here, so the queue has to run before
        // anything is checked.
        key.triggerClick();
        ASSERT_TRUE (pendrel::test::pumpPostedMessages());
        EXPECT_FALSE (editor->stage.isWheelGestureOpen());
        // The key was off just before, so one click must leave its parameter on.
        EXPECT_GT (processor.parameters.getRawParameterValue (ids[i])->load(), 0.5f);
        EXPECT_TRUE (key.getToggleState());
    }
}

TEST_F (EditorFixture, HidingTheEditorClosesOpenEntriesWithoutApplyingThem)
{
    // Hiding a component that is already hidden reports no change, so it must be visible first for
    // the closing to happen.
    editor->setVisible (true);
    pendrel::test::openStageEntry (*editor);
    auto& readout = editor->globalKnobs[Editor::mixKnob]->readout;
    readout.beginEdit();
    ASSERT_TRUE (readout.isEditing());
    // The text is put in without a change message and without Return: typed, but not yet
    // confirmed.
    readout.getTextEditor().setText ("80", false);

    editor->setVisible (false);
    EXPECT_FALSE (editor->stage.isWheelGestureOpen());
    EXPECT_FALSE (readout.isEditing());
    // 22 is the value mix had before; 80 would mean that hiding confirmed the entry.
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("mix")->load(), 22.0f) << "the typed text was applied";
}

TEST_F (EditorFixture, ClosingALaneOutsideZeroToOneIsIgnored)
{
    // Calling an empty hook would throw, so the test stops here if the editor did not set it.
    ASSERT_TRUE (editor->stage.onBeforeLaneEdit);
    auto& entry = editor->columns[0]->feedbackKnob->readout;
    entry.beginEdit();
    ASSERT_TRUE (entry.isEditing());

    // Neither a lane that does not exist nor the other engine's closes lane A's entry.
    for (const int lane : {-1, 1, 2, 99})
    {
        editor->stage.onBeforeLaneEdit (lane);
        EXPECT_TRUE (entry.isEditing()) << "lane " << lane;
    }
    // The counterpart: lane 0 is the entry's own, which shows that the hook does close entries and
    // the loop above did not pass by accident.
    editor->stage.onBeforeLaneEdit (0);
    EXPECT_FALSE (entry.isEditing());
}
} // namespace
