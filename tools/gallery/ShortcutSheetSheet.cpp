// The keyboard-shortcut sheet over an editor-sized stand-in: the family look
// at the design size and in a low window (compact), at rest and scrolled so
// that the edge masks show, and the sheet's plain style without a look.

#include "tools/gallery/Gallery.h"

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "tools/harness/TempHome.h"

#include "family/ShortcutSheetLook.h"
#include "toolkit/ui/ShortcutSheet.h"

namespace
{
/** Something editor-like behind the sheet, so the backdrop's darkening shows. */
struct StandInEditor : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff15171b));
        g.setColour (juce::Colour (0xff2a2f38));
        g.fillRect (getLocalBounds().removeFromTop (64));
        for (int i = 0; i < 6; ++i)
        {
            g.setColour (juce::Colour (0xff6fd8ff).withAlpha (0.5f));
            g.fillEllipse ((float) (80 + i * 190), (float) getHeight() * 0.45f, 90.0f, 90.0f);
        }
    }

    void resized() override
    {
        for (auto* child : getChildren())
            child->setBounds (getLocalBounds());
    }
};

/** The rows the product's editor lists, in its order, without their actions. */
std::vector<tovik2::ui::ShortcutList::Entry> productShortcuts()
{
    pendrel::test::TempHome home;
    TolvaneDelayAudioProcessor processor;
    TolvaneDelayAudioProcessorEditor editor (processor);
    auto entries = editor.shortcuts.entries;
    for (auto& entry : entries)
        entry.action = nullptr;
    return entries;
}

void addSheet (pendrel::gallery::ContactSheet& contact, const juce::String& caption, int width, int height,
               std::shared_ptr<tovik2::ui::ShortcutSheetLook> look, int scrollY)
{
    StandInEditor editor;
    tovik2::ui::ShortcutSheet sheet;
    sheet.setLook (std::move (look));
    sheet.list.entries = productShortcuts();
    editor.addAndMakeVisible (sheet);
    editor.setSize (width, height);
    sheet.viewport.setViewPosition (0, scrollY);
    contact.addComponent (caption + " (" + juce::String (width) + " x " + juce::String (height) + ")", editor);
}
} // namespace

PENDREL_GALLERY_SHEET ("shortcut-sheet")
{
    // The editor's look takes its theme with the selected engine's machine colour ("Studio").
    auto family =
        std::make_shared<ostrel::family::ShortcutSheetLook> (ostrel::family::Theme (juce::Colour (0xff6fd8ff)));

    pendrel::gallery::ContactSheet contact ("Keyboard-shortcut sheet", 1240, 840, 2);
    addSheet (contact, "Family look", 1240, 840, family, 0);
    addSheet (contact, "Family look, a low window scrolled (rows cut at both edges)", 1240, 600, family, 20 * 9 + 9);
    addSheet (contact, "Family look, compact, at rest", 1000, 530, family, 0);
    addSheet (contact, "Family look, compact, scrolled to rows cut at both edges", 1000, 530, family, 20 * 7 + 11);
    addSheet (contact, "Plain style (no look)", 1240, 840, nullptr, 0);
    addSheet (contact, "Plain style, compact", 1000, 530, nullptr, 0);
    return contact.toImage();
}
