// The editor's options menu as its Options cap opens it, without and with the update line (a
// stored newer version), at the design size and the largest; and the shortcut sheet over the
// editor with the product's rows. The editor runs in a temporary home.

#include "tools/gallery/Gallery.h"

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "tools/harness/TempHome.h"
#include "toolkit/ui/SharedSettingsFile.h"
#include "updates/Checker.h"

namespace
{
using pendrel::gallery::captureWindows;
using pendrel::gallery::pump;
using Settings = tovik2::ui::detail::SharedSettingsFile;

/** A stored notice as a check leaves it, checked just now so that no check starts. */
void storeNotice (Settings& settings)
{
    juce::NamedValueSet values;
    const auto key = [] (const char* field) { return juce::Identifier (Settings::Keys::updates ("Tvd1", field)); };
    values.set (key ("latest"), "1.2.0");
    values.set (key ("page"), "https://127.0.0.1/release");
    values.set (key ("checkedAt"), juce::String (juce::Time::currentTimeMillis()));
    settings.setValues (values);
}

/** The editor on a desktop window of its own, at the screen's top left. */
struct OpenEditor
{
    explicit OpenEditor (int width)
    {
        editor.setSize (width, width * 840 / 1240);
        editor.setTopLeftPosition (0, 0);
        editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor.setVisible (true);
        // A popup closes itself at once while no window of the program has the focus.
        editor.grabKeyboardFocus();
        pump (200);
    }

    ~OpenEditor()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pump (60);
        editor.removeFromDesktop();
    }

    TolvaneDelayAudioProcessor processor;
    TolvaneDelayAudioProcessorEditor editor{processor};
};

/** Clicks the header's Options cap and adds what the screen shows, whole and around the menu. */
void addMenu (pendrel::gallery::ContactSheet& sheet, OpenEditor& open, const juce::String& caption)
{
    auto& cap = *open.editor.header->optionsCap;
    cap.triggerClick();
    pump (250);
    const auto shot = captureWindows (nullptr);
    sheet.add (caption, shot);

    // Around the cap and the menu under it, at one to one.
    auto around = cap.getScreenBounds();
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != &open.editor && window->isVisible())
            around = around.getUnion (window->getScreenBounds());
    sheet.add (caption + ", at one to one",
               shot.getClippedImage (around.expanded (40).getIntersection (shot.getBounds())));

    juce::PopupMenu::dismissAllActiveMenus();
    pump (80);
}
} // namespace

PENDREL_GALLERY_SHEET ("options-shortcuts")
{
    pendrel::test::TempHome home;
    auto settings = Settings::getShared();
    storeNotice (*settings);
    auto checker = ostrel::updates::Checker::getShared();

    pendrel::gallery::ContactSheet sheet ("Options menu and shortcut sheet", 1240, 840, 2);
    {
        OpenEditor open (1240);
        checker->setEnabledOverride (0);
        addMenu (sheet, open, "Options, no update line (1240 x 840)");
        checker->setEnabledOverride (1);
        addMenu (sheet, open, "Options with a stored newer version (1240 x 840)");

        open.editor.keyPressed (juce::KeyPress ('/', juce::ModifierKeys::shiftModifier, '?'));
        pump (100);
        sheet.add ("\"?\": the shortcut sheet over the editor (1240 x 840)", captureWindows (nullptr));
    }
    {
        OpenEditor open (1860);
        addMenu (sheet, open, "Options at the largest size, at least 300 wide (1860 x 1260)");
    }
    {
        OpenEditor open (1000);
        open.editor.showShortcuts();
        pump (100);
        sheet.add ("The shortcut sheet at the smallest size (1000 x 677)", captureWindows (nullptr));
    }
    checker->setEnabledOverride (-1);
    return sheet.toImage();
}
