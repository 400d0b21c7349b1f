#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "presets/PresetAdapter.h"
#include "presets/PresetLibrary.h"
#include "presets/PresetResult.h"

#include <functional>
#include <memory>
#include <vector>

namespace ostrel::presets
{
class PresetComboBox;

/** The user-facing side of user presets: which one is current, saving the
    current settings as a preset, renaming and deleting one, and the small
    modal dialogs these need. Each action is a core that returns a Result
    (usable without any window) and a prompt around it. The dialogs are
    asynchronous; their answers arrive later and do nothing once the menu is
    gone. Message thread only. */
class UserPresetMenu
{
public:
    using Entry = PresetEntry;

    /** The most presets listed in the selector; ids refer to list positions. */
    static constexpr std::size_t maxEntries = 400;

    /** The longest name the name field accepts, in characters. */
    static constexpr int maxNameCharacters = 64;

    UserPresetMenu (Adapter adapterToUse, juce::Component* ownerComponent);

    /** Closes every open dialog at once, without running its action. */
    ~UserPresetMenu();

    /** The menu's own adapter (the processor's, moved in). */
    Adapter adapter;

    /** Called after a user preset was loaded; may be empty. */
    std::function<void (const juce::String& name)> onPresetLoaded;

    /** Called after a save, a rename or a delete succeeded; may be empty. */
    std::function<void()> onPresetsChanged;

    /** The component the dialogs belong to and take their look from; not owned. */
    juce::Component* owner = nullptr;

    /** The presets listed when the selector's popup was last built. */
    std::vector<Entry> entries;

    /** The user preset last loaded, saved or renamed; empty when none is current.
        Display text only: file actions work on listed entries, never on this. */
    juce::String currentName;

    /** Saves the current settings under the name. Without `overwrite` an
        existing preset of that name gives code 11. */
    Result save (const juce::String& name, bool overwrite);

    /** Gives a listed preset a new name and keeps the current and the shown
        name in step. */
    Result renamePreset (const Entry& entry, const juce::String& newName);

    /** Deletes a listed preset and forgets it as the current and the shown one. */
    Result deletePreset (const Entry& entry);

    /** Asks for a name and saves, offering to replace a preset of that name. */
    void promptSave();

    /** Asks for a new name and renames the preset. */
    void promptRename (Entry entry);

    /** Asks before deleting the preset. */
    void confirmDelete (Entry entry);

    /** Forgets the current user preset, here and in the shown-preset record. */
    void clearCurrentName();

    /** Takes the current user preset name from the shown-preset record. */
    void refreshCurrentName();

    /** The list cut to its first maxEntries entries. */
    static std::vector<Entry> limitEntries (std::vector<Entry> list);

    /** One item per entry: id = firstId + offset + index, never ticked. */
    juce::PopupMenu makeSubmenu (int firstId, int offset, bool enabled) const;

    /** True when the entry's name is exactly the current name. */
    bool isCurrent (const Entry& entry) const;

private:
    friend class PresetComboBox;

    void finishSave (const juce::String& name);
    void showTextDialog (const juce::String& title, const juce::String& message, const juce::String& initialText,
                         const juce::String& buttonText, std::function<void (const juce::String&)> callback);
    void showConfirm (const juce::String& title, const juce::String& message, const juce::String& buttonText,
                      std::function<void()> callback);
    void showMessage (const juce::String& title, const juce::String& message);
    juce::AlertWindow* createDialog (const juce::String& title, const juce::String& message);
    void showModal (juce::AlertWindow& window, std::function<void (juce::AlertWindow&)> onAction);

    std::vector<juce::Component::SafePointer<juce::AlertWindow>> openDialogs;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (UserPresetMenu)
};

/** UTF-8 text (names, sentences) as the interface's string type. */
inline juce::String utf8ToString (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

/** Dialog and message texts of the user preset actions. */
namespace MenuText
{
inline constexpr const char* saveTitle = "Save preset";
inline constexpr const char* saveMessage = "Name this preset:";
inline constexpr const char* saveButton = "Save";
inline constexpr const char* replaceTitle = "Replace preset?";
inline constexpr const char* replaceQuestion = " Replace it with the current settings?";
inline constexpr const char* replaceButton = "Replace";
inline constexpr const char* renameTitle = "Rename preset";
inline constexpr const char* renameMessage = "New name:";
inline constexpr const char* renameButton = "Rename";
inline constexpr const char* deleteTitle = "Delete preset?";
inline constexpr const char* deleteButton = "Delete";
inline constexpr const char* cancelButton = "Cancel";
inline constexpr const char* okButton = "OK";
inline constexpr const char* saveFailed = "Could not save preset";
inline constexpr const char* renameFailed = "Could not rename preset";
inline constexpr const char* deleteFailed = "Could not delete preset";
inline constexpr const char* loadFailed = "Could not load preset";
inline constexpr const char* nameField = "name";

/** Delete "<name>"? This cannot be undone. */
juce::String deleteQuestion (const juce::String& name);
} // namespace MenuText
} // namespace ostrel::presets
