#pragma once

#include "presets/FactoryBank.h"
#include "presets/PresetComboBox.h"
#include "presets/UserPresetMenu.h"
#include "processor/PluginProcessor.h"
#include "tests/presets/PresetTestFolder.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace pendrel::test
{
/** Every file and folder below a folder (relative paths), to show that an
    operation touched nothing outside the preset folder. What the desktop
    libraries keep in ~/.cache and the shared settings' lock file, which
    come and go with the message loop, do not count. */
inline std::set<std::string> treeBelow (const juce::File& root, const juce::File& except)
{
    std::set<std::string> found;

    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories))
    {
        const auto& file = entry.getFile();
        const auto relative = file.getRelativePathFrom (root);

        if (file == except || file.isAChildOf (except) || relative.startsWith (".cache") ||
            file.getFileName().startsWith (".OstrelUI-"))
            continue;

        found.insert (relative.toStdString());
    }

    return found;
}

/** A processor, its user preset menu and the preset selector, wired the way
    the editor wires them: the factory items under their category headings,
    "Default" selected, and the editor's change handler applying programs.
    The presets live in a temporary folder through the adapter's folder
    override. The test fails if anything outside that folder changed. */
class PresetUiFixture : public ::testing::Test
{
public:
    PresetUiFixture()
    {
        auto adapter = processor.makeUserPresetAdapter();
        adapter.folderOverride = {disk.folder};
        menu = std::make_unique<ostrel::presets::UserPresetMenu> (std::move (adapter), &owner);
        menu->onPresetsChanged = [this] { ++presetsChanged; };
        menu->refreshCurrentName();

        ostrel::presets::addFactoryItems (box);
        box.setSelectedId (1, juce::dontSendNotification);
        box.menu = menu.get();
        box.onChange = [this] { editorChangeHandler(); };
        owner.setSize (600, 400);
        box.setBounds (20, 20, 260, 28);
        owner.addAndMakeVisible (box);

        before = treeBelow (disk.home.home(), juce::File (disk.folder));
    }

    ~PresetUiFixture() override
    {
        box.menu = nullptr;
        menu.reset();
        EXPECT_EQ (treeBelow (disk.home.home(), juce::File (disk.folder)), before)
            << "a file outside the folder changed";
    }

    /** Part of the editor: applies the chosen program, even the current one
        when a user preset was shown. */
    void editorChangeHandler()
    {
        ++changes;
        const int id = box.getSelectedId();
        const bool wasShown = std::exchange (box.userPresetWasShown, false);

        if (id >= 1 && (id != processor.getCurrentProgram() + 1 || wasShown))
            processor.setCurrentProgram (id - 1);
    }

    /** The combo box id of a factory preset. */
    static int factoryId (const juce::String& name)
    {
        const auto& bank = ostrel::presets::factoryPresetBank();

        for (std::size_t i = 0; i < bank.size(); ++i)
            if (name == bank[i].name)
                return (int) i + 2;

        return 0;
    }

    /** A parameter's value in its own units. */
    float plain (const juce::String& id)
    {
        auto* p = processor.parameters.getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }

    void setPlain (const juce::String& id, float value)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    juce::String shownName() { return processor.shownPreset.snapshot().userPresetName; }

    /** The listed entry of that name, as the selector would hand it over. */
    ostrel::presets::PresetEntry entryNamed (const std::string& name)
    {
        for (const auto& e : menu->adapter.presetLibrary().list())
            if (e.name == name)
                return e;

        ADD_FAILURE() << "no preset named " << name;
        return {};
    }

    PresetTestFolder disk;
    TolvaneDelayAudioProcessor processor;
    juce::Component owner;
    std::unique_ptr<ostrel::presets::UserPresetMenu> menu;
    ostrel::presets::PresetComboBox box;
    int presetsChanged = 0;
    int changes = 0;
    std::set<std::string> before;
};
} // namespace pendrel::test
