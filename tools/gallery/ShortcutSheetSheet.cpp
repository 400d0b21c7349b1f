// The keyboard-shortcut sheet over an editor-sized stand-in: the family look
// at the design size and in a low window (compact), at rest and scrolled so
// that the edge masks show, and the sheet's plain style without a look.

#include "tools/gallery/Gallery.h"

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

/** The rows the product's editor lists, in its order. */
std::vector<tovik2::ui::ShortcutList::Entry> productShortcuts()
{
    tovik2::ui::ShortcutList list;
    list.addControlsSection();

    // The described gestures: section, then key text and description per row.
    const std::vector<std::pair<const char*, std::vector<std::pair<const char*, const char*>>>> described{
        {"ECHO STAGE",
         {{"Drag a head node", "Sideways = time, up and down = depth"},
          {"Drag the lane rail", "Time only"},
          {"Drag the last repeat", "Feedback: grow the train outward"},
          {"ALT + drag", "Feedback, anywhere on the lane"},
          {"SHIFT + drag", "Fine adjust, 0.25x (the stage's own grammar)"},
          {"Wheel over a lane", "Feedback, 5 % steps; SHIFT = 1 %"},
          {"CMD + wheel", "Time: one note value synced, one semitone free"},
          {"ALT + wheel", "Depth, 5 steps; SHIFT = 1"},
          {"Double-click", "Reset what is under the pointer: node = depth, rail = feedback"},
          {"Right-click a lane", "Lane menu: on, sync, reverse, resets, copy A to B"}}},
        {"ENGINE DECK",
         {{"Click a value", "Exact native entry; Return commits, Escape cancels"},
          {"Time: Edit", "Exact free time or a synced division menu"},
          {"Drag the time readout", "Scrub: note values synced, ms free; SHIFT = fine"},
          {"Wheel the time readout", "One note value synced, one semitone free; SHIFT = 10 cents"},
          {"Double-click the time", "Reset the value the readout is showing"},
          {"Wheel the Depth fader", "Stage position, 5 steps; SHIFT = 1"},
          {"Wheel the machine or the words", "Steps the machine, filter, pitch mode and routing"}}}};

    for (const auto& [section, rows] : described)
    {
        list.section = section;
        for (const auto& [keys, description] : rows)
            list.append ({}, keys, description, {});
    }

    list.section = "PENDREL DELAY";
    using K = juce::KeyPress;
    const auto command = juce::ModifierKeys::commandModifier;
    list.add (K ('z', command, 0), "Undo", {});
    list.append ({K ('z', command | juce::ModifierKeys::shiftModifier, 0), K ('y', command, 0)}, "CMD SHIFT Z", "Redo",
                 {});
    list.add (K ('[', {}, '['), "Previous preset", {});
    list.add (K (']', {}, ']'), "Next preset", {});
    list.add (K ('1', {}, '1'), "Engine A's deck", {});
    list.add (K ('2', {}, '2'), "Engine B's deck", {});
    list.add (K ('a', {}, 'a'), "Toggle the A / B slot", {});
    list.add (K ('b', {}, 'b'), "Toggle bypass", {});
    list.append ({}, "?", "Open this shortcut sheet", {});
    list.append ({}, "ESC", "Close this sheet", {});
    return list.entries;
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
