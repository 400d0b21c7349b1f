#include "toolkit/ui/ControllerHooks.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tovik2::ui;

namespace
{
/** Stands in for the plug-in editor: records what it is asked to learn. */
struct LearningEditor : juce::Component, ControllerContext
{
    // Repeated ids are kept, so comparing with a list of one also catches an action that reports
    // twice.
    void learnController (const juce::String& parameterId) override { learned.add (parameterId); }

    juce::StringArray learned;
};

/** The menu's items, as (text, action) pairs. */
std::vector<juce::PopupMenu::Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<juce::PopupMenu::Item> items;

    // Copies the items along with their actions, so they can be called without the menu. The
    // contents of submenus are not visited.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back (it.getItem());

    return items;
}
} // namespace

TEST (ControllerHooks, AMarkedControlInsideAContextOffersLearningForItsParameter)
{
    LearningEditor editor;
    juce::Component column, control;
    editor.addAndMakeVisible (column);
    column.addAndMakeVisible (control); // the context is found further up, not only as the parent
    setControllerParameter (control, "a_feedback");

    juce::PopupMenu menu;
    ASSERT_TRUE (addControllerLearnItem (menu, control));

    const auto items = itemsOf (menu);
    // Stops the test here unless there is exactly one item, since items[0] is read below.
    ASSERT_EQ (items.size(), 1u);
    EXPECT_EQ (items[0].text, "Learn controller");
    EXPECT_TRUE (items[0].isEnabled);

    setControllerParameter (control, "b_time"); // the item keeps the id it was built with
    items[0].action();
    EXPECT_EQ (editor.learned, juce::StringArray ("a_feedback"));
}

TEST (ControllerHooks, NoItemWithoutAnIdOrWithoutAnEnclosingContext)
{
    struct Case
    {
        const char* name;
        const char* id;
        bool insideEditor;
    };

    // Each case lacks one of the two conditions: the first has an id but no context, the second a
    // context but an empty id.
    for (const auto& c : {Case{"plain window", "a_feedback", false}, Case{"empty id", "", true}})
    {
        LearningEditor editor;
        juce::Component window, control;
        (c.insideEditor ? static_cast<juce::Component&> (editor) : window).addAndMakeVisible (control);
        setControllerParameter (control, c.id);

        juce::PopupMenu menu;
        EXPECT_FALSE (addControllerLearnItem (menu, control)) << c.name;
        EXPECT_EQ (menu.getNumItems(), 0) << c.name;
    }

    // A control that is a context itself still needs one around it.
    LearningEditor lonely;
    // The search for a context has to start at the parent: starting at the control itself would
    // find this editor and offer the item.
    setControllerParameter (lonely, "mix");
    juce::PopupMenu menu;
    EXPECT_FALSE (addControllerLearnItem (menu, lonely));

    juce::Component unmarked;
    EXPECT_FALSE (addControllerLearnItem (menu, unmarked)) << "no property at all";
}

TEST (ControllerHooks, TheItemOutlivesTheEditorAndTheControlHarmlessly)
{
    /** Reports to a list that outlives it. */
    struct Editor : juce::Component, ControllerContext
    {
        explicit Editor (juce::StringArray& l)
            : log (l)
        {
        }

        void learnController (const juce::String& id) override { log.add (id); }

        juce::StringArray& log;
    };

    // The action depends on two objects, so each is deleted in turn while the other stays alive.
    for (const bool editorGoes : {true, false})
    {
        juce::StringArray learned;
        auto editor = std::make_unique<Editor> (learned);
        auto control = std::make_unique<juce::Component>();
        editor->addAndMakeVisible (*control);
        setControllerParameter (*control, "a_feedback");

        juce::PopupMenu menu;
        ASSERT_TRUE (addControllerLearnItem (menu, *control));
        // A copy taken while both objects exist, as the open menu would hold it.
        const auto item = itemsOf (menu).front();

        if (editorGoes)
            editor.reset(); // the editor closes while its menu is open
        else
            control.reset();

        // With the control gone the editor could still take the id, yet nothing may be logged.
        // With the editor gone, the call must not reach it.
        item.action();
        EXPECT_TRUE (learned.isEmpty()) << (editorGoes ? "editor gone" : "control gone");
    }
}

TEST (ControllerHooks, AnEmptyDescriptionKeepsTheEarlierOne)
{
    juce::Component control;
    setAccessibleText (control, "Feedback", "How much of the echo comes back.");
    // The title is replaced although the description is empty: the two texts are treated
    // separately.
    setAccessibleText (control, "Feedback A", "");

    EXPECT_EQ (control.getTitle(), "Feedback A");
    EXPECT_EQ (control.getDescription(), "How much of the echo comes back.");

    // A description that isn't empty still replaces the old one, so the first is not simply kept
    // for good.
    setAccessibleText (control, "Feedback A", "Engine A's feedback.");
    EXPECT_EQ (control.getDescription(), "Engine A's feedback.");
}
