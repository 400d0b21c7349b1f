// The preset dialogs as desktop windows: what they show, the keys that answer
// them, and what happens when the menu goes while one is open.

#include "tests/processor/presets/PresetDialogSupport.h"
#include "tests/processor/presets/PresetUiFixture.h"

#include <cstdio>
#include <stdexcept>

using namespace ostrel::presets;
using namespace pendrel::test;

namespace
{
struct Dialogs : PresetUiFixture
{
    // Closes what a failed test left open before the base fixture is torn down.
    ~Dialogs() override { closeAllDialogs(); }

    /** The front dialog, which must exist. */
    juce::AlertWindow& front()
    {
        auto* alert = frontDialog();

        // A reference cannot stand for "none", and the fatal assertion macros work only in
        // functions returning void. The exception ends the test, and the framework reports it as a
        // failure.
        if (alert == nullptr)
            throw std::runtime_error ("no dialog is open");

        return *alert;
    }

    // Looked up on each call, so it follows whichever dialog is in front. Null when that dialog
    // has no such field, as with a plain message.
    juce::TextEditor* nameField() { return front().getTextEditor ("name"); }
};
} // namespace

TEST_F (Dialogs, TheSavePromptShowsItsTextsAndKeepsSixtyFourCharacters)
{
    // The prompt takes its starting text from this name, so it is set first.
    menu->currentName = "Lead";
    menu->promptSave();
    ASSERT_EQ (openDialogs().size(), 1u);
    EXPECT_EQ (front().getName(), "Save preset");
    EXPECT_EQ (messageOf (front()), "Name this preset:");
    EXPECT_EQ (buttonsOf (front()), "Save|Cancel");
    EXPECT_EQ (&front().getLookAndFeel(), &owner.getLookAndFeel());
    ASSERT_NE (nameField(), nullptr);
    EXPECT_EQ (nameField()->getText(), "Lead");
    EXPECT_FALSE (nameField()->getPasswordCharacter() != 0);

    // Characters, not bytes: a two-byte letter counts once.
    const juce::String letter (juce::CharPointer_UTF8 ("\xc3\xa9"));
    // The field's value echoes a change back later: let it arrive before typing.
    nameField()->setText ({}, false);
    pumpPostedMessages();
    // Key presses go to the focused component first, so without this the typing could miss the
    // field.
    nameField()->grabKeyboardFocus();
    // 65 of these letters are 130 bytes. The field must stop at 64 letters, or 128 bytes; a limit
    // of 64 bytes would have stopped at 32.
    typeText (front(), juce::String::repeatedString (letter, 65));
    EXPECT_EQ (nameField()->getText(), juce::String::repeatedString (letter, 64));

    pressAndSettle (front(), juce::KeyPress::returnKey);
    EXPECT_TRUE (openDialogs().empty());
    EXPECT_EQ (menu->currentName, juce::String::repeatedString (letter, 64));
    EXPECT_EQ (disk.files().size(), 1u);
}

TEST_F (Dialogs, APastedTabIsRefusedWithItsSentence)
{
    menu->promptSave();
    ASSERT_NE (nameField(), nullptr);
    // A typed tab moves the focus by default, so the character comes in through the clipboard.
    juce::SystemClipboard::copyTextToClipboard ("a\tb");
    nameField()->setText ({}, false);
    pumpPostedMessages();
    nameField()->paste();
    // The field itself accepts the tab, so the refusal below comes from the save.
    ASSERT_EQ (nameField()->getText(), "a\tb");

    pressAndSettle (front(), juce::KeyPress::returnKey);
    // Still one window, but another one: the prompt has closed and its action has opened the error
    // message.
    ASSERT_EQ (openDialogs().size(), 1u);
    EXPECT_EQ (front().getName(), "Could not save preset");
    EXPECT_EQ (messageOf (front()), "Preset names cannot contain control characters.");
    EXPECT_EQ (buttonsOf (front()), "OK");

    pressAndSettle (front(), juce::KeyPress::returnKey);
    EXPECT_TRUE (openDialogs().empty());
    EXPECT_TRUE (disk.files().empty());
}

TEST_F (Dialogs, ReturnAnswersYesAndEscapeCancels)
{
    setPlain ("a_feedback", 10.0f);
    ASSERT_TRUE (menu->save ("Lead", false).ok());
    const auto saved = PresetTestFolder::contents (disk.path ("Lead.ospreset"));
    // Differs from the saved 10, so replacing must change the file, while cancelling must leave it
    // as it was.
    setPlain ("a_feedback", 70.0f);

    // Escape on the name prompt: nothing.
    menu->promptSave();
    pressAndSettle (front(), juce::KeyPress::escapeKey);
    EXPECT_TRUE (openDialogs().empty());

    // Return on the name prompt, then the replace question, cancelled...
    menu->promptSave();
    // The save made "Lead" the current name and the prompt starts from it, so Return alone submits
    // a name that is taken.
    pressAndSettle (front(), juce::KeyPress::returnKey);
    ASSERT_EQ (openDialogs().size(), 1u);
    EXPECT_EQ (front().getName(), "Replace preset?");
    EXPECT_EQ (messageOf (front()), "A preset called \"Lead\" already exists. Replace it with the current settings?");
    EXPECT_EQ (buttonsOf (front()), "Replace|Cancel");
    pressAndSettle (front(), juce::KeyPress::escapeKey);
    EXPECT_TRUE (openDialogs().empty());
    EXPECT_EQ (PresetTestFolder::contents (disk.path ("Lead.ospreset")), saved);

    // ...and confirmed.
    menu->promptSave();
    pressAndSettle (front(), juce::KeyPress::returnKey);
    // The second Return answers the replace question, which is in front once the prompt has gone.
    pressAndSettle (front(), juce::KeyPress::returnKey);
    EXPECT_TRUE (openDialogs().empty());
    EXPECT_NE (PresetTestFolder::contents (disk.path ("Lead.ospreset")), saved);

    // Rename: the prompt starts from the preset's name.
    menu->promptRename (entryNamed ("Lead"));
    EXPECT_EQ (front().getName(), "Rename preset");
    EXPECT_EQ (messageOf (front()), "New name:");
    EXPECT_EQ (buttonsOf (front()), "Rename|Cancel");
    EXPECT_EQ (nameField()->getText(), "Lead");
    nameField()->setText ("Bass", false);
    pressAndSettle (front(), juce::KeyPress::returnKey);
    // One file in all: the rename leaves nothing under the old name.
    EXPECT_EQ (disk.files(), (std::set<std::string>{"Bass.ospreset"}));

    // Delete asks first.
    menu->confirmDelete (entryNamed ("Bass"));
    EXPECT_EQ (front().getName(), "Delete preset?");
    EXPECT_EQ (messageOf (front()), "Delete \"Bass\"? This cannot be undone.");
    EXPECT_EQ (buttonsOf (front()), "Delete|Cancel");
    pressAndSettle (front(), juce::KeyPress::escapeKey);
    EXPECT_EQ (disk.files(), (std::set<std::string>{"Bass.ospreset"}));

    menu->confirmDelete (entryNamed ("Bass"));
    pressAndSettle (front(), juce::KeyPress::returnKey);
    EXPECT_TRUE (disk.files().empty());
    EXPECT_TRUE (openDialogs().empty());
}

TEST_F (Dialogs, FailuresAreShownUnderTheActionsTitle)
{
    disk.writePreset ("A.ospreset", "A");
    disk.writePreset ("B.ospreset", "B");

    // Unlike a save, a rename onto a taken name offers no replacement and is refused.
    menu->promptRename (entryNamed ("A"));
    nameField()->setText ("B", false);
    pressAndSettle (front(), juce::KeyPress::returnKey);
    ASSERT_EQ (openDialogs().size(), 1u);
    EXPECT_EQ (front().getName(), "Could not rename preset");
    EXPECT_EQ (messageOf (front()), "A preset called \"B\" already exists.");
    // Closed here so that the single dialog counted below can only be the delete failure.
    closeAllDialogs();

    // Taken while the file exists. The question still opens for the missing file, and the failure
    // appears only after it is answered.
    const auto a = entryNamed ("A");
    std::remove (a.path.c_str());
    menu->confirmDelete (a);
    pressAndSettle (front(), juce::KeyPress::returnKey);
    ASSERT_EQ (openDialogs().size(), 1u);
    EXPECT_EQ (front().getName(), "Could not delete preset");
    EXPECT_EQ (messageOf (front()), "That is not one of this plugin's presets.");
}

TEST_F (Dialogs, DestroyingTheMenuClosesItsDialogsWithoutTheirActions)
{
    menu->promptSave();
    nameField()->setText ("Never", false);
    // No such file exists, so if this action ever ran it would open a failure message, which the
    // checks after the pump would find.
    menu->confirmDelete ({"x", disk.path ("x.ospreset")});
    ASSERT_EQ (openDialogs().size(), 2u);
    // The list is oldest first: the save prompt, then the delete question. These pointers become
    // null when their windows are deleted, so they can be tested afterwards.
    const juce::Component::SafePointer<juce::AlertWindow> first (openDialogs()[0]), second (openDialogs()[1]);

    // Confirm the delete, then go before the answer is delivered.
    pressKey (*second, juce::KeyPress (juce::KeyPress::returnKey));
    // Nothing has been pumped since the key press, so the answer is still on its way when the menu
    // is destroyed. The box lets go of the menu first, as it would otherwise point to a deleted
    // object.
    box.menu = nullptr;
    menu.reset();
    EXPECT_EQ (first.getComponent(), nullptr);
    EXPECT_EQ (second.getComponent(), nullptr);
    EXPECT_TRUE (openDialogs().empty());

    // Gives the pending answer its chance to arrive now that the menu is gone; it must open, write
    // and report nothing.
    pumpMessages (50);
    EXPECT_TRUE (openDialogs().empty());
    EXPECT_TRUE (disk.files().empty());
    EXPECT_EQ (presetsChanged, 0);

    // As the editor goes: its menu first, then the editor with its own look,
    // which the dialogs were given.
    {
        // Declared before the editor and the menu so that it outlives both.
        juce::LookAndFeel_V4 look;
        auto editor = std::make_unique<juce::Component>();
        editor->setLookAndFeel (&look);
        editor->setSize (400, 300);
        auto adapter = processor.makeUserPresetAdapter();
        adapter.folderOverride = {disk.folder};
        auto editorMenu = std::make_unique<UserPresetMenu> (std::move (adapter), editor.get());
        editorMenu->promptSave();
        EXPECT_EQ (&front().getLookAndFeel(), &look);

        editorMenu.reset();
        // A look must not be destroyed while a component still uses it, and this one goes at the
        // end of the block.
        editor->setLookAndFeel (nullptr);
        editor.reset();
    }

    pumpMessages (50);
    EXPECT_TRUE (openDialogs().empty());
    EXPECT_TRUE (disk.files().empty());
}

TEST_F (Dialogs, APromptFromThePopupKeepsTheKeyboard)
{
    // The selector takes the focus back after its popup closes, but not
    // from the dialog its choice just opened: the typing must go there.
    owner.addToDesktop (0);
    // A component can take the keyboard focus only while it is showing in a window.
    owner.setVisible (true);
    box.grabKeyboardFocus();
    box.buildPopup();

    box.handleChoice (10001);
    ASSERT_NE (frontDialog(), nullptr);
    // The argument makes focus held by a child count, such as the name field inside the dialog.
    EXPECT_TRUE (front().hasKeyboardFocus (true));
    typeText (front(), "Typed");
    pressAndSettle (front(), juce::KeyPress::returnKey);
    EXPECT_EQ (menu->currentName, "Typed");
    EXPECT_TRUE (openDialogs().empty());
    owner.removeFromDesktop();
}
