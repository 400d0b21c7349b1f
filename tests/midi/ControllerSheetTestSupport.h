#pragma once

#include "midi/ControllerSheet.h"
#include "tests/midi/MidiTestSupport.h"
#include "tests/support/TestSupport.h"

/** Reaches the sheet's children and layout results. */
struct ostrel::midi::ControllerSheet::TestAccess
{
    using Sheet = ControllerSheet;

    static const Layout& layout (const Sheet& s) { return s.layout; }
    static float scale (const Sheet& s) { return s.themeBlock.scale; }
    static bool wide (const Sheet& s) { return s.wide; }
    static int dividerX (const Sheet& s) { return s.dividerX; }
    static juce::Component& body (Sheet& s) { return s.body; }
    static juce::Viewport& viewport (Sheet& s) { return s.viewport; }
    static juce::ListBox& list (Sheet& s) { return s.list; }
    static juce::TextEditor& search (Sheet& s) { return s.searchField; }
    static juce::TextEditor& ccField (Sheet& s) { return s.ccField; }
    static ControllerWord& closeWord (Sheet& s) { return s.closeWord; }
    static ControllerWord& applyWord (Sheet& s) { return s.applyWord; }
    static ControllerWord& saveDefaultWord (Sheet& s) { return s.saveDefaultWord; }
    static ControllerWord& clearDefaultWord (Sheet& s) { return s.clearDefaultWord; }
    static const juce::String& selectedId (const Sheet& s) { return s.selectedId; }
    static const std::vector<MidiLearn::Mapping>& mappings (const Sheet& s) { return s.mappings; }
    static size_t listed (const Sheet& s) { return s.controls.size(); }
    static void setNote (Sheet& s, const juce::String& text) { s.note = text; }
    static void setDefaultExists (Sheet& s, bool exists) { s.defaultExists = exists; }
    static void layoutListColumn (Sheet& s, juce::Rectangle<int> area, bool margin, bool search)
    {
        s.layoutListColumn (area, margin, search);
    }
    static void scrollIntoView (Sheet& s, juce::Component* c) { s.scrollIntoView (c); }
    static void selectControl (Sheet& s, const juce::String& id) { s.selectControl (id); }
};

namespace pendrel::test
{
using ostrel::midi::ControllerSheet;
using SheetAccess = ControllerSheet::TestAccess;

/** What the plug-in editor is to the sheet: a processor editor with a size keeper. */
class StandInEditor : public juce::AudioProcessorEditor
{
public:
    explicit StandInEditor (juce::AudioProcessor& p)
        : juce::AudioProcessorEditor (p)
        , size (*this, "ControllerSheetTest")
    {
        setSize (1240, 840);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff15171b)); }

    tovik2::ui::EditorSize size;
};

/** A sheet over a stand-in editor of a small processor whose MIDI learn uses
    a fake device backend. */
class SheetFixture
{
public:
    explicit SheetFixture (int extraParameters = 0)
        : processor (extraParameters)
    {
    }

    /** Opens the sheet over an editor of that size. */
    void openAt (int width, int height)
    {
        editor.setSize (width, height);
        sheet.open();
    }

    MidiLearn& engine() { return processor.learn; }

    FakeMidiBackend backend; // before the processor: its engine takes the backend there
    MiniProcessor processor;
    StandInEditor editor{processor};
    ControllerSheet sheet{processor.learn, editor, editor.size, {}};
};
} // namespace pendrel::test
