// The preset selector and its dialogs as they open on the desktop: the
// selector, its popup with the factory items and the user section (with the
// "Rename preset" submenu opened from the keyboard), and the save, replace
// and failure dialogs. The presets live in a temporary folder.

#include "presets/PresetComboBox.h"
#include "presets/UserPresetMenu.h"
#include "processor/PluginProcessor.h"
#include "tools/gallery/Gallery.h"

#include <unistd.h>

namespace
{
using ostrel::presets::PresetComboBox;
using ostrel::presets::UserPresetMenu;
using pendrel::gallery::captureWindows;
using pendrel::gallery::pump;

void press (juce::Component& window, int keyCode)
{
    if (auto* peer = window.getPeer())
        peer->handleKeyPress (juce::KeyPress (keyCode));

    pump (80);
}

juce::AlertWindow* frontDialog()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            return alert;

    return nullptr;
}

void closeDialogs()
{
    while (auto* alert = frontDialog())
    {
        alert->exitModalState (0);
        pump (40);
    }
}

/** A stand-in for the editor: a desktop window holding the selector. */
struct Stage
{
    Stage()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("pendrel-gallery-presets-" + juce::String ((int) ::getpid()), ""))
    {
        folder.createDirectory();
        auto adapter = processor.makeUserPresetAdapter();
        adapter.folderOverride = {folder.getFullPathName().toStdString()};
        menu = std::make_unique<UserPresetMenu> (std::move (adapter), &window);

        ostrel::presets::addFactoryItems (box);
        box.setSelectedId (1, juce::dontSendNotification);
        box.menu = menu.get();

        window.setOpaque (true);
        window.setBounds (60, 40, 320, 60);
        box.setBounds (10, 20, 300, 18); // short items, so the whole popup fits the screen
        window.addAndMakeVisible (box);
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);

        // A popup closes itself at once while no window of the program has
        // the focus, and a bare X server gives none by itself.
        window.setWantsKeyboardFocus (true);
        window.grabKeyboardFocus();
    }

    ~Stage()
    {
        closeDialogs();
        juce::PopupMenu::dismissAllActiveMenus();
        pump (40);
        box.menu = nullptr;
        menu.reset();
        window.removeFromDesktop();
        folder.deleteRecursively();
    }

    struct Window : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff15171b)); }
    };

    juce::File folder;
    TolvaneDelayAudioProcessor processor;
    Window window;
    std::unique_ptr<UserPresetMenu> menu;
    PresetComboBox box;
};

/** The presets every picture starts from, with "Slow Tape" the current one. */
void fillPresets (Stage& stage)
{
    for (const auto* name : {"Lead", "Pad Wash", "Slow Tape", "Tape: Slow"})
        stage.menu->save (name, false);

    stage.menu->currentName = "Slow Tape";
    stage.box.setText ("Slow Tape", juce::dontSendNotification);
    pump (40);
}
} // namespace

PENDREL_GALLERY_SHEET ("presets")
{
    pendrel::gallery::ContactSheet sheet ("Preset selector and its popup (default look)", 760, 1280, 2);
    Stage stage;
    fillPresets (stage);
    sheet.add ("the selector showing a user preset",
               stage.window.createComponentSnapshot (stage.window.getLocalBounds()));

    // Up from the first item wraps round to the actions at the bottom: three
    // steps to "Rename preset"; Right opens its submenu.
    stage.box.showPopup();
    pump (150);

    if (auto* popup = juce::Component::getCurrentlyModalComponent())
    {
        for (int i = 0; i < 3; ++i)
            press (*popup, juce::KeyPress::upKey);

        press (*popup, juce::KeyPress::rightKey);
    }

    sheet.add ("the popup: factory items, the user section, \"Rename preset\" open", captureWindows (&stage.window));
    return sheet.toImage();
}

PENDREL_GALLERY_SHEET ("preset-dialogs")
{
    pendrel::gallery::ContactSheet sheet ("Preset dialogs (default look)", 560, 240, 2);
    Stage stage;
    fillPresets (stage);

    stage.menu->promptSave();
    pump (80);
    sheet.add ("\"Save preset\"", captureWindows (&stage.window));

    if (auto* prompt = frontDialog())
        press (*prompt, juce::KeyPress::returnKey);

    sheet.add ("Return on \"Slow Tape\": \"Replace preset?\"", captureWindows (&stage.window));
    closeDialogs();

    stage.menu->entries = stage.menu->adapter.presetLibrary().list();
    stage.menu->confirmDelete (stage.menu->entries.front());
    pump (80);
    sheet.add ("\"Delete preset?\"", captureWindows (&stage.window));
    closeDialogs();

    stage.box.buildPopup();
    juce::File (stage.menu->entries.front().path).deleteFile();
    stage.box.handleChoice (stage.box.idBase + PresetComboBox::loadOffset);
    pump (80);
    sheet.add ("a preset gone since the listing: \"Could not load preset\"", captureWindows (&stage.window));
    closeDialogs();

    return sheet.toImage();
}
