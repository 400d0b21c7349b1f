// What the header and the preset selector name after the user's preset actions: the prompts
// answered as the user answers them, on the editor's own selector.

#include "tests/editor/EditorFixture.h"
#include "tests/processor/presets/PresetDialogSupport.h"

#include <stdexcept>

namespace
{
using namespace pendrel::test;

constexpr int saveId = 10001, firstLoadId = 10100, firstRenameId = 10500, firstDeleteId = 10900;

class PresetDisplay : public EditorFixture
{
protected:
    void TearDown() override
    {
        closeAllDialogs();
        EditorFixture::TearDown();
    }

    juce::AlertWindow& front()
    {
        auto* alert = frontDialog();
        if (alert == nullptr)
            throw std::runtime_error ("no dialog is open");
        return *alert;
    }

    /** Picks an item of the selector's popup, built afresh as a click would build it. */
    void pick (int id)
    {
        (void) editor->presetBox.buildPopup();
        editor->presetBox.handleChoice (id);
    }

    /** The position of a user preset in the popup's list. */
    int listed (const std::string& name)
    {
        (void) editor->presetBox.buildPopup();
        const auto& entries = editor->userPresetMenu.entries;
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name == name)
                return (int) i;
        ADD_FAILURE() << "no preset named " << name;
        return 0;
    }

    /** Types the name into the open prompt and presses Return. */
    void answer (const juce::String& name)
    {
        auto* field = front().getTextEditor ("name");
        ASSERT_NE (field, nullptr);
        field->setText (name, false);
        pressAndSettle (front(), juce::KeyPress::returnKey);
    }

    /** The ids the popup ticks. */
    std::vector<int> ticked()
    {
        std::vector<int> ids;
        const auto popup = editor->presetBox.buildPopup();
        for (juce::PopupMenu::MenuItemIterator it (popup, true); it.next();)
            if (it.getItem().isTicked)
                ids.push_back (it.getItem().itemID);
        return ids;
    }

    /** The header and the selector both name it. */
    void expectShown (const juce::String& name)
    {
        EXPECT_EQ (editor->header->presetName, name);
        EXPECT_EQ (editor->presetBox.getText(), name);
    }

    /** Ticks until the slow poll has run: what it leaves standing is what the user sees. */
    void settle() { ticks (20); }

    /** Every parameter's value. */
    std::vector<float> values()
    {
        std::vector<float> all;
        for (auto* p : processor.getParameters())
            all.push_back (p->getValue());
        return all;
    }

    bool press (int code, int modifiers = 0)
    {
        return editor->keyPressed (juce::KeyPress (code, juce::ModifierKeys (modifiers), 0));
    }

    void undo() { ASSERT_TRUE (press ('z', juce::ModifierKeys::commandModifier)); }
    void redo() { ASSERT_TRUE (press ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier)); }

    /** Picks a factory preset in the popup; the selector reports the choice asynchronously. */
    void pickProgram (int program)
    {
        const int changes = processor.programChangeCount.load();
        pick (program + 1);
        ASSERT_TRUE (pumpUntil ([&] { return processor.programChangeCount.load() > changes; }));
    }

    /** What the user sees: the name in the header and the selector, and the values. */
    struct Seen
    {
        juce::String name;
        int program;
        std::vector<float> values;
    };

    Seen seen() { return {editor->header->presetName, processor.getCurrentProgram(), values()}; }

    void expectSeen (const Seen& expected, const char* when)
    {
        settle();
        expectShown (expected.name);
        EXPECT_EQ (processor.getCurrentProgram(), expected.program) << when;
        EXPECT_EQ (values(), expected.values) << when;
    }
};

TEST_F (PresetDisplay, SaveRenameAndDeleteShowThePresetThatIsNowCurrent)
{
    showOnDesktop();
    editor->stepPreset (+1);
    const auto factory = processor.getProgramName (1);
    expectShown (factory);

    pick (saveId);
    answer ("My Choir");
    settle();
    expectShown ("My Choir");
    EXPECT_EQ (processor.shownPreset.snapshot().userPresetName, "My Choir") << "the state remembers it too";
    EXPECT_EQ (ticked(), std::vector<int>{firstLoadId + listed ("My Choir")});

    pick (firstRenameId + listed ("My Choir"));
    answer ("Choir Wash");
    settle();
    expectShown ("Choir Wash");
    EXPECT_EQ (ticked(), std::vector<int>{firstLoadId + listed ("Choir Wash")});

    // Saving over an existing preset: the prompt, then the question.
    editor->stepPreset (+1);
    expectShown (processor.getProgramName (2));
    pick (saveId);
    answer ("Choir Wash");
    ASSERT_EQ (front().getName(), "Replace preset?");
    pressAndSettle (front(), juce::KeyPress::returnKey);
    settle();
    expectShown ("Choir Wash");
    EXPECT_EQ (ticked(), std::vector<int>{firstLoadId + listed ("Choir Wash")});

    pick (firstDeleteId + listed ("Choir Wash"));
    pressAndSettle (front(), juce::KeyPress::returnKey);
    settle();
    expectShown (processor.getProgramName (2));
    EXPECT_TRUE (processor.shownPreset.snapshot().userPresetName.isEmpty());
    EXPECT_EQ (ticked(), std::vector<int>{3});
}

TEST_F (PresetDisplay, ACancelledPromptKeepsTheName)
{
    showOnDesktop();
    pick (saveId);
    answer ("Lead");
    expectShown ("Lead");

    for (const int id : {saveId, firstRenameId + listed ("Lead"), firstDeleteId + listed ("Lead")})
    {
        pick (id);
        pressAndSettle (front(), juce::KeyPress::escapeKey);
        settle();
        expectShown ("Lead");
        EXPECT_EQ (ticked(), std::vector<int>{firstLoadId + listed ("Lead")}) << id;
    }
}

TEST_F (PresetDisplay, AUserPresetNamedLikeAFactoryPresetIsTheOnlyOneTicked)
{
    // The framework selects the factory item whose text the selector shows.
    const auto factory = processor.getProgramName (5);
    pick (saveId);
    answer (factory);
    ASSERT_EQ (editor->presetBox.getText(), factory);
    EXPECT_EQ (ticked(), std::vector<int>{firstLoadId + listed (factory.toStdString())});
}

TEST_F (PresetDisplay, EachPresetStepIsAnUndoStepAndUndoNamesThePresetWhoseValuesAreBack)
{
    showOnDesktop();
    const auto start = seen();
    ASSERT_TRUE (press (']'));
    const auto first = seen();
    ASSERT_TRUE (press (']'));
    const auto second = seen();
    ASSERT_EQ (second.program, 2);
    EXPECT_EQ (processor.undoManager.getUndoDescription(), processor.getProgramName (2));

    undo();
    expectSeen (first, "after one undo");
    undo();
    expectSeen (start, "after two");
    redo();
    expectSeen (first, "after a redo");

    // The arrows and the keys step on from the program that is back.
    editor->header->presetStep (+1);
    expectSeen (second, "after the arrow");
    editor->header->onUndo();
    expectSeen (first, "after the undo cap");
    ASSERT_TRUE (press ('['));
    expectSeen (start, "after [");
    undo();
    expectSeen (first, "after undoing [");

    // The menu's factory items.
    pickProgram (7);
    const auto seventh = seen();
    EXPECT_EQ (seventh.name, processor.getProgramName (7));
    undo();
    expectSeen (first, "after undoing the menu");
    editor->header->onRedo();
    expectSeen (seventh, "after the redo cap");
}

TEST_F (PresetDisplay, UndoBringsBackAUserPresetAndItsName)
{
    showOnDesktop();
    ASSERT_TRUE (press (']'));
    processor.parameters.getParameter ("a_feedback")->setValueNotifyingHost (0.7f);
    pick (saveId);
    answer ("Mine");
    const auto mine = seen();
    ASSERT_EQ (mine.name, "Mine");

    ASSERT_TRUE (press (']'));
    const auto factory = seen();
    undo();
    expectSeen (mine, "a step undone back to the saved preset");
    redo();
    expectSeen (factory, "and redone");

    // A user preset leaves the host program as it was.
    auto loaded = mine;
    loaded.program = factory.program;
    pick (firstLoadId + listed ("Mine"));
    expectSeen (loaded, "loaded from the menu");
    EXPECT_EQ (processor.undoManager.getUndoDescription(), "Mine");
    undo();
    expectSeen (factory, "the load undone");
    redo();
    expectSeen (loaded, "the load redone");

    // A factory pick from the menu while the user preset is shown.
    pickProgram (4);
    const auto fourth = seen();
    undo();
    expectSeen (loaded, "the pick undone");
    EXPECT_EQ (processor.shownPreset.snapshot().userPresetName, "Mine");
    redo();
    expectSeen (fourth, "the pick redone");
    EXPECT_TRUE (processor.shownPreset.snapshot().userPresetName.isEmpty());
}
} // namespace
