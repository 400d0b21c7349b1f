#include "presets/PresetComboBox.h"

#include "platform/FileSystem.h"
#include "presets/FactoryBank.h"

namespace ostrel::presets
{
namespace
{
bool isFolder (const std::string& path)
{
    return platform::fileStatus (path).type == platform::EntryType::directory;
}
} // namespace

PresetComboBox::PresetComboBox()
    : juce::ComboBox (juce::String())
{
}

PresetComboBox::~PresetComboBox()
{
    canAct = nullptr;
}

void PresetComboBox::showPopup()
{
    if (menu == nullptr)
    {
        juce::ComboBox::showPopup();
        return;
    }

    // A box disabled between the click and this call must not stay marked as
    // showing its popup, or it would never open again.
    if (!isEnabled())
    {
        hidePopup();
        return;
    }

    auto popup = buildPopup();
    popup.setLookAndFeel (&getLookAndFeel());

    juce::Component::SafePointer<PresetComboBox> safeBox (this);
    popup.showMenuAsync (popupOptions(),
                         [safeBox] (int id)
                         {
                             if (safeBox != nullptr)
                                 safeBox->handleChoice (id);
                         });
}

juce::PopupMenu PresetComboBox::buildPopup()
{
    auto popup = *getRootMenu();
    setFactoryTicks (popup);

    if (menu != nullptr)
    {
        // Read from disk on every opening: other instances share the folder.
        menu->entries = UserPresetMenu::limitEntries (menu->adapter.presetLibrary().list());
        addUserSection (popup);
    }

    return popup;
}

void PresetComboBox::setFactoryTicks (juce::PopupMenu& popup) const
{
    const auto selectedId = getSelectedId();
    const bool userPresetCurrent = menu != nullptr && menu->currentName.isNotEmpty();
    const auto text = getText();

    for (juce::PopupMenu::MenuItemIterator iterator (popup, true); iterator.next();)
    {
        auto& item = iterator.getItem();

        // While a user preset is current its own item is the ticked one, even when the framework
        // has selected a factory item of the same name.
        if (item.itemID != 0)
            item.isTicked = !userPresetCurrent && (item.itemID == selectedId || (selectedId == 0 && item.text == text));
    }
}

void PresetComboBox::addUserSection (juce::PopupMenu& popup) const
{
    const auto& entries = menu->entries;

    popup.addSeparator();
    popup.addSectionHeader (SelectorText::userHeading);

    if (entries.empty())
        popup.addItem (idBase + noPresetsOffset, SelectorText::noPresets, false, false);

    for (std::size_t i = 0; i < entries.size(); ++i)
        popup.addItem (idBase + loadOffset + (int) i, utf8ToString (entries[i].name), true,
                       menu->isCurrent (entries[i]));

    popup.addSeparator();
    popup.addItem (idBase + saveOffset, SelectorText::save);
    popup.addSubMenu (SelectorText::rename, menu->makeSubmenu (idBase, renameOffset, true), !entries.empty());
    popup.addSubMenu (SelectorText::remove, menu->makeSubmenu (idBase, deleteOffset, true), !entries.empty());
    popup.addItem (idBase + showFolderOffset, SelectorText::showFolder);
}

juce::PopupMenu::Options PresetComboBox::popupOptions()
{
    // The framework's own label is private; it is still one of the children.
    for (auto* child : getChildren())
        if (auto* childLabel = dynamic_cast<juce::Label*> (child))
            return getLookAndFeel().getOptionsForComboBoxPopupMenu (*this, *childLabel);

    juce::Label standIn;
    standIn.setSize (getWidth(), getHeight());
    return getLookAndFeel().getOptionsForComboBoxPopupMenu (*this, standIn);
}

void PresetComboBox::handleChoice (int id)
{
    hidePopup();

    if (id != 0)
    {
        if (menu != nullptr && id >= idBase && id < idBase + rangeSize)
        {
            if (!canAct || canAct())
            {
                handleUserChoice (id - idBase);

                // Shown as plain text: the framework quietly selects a factory
                // item of the same name instead, which choose() allows for.
                if (menu->currentName.isNotEmpty())
                    setText (menu->currentName, juce::dontSendNotification);
            }
        }
        else
        {
            choose (id);
        }
    }

    // The framework's combo box of this version leaves the focus with the
    // closed popup. A dialog the choice opened keeps it, though: grabbing
    // the accessibility focus takes the keyboard too, and the typing would
    // miss the name field.
    if (isCurrentlyBlockedByAnotherModalComponent())
        return;

    if (auto* handler = getAccessibilityHandler())
        handler->grabFocus();
}

void PresetComboBox::handleUserChoice (int offset)
{
    const auto& entries = menu->entries;
    const auto pick = [&entries] (int index, int first) -> const UserPresetMenu::Entry*
    {
        const auto i = index - first;
        return i >= 0 && (std::size_t) i < entries.size() ? &entries[(std::size_t) i] : nullptr;
    };

    if (offset == saveOffset)
    {
        menu->promptSave();
    }
    else if (offset == showFolderOffset)
    {
        showPresetFolder();
    }
    else if (offset >= loadOffset && offset < renameOffset)
    {
        if (const auto* entry = pick (offset, loadOffset))
        {
            const auto result = loadPreset (*entry);

            if (!result.ok())
                menu->showMessage (MenuText::loadFailed, utf8ToString (result.message));
        }
    }
    else if (offset >= renameOffset && offset < deleteOffset)
    {
        if (const auto* entry = pick (offset, renameOffset))
            menu->promptRename (*entry);
    }
    else if (offset >= deleteOffset)
    {
        if (const auto* entry = pick (offset, deleteOffset))
            menu->confirmDelete (*entry);
    }
}

void PresetComboBox::choose (int id)
{
    userPresetWasShown = menu != nullptr && menu->currentName.isNotEmpty();

    // Only the menu forgets it here: the shown-preset record keeps the name until
    // the change handler applies the program (which clears it), so that undoing
    // the program can bring the name back.
    if (menu != nullptr)
        menu->currentName.clear();

    // After a user preset's name was shown the framework may have selected a
    // factory item of that name already, and it reports no change for an id
    // that is selected: deselect first so that the choice always arrives.
    setSelectedId (0, juce::dontSendNotification);
    setSelectedId (id, juce::sendNotificationAsync);
}

Result PresetComboBox::loadPreset (const UserPresetMenu::Entry& entry)
{
    if (menu == nullptr)
        return Result::failure (ResultCode::notOurPreset, Sentence::notOurPreset);

    auto& adapter = menu->adapter;
    PresetData data;
    auto result = adapter.presetLibrary().loadPresetFile (entry.path, data);

    if (result.ok() && data.productCode != adapter.productCode)
        result = Result::failure (ResultCode::otherPlugin, Sentence::otherPlugin);

    if (!result.ok())
        return result;

    const auto name = utf8ToString (data.name);

    // The values and the name shown for them go in together: undoing the load
    // brings back the name that was shown before it.
    const auto load = [&]
    {
        result = applyPreset (adapter, data);

        if (!result.ok())
            return false;

        menu->currentName = name;

        if (adapter.shownPreset != nullptr)
            adapter.shownPreset->setUserPresetName (name);

        return true;
    };

    if (!(adapter.loadStep ? adapter.loadStep (data.name, load) : load()))
        return result;

    if (menu->onPresetLoaded)
        menu->onPresetLoaded (name);

    return result;
}

void PresetComboBox::showPresetFolder()
{
    if (menu == nullptr)
        return;

    const auto folders = menu->adapter.presetLibrary().folders;

    if (folders.empty())
        return;

    auto folder = folders.front();

    for (const auto& candidate : folders)
    {
        if (isFolder (candidate))
        {
            folder = candidate;
            break;
        }
    }

    if (!isFolder (folder))
        platform::createFolders (folder);

    // Never File::revealToUser: on Linux it hands the path to a shell.
    if (isFolder (folder))
        platform::revealFolder (folder);
}
void addFactoryItems (juce::ComboBox& box)
{
    box.addItem ("Default", 1);
    juce::String category;
    const auto& bank = factoryPresetBank();

    for (std::size_t i = 0; i < bank.size(); ++i)
    {
        if (category != bank[i].category)
        {
            category = bank[i].category;
            box.addSectionHeading (category);
        }

        box.addItem (bank[i].name, (int) i + 2);
    }
}
} // namespace ostrel::presets
