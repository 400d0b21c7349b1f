// The preset selector and its dialogs as they open on the desktop: the
// selector, its popup with the factory items and the user section (with the
// "Rename preset" submenu opened from the keyboard), and the save, replace
// and failure dialogs. The presets live in a temporary folder.

#include "presets/PresetComboBox.h"
#include "presets/UserPresetMenu.h"
#include "processor/PluginProcessor.h"
#include "tools/gallery/Gallery.h"

#include <cstdlib>

#include <dlfcn.h>

namespace
{
/** JUCE looks up several window-manager atoms "only if they exist" and then
    uses atom 0, which a bare X server without a window manager answers with
    BadAtom, fatal under Xlib's default handler. The test programs intern
    them before JUCE starts; this sheet, the gallery's first with desktop
    windows, does the same on a connection kept open for the rest of the run.
    Xlib is reached through the loader because JUCE itself loads it that way
    and the gallery does not link it. */
void internWindowManagerAtoms()
{
    static bool done = false;

    if (done || std::getenv ("DISPLAY") == nullptr)
        return;

    done = true;
    void* xlib = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);

    if (xlib == nullptr)
        return;

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using Sync = int (*) (void*, int);
    auto openDisplay = reinterpret_cast<OpenDisplay> (::dlsym (xlib, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (::dlsym (xlib, "XInternAtom"));
    auto sync = reinterpret_cast<Sync> (::dlsym (xlib, "XSync"));
    void* display = openDisplay != nullptr ? openDisplay (nullptr) : nullptr;

    if (display == nullptr || internAtom == nullptr || sync == nullptr)
        return;

    for (const char* name : {"WM_PROTOCOLS",
                             "WM_DELETE_WINDOW",
                             "WM_TAKE_FOCUS",
                             "WM_STATE",
                             "WM_CHANGE_STATE",
                             "_NET_WM_PING",
                             "_NET_WM_STATE",
                             "_NET_WM_STATE_ABOVE",
                             "_NET_WM_STATE_HIDDEN",
                             "_NET_WM_STATE_SKIP_TASKBAR",
                             "_NET_WM_STATE_FULLSCREEN",
                             "_NET_WM_WINDOW_TYPE",
                             "_NET_WM_WINDOW_TYPE_NORMAL",
                             "_NET_WM_WINDOW_TYPE_DIALOG",
                             "_NET_WM_WINDOW_TYPE_COMBO",
                             "_NET_WM_WINDOW_TYPE_POPUP_MENU",
                             "_NET_WM_WINDOW_TYPE_TOOLTIP",
                             "_NET_WM_WINDOW_TYPE_UTILITY",
                             "_NET_WM_PID",
                             "_NET_WM_NAME",
                             "_NET_WM_ICON",
                             "_NET_FRAME_EXTENTS",
                             "_NET_REQUEST_FRAME_EXTENTS",
                             "_NET_ACTIVE_WINDOW",
                             "_NET_SUPPORTED",
                             "_NET_WORKAREA",
                             "_MOTIF_WM_HINTS",
                             "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE",
                             "XdndAware",
                             "UTF8_STRING",
                             "CLIPBOARD",
                             "TARGETS",
                             "JUCEWindowID"})
        internAtom (display, name, 0);

    sync (display, 0);
}

using ostrel::presets::PresetComboBox;
using ostrel::presets::UserPresetMenu;

void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

void press (juce::Component& window, int keyCode)
{
    if (auto* peer = window.getPeer())
        peer->handleKeyPress (juce::KeyPress (keyCode));

    pump (80);
}

/** What the screen shows of the desktop windows other than `except`,
    composed at their screen positions: a capture of the screen without a
    screen grabber. */
juce::Image captureWindows (const juce::Component* except)
{
    auto& desktop = juce::Desktop::getInstance();
    juce::Rectangle<int> area;

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != except && c->isVisible())
            area = area.isEmpty() ? c->getScreenBounds() : area.getUnion (c->getScreenBounds());

    if (area.isEmpty())
        return {};

    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    juce::Graphics g (image);

    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* c = desktop.getComponent (i);

        if (c == except || !c->isVisible())
            continue;

        const auto at = c->getScreenPosition() - area.getPosition();
        g.drawImageAt (c->createComponentSnapshot (c->getLocalBounds()), at.x, at.y);
    }

    return image;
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
                      .getNonexistentChildFile ("pendrel-gallery-presets", ""))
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
    internWindowManagerAtoms();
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
    internWindowManagerAtoms();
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
