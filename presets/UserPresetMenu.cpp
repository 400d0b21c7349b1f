/*
 * Runs the save, rename and delete of user presets and the asynchronous dialogs around them. A
 * prompt opens a window through createDialog() and showModal(); when the user accepts, the stored
 * callback calls save(), renamePreset() or deletePreset(). These go to the preset library first,
 * then update currentName and, for a rename or delete, the shown-preset record, and call
 * onPresetsChanged last. A failed result returns before any of that state changes, and the prompt
 * shows its message. The shared alive flag and the safe pointers in openDialogs tie late callbacks
 * and open windows to the menu's lifetime.
 */
#include "presets/UserPresetMenu.h"

#include <algorithm>

namespace ostrel::presets
{
namespace
{
/** Whether the shown-preset record names this preset. */
bool isShown (const Adapter& adapter, const PresetEntry& entry)
{
    // Without a record nothing is shown. toStdString() yields UTF-8, so the names are compared
    // byte for byte, case included.
    return adapter.shownPreset != nullptr && adapter.shownPreset->snapshot().userPresetName.toStdString() == entry.name;
}
} // namespace

juce::String MenuText::deleteQuestion (const juce::String& name)
{
    return "Delete \"" + name + "\"? This cannot be undone.";
}

UserPresetMenu::UserPresetMenu (Adapter adapterToUse, juce::Component* ownerComponent)
    : adapter (std::move (adapterToUse))
    , owner (ownerComponent)
{
}

// The flag drops first: the dialog callbacks capture a raw pointer to this menu and run their
// action only while the flag they share is true.
UserPresetMenu::~UserPresetMenu()
{
    *alive = false;

    // The windows go now, not when the modal manager gets round to it: each
    // keeps a raw pointer to the owner, which is about to be destroyed. Their
    // callbacks still run later, see the flag and do nothing.
    for (auto& dialog : openDialogs)
    {
        // Null when the window was already dismissed and deleted.
        if (auto* window = dialog.getComponent())
        {
            window->exitModalState (0);
            delete window;
        }
    }
}

Result UserPresetMenu::save (const juce::String& name, bool overwrite)
{
    const auto library = adapter.presetLibrary();
    std::string savedName;
    // currentName is later taken from savedName, which the library fills, not from the text passed
    // in.
    auto result = library.savePreset (adapter.capture (name.toStdString()), overwrite, savedName);

    if (!result.ok())
        return result;

    // The shown-preset record is left alone: the settings were not loaded
    // from the file, they were written to it.
    currentName = utf8ToString (savedName);

    if (onPresetsChanged)
        onPresetsChanged();

    return result;
}

Result UserPresetMenu::renamePreset (const Entry& entry, const juce::String& newName)
{
    std::string trimmed;
    auto result = adapter.presetLibrary().renamePreset (entry, newName.toStdString(), trimmed);

    if (!result.ok())
        return result;

    const auto renamed = utf8ToString (trimmed);

    // entry still holds the old name, so this check and the next find what was current or shown
    // before the rename.
    if (isCurrent (entry))
        currentName = renamed;

    if (isShown (adapter, entry))
        adapter.shownPreset->setUserPresetName (renamed);

    if (onPresetsChanged)
        onPresetsChanged();

    return result;
}

Result UserPresetMenu::deletePreset (const Entry& entry)
{
    auto result = adapter.presetLibrary().deletePreset (entry);

    if (!result.ok())
        return result;

    // Both names are cleared only on a match, so deleting some other preset leaves them as they
    // are.
    if (isCurrent (entry))
        currentName.clear();

    if (isShown (adapter, entry))
        adapter.shownPreset->clearUserPresetName();

    if (onPresetsChanged)
        onPresetsChanged();

    return result;
}

void UserPresetMenu::promptSave()
{
    showTextDialog (MenuText::saveTitle, MenuText::saveMessage, currentName, MenuText::saveButton,
                    [this] (const juce::String& name) { finishSave (name); });
}

void UserPresetMenu::finishSave (const juce::String& name)
{
    // The first try does not overwrite, so a taken name comes back as nameExists and leads to the
    // question below instead of a silent replacement.
    const auto result = save (name, false);

    if (result.ok())
        return;

    if (result.code != ResultCode::nameExists)
    {
        showMessage (MenuText::saveFailed, utf8ToString (result.message));
        return;
    }

    // The action holds its own copy of the name, since this function returns before the user
    // answers.
    showConfirm (MenuText::replaceTitle, utf8ToString (result.message) + MenuText::replaceQuestion,
                 MenuText::replaceButton,
                 [this, name]
                 {
                     const auto replaced = save (name, true);

                     if (!replaced.ok())
                         showMessage (MenuText::saveFailed, utf8ToString (replaced.message));
                 });
}

void UserPresetMenu::promptRename (Entry entry)
{
    // entry is captured by value, so the action works on the preset picked at the time even if
    // entries is rebuilt while the dialog is open.
    showTextDialog (MenuText::renameTitle, MenuText::renameMessage, utf8ToString (entry.name), MenuText::renameButton,
                    [this, entry] (const juce::String& name)
                    {
                        const auto result = renamePreset (entry, name);

                        if (!result.ok())
                            showMessage (MenuText::renameFailed, utf8ToString (result.message));
                    });
}

void UserPresetMenu::confirmDelete (Entry entry)
{
    showConfirm (MenuText::deleteTitle, MenuText::deleteQuestion (utf8ToString (entry.name)), MenuText::deleteButton,
                 [this, entry]
                 {
                     const auto result = deletePreset (entry);

                     if (!result.ok())
                         showMessage (MenuText::deleteFailed, utf8ToString (result.message));
                 });
}

void UserPresetMenu::clearCurrentName()
{
    currentName.clear();

    if (adapter.shownPreset != nullptr)
        adapter.shownPreset->clearUserPresetName();
}

void UserPresetMenu::refreshCurrentName()
{
    currentName = adapter.shownPreset != nullptr ? adapter.shownPreset->snapshot().userPresetName : juce::String();
}

std::vector<UserPresetMenu::Entry> UserPresetMenu::limitEntries (std::vector<Entry> list)
{
    // 405 entries become 400; a list of 400 or fewer passes through unchanged.
    if (list.size() > maxEntries)
        list.resize (maxEntries);

    return list;
}

juce::PopupMenu UserPresetMenu::makeSubmenu (int firstId, int offset, bool enabled) const
{
    juce::PopupMenu submenu;

    // With firstId 1000 and offset 400, the entry at index 2 gets id 1402. A popup menu reports 0
    // for no choice, so the ids must stay above 0.
    for (std::size_t i = 0; i < entries.size(); ++i)
        submenu.addItem (firstId + offset + (int) i, utf8ToString (entries[i].name), enabled, false);

    return submenu;
}

bool UserPresetMenu::isCurrent (const Entry& entry) const
{
    // An empty current name means that none is current, so it matches no entry, not even one
    // without a name.
    return currentName.isNotEmpty() && currentName.toStdString() == entry.name;
}

juce::AlertWindow* UserPresetMenu::createDialog (const juce::String& title, const juce::String& message)
{
    auto* window = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, owner);

    // getLookAndFeel() walks up from the owner to the first look set
    // explicitly, and to the default one when none is.
    window->setLookAndFeel (owner != nullptr ? &owner->getLookAndFeel() : &juce::LookAndFeel::getDefaultLookAndFeel());

    // Deleted windows have turned their safe pointers null; dropping those here keeps the list
    // from growing with each dialog.
    openDialogs.erase (
        std::remove_if (openDialogs.begin(), openDialogs.end(), [] (const auto& dialog) { return dialog == nullptr; }),
        openDialogs.end());
    openDialogs.emplace_back (window);
    return window;
}

void UserPresetMenu::showModal (juce::AlertWindow& window, std::function<void (juce::AlertWindow&)> onAction)
{
    juce::Component::SafePointer<juce::AlertWindow> safeWindow (&window);
    // The callback keeps its own share of the flag, so it can still read it after the menu is
    // destroyed.
    auto flag = alive;

    // The modal manager runs this before it deletes the window, so the
    // window can still be read here.
    window.enterModalState (true,
                            juce::ModalCallbackFunction::create (
                                [safeWindow, flag, onAction = std::move (onAction)] (int result)
                                {
                                    // The accepting button and OK return 1, Cancel returns 0.
                                    // onAction may be empty, as it is for plain messages, and
                                    // calling an empty std::function would throw.
                                    if (result == 1 && *flag && safeWindow != nullptr && onAction)
                                        onAction (*safeWindow);
                                }),
                            true);
}

void UserPresetMenu::showTextDialog (const juce::String& title, const juce::String& message,
                                     const juce::String& initialText, const juce::String& buttonText,
                                     std::function<void (const juce::String&)> callback)
{
    auto* window = createDialog (title, message);
    window->addTextEditor (MenuText::nameField, initialText, {}, false);

    if (auto* field = window->getTextEditor (MenuText::nameField))
        field->setInputRestrictions (maxNameCharacters, {});

    // Return ends the dialog with 1, which runs the callback; Escape ends it with 0, which does
    // not.
    window->addButton (buttonText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (MenuText::cancelButton, 0, juce::KeyPress (juce::KeyPress::escapeKey));

    showModal (*window,
               [callback = std::move (callback)] (juce::AlertWindow& w)
               {
                   auto* field = w.getTextEditor (MenuText::nameField);
                   callback (field != nullptr ? field->getText() : juce::String());
               });

    // The window would hand the keyboard to its first button; typing a name
    // must go straight into the field (its text selected, so it is replaced).
    if (auto* field = window->getTextEditor (MenuText::nameField))
        field->grabKeyboardFocus();
}

void UserPresetMenu::showConfirm (const juce::String& title, const juce::String& message,
                                  const juce::String& buttonText, std::function<void()> callback)
{
    auto* window = createDialog (title, message);
    window->addButton (buttonText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (MenuText::cancelButton, 0, juce::KeyPress (juce::KeyPress::escapeKey));
    showModal (*window, [callback = std::move (callback)] (juce::AlertWindow&) { callback(); });
}

void UserPresetMenu::showMessage (const juce::String& title, const juce::String& message)
{
    auto* window = createDialog (title, message);
    window->addButton (MenuText::okButton, 1, juce::KeyPress (juce::KeyPress::returnKey));
    // No action follows, so OK just closes the window.
    showModal (*window, nullptr);
}
} // namespace ostrel::presets
