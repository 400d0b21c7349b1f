#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "presets/UserPresetMenu.h"

#include <functional>

namespace ostrel::presets
{
/** The editor's preset selector: a combo box whose popup is built anew on
    every opening from the factory items the editor put into it, then a
    "User" section with the listed user presets and the actions save, rename,
    delete and show the preset folder. Factory choices go through the combo
    box's own change notification; user-range choices are carried out here.
    Without a menu it is a plain combo box. Message thread only. */
class PresetComboBox : public juce::ComboBox
{
public:
    /** Offsets of the user range from idBase. */
    enum UserOffset
    {
        noPresetsOffset = 0,
        saveOffset = 1,
        showFolderOffset = 2,
        loadOffset = 100,
        renameOffset = 500,
        deleteOffset = 900,
        rangeSize = 1300
    };

    PresetComboBox();
    ~PresetComboBox() override;

    /** Asked before a user-range choice is carried out; empty means yes. */
    std::function<bool()> canAct;

    /** The user preset menu; not owned; null for a plain combo box. */
    UserPresetMenu* menu = nullptr;

    /** The first id of the user range (idBase to idBase + 1299). */
    int idBase = 10000;

    /** Set by every factory choice to whether a user preset was current just
        before it; the editor's change handler reads and clears it, and then
        applies the program even when it is the current one. */
    bool userPresetWasShown = false;

    /** Builds the popup and shows it; the choice arrives in handleChoice. */
    void showPopup() override;

    /** The popup as it would open now: the combo box's items with their
        ticks, then the user section, with the list read from disk again. */
    juce::PopupMenu buildPopup();

    /** Carries out the popup's result (0 when it was dismissed). */
    void handleChoice (int id);

    /** Carries out a factory choice. A user preset that was shown stops being
        current, and the box always reports a change, even for the item that
        was selected already. */
    void choose (int id);

    /** Loads a listed preset into the processor and makes it current. */
    Result loadPreset (const UserPresetMenu::Entry& entry);

    /** Opens the preset folder in the file browser, creating it first. */
    void showPresetFolder();

private:
    void setFactoryTicks (juce::PopupMenu& popup) const;
    void addUserSection (juce::PopupMenu& popup) const;
    void handleUserChoice (int offset);
    juce::PopupMenu::Options popupOptions();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetComboBox)
};

/** Fills a selector with the factory items as the editor shows them:
    "Default" with id 1, then every factory preset with id = its program
    index + 1, under a section heading whenever the category changes. */
void addFactoryItems (juce::ComboBox& box);

/** The popup's texts. */
namespace SelectorText
{
inline constexpr const char* userHeading = "User";
inline constexpr const char* noPresets = "No saved presets yet";
inline constexpr const char* save = "Save preset...";
inline constexpr const char* rename = "Rename preset";
inline constexpr const char* remove = "Delete preset";
inline constexpr const char* showFolder = "Show preset folder";
} // namespace SelectorText
} // namespace ostrel::presets
