#pragma once

#include "midi/ControllerSheetRow.h"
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

    // The list, the mapping editor, the Input and Window size sections.
    using Row = ControllerSheet::Row;
    static const SheetTheme::Block& theme (const Sheet& s) { return s.themeBlock; }
    /** As if the processor had no automatable parameter. */
    static void clearControls (Sheet& s) { s.allControls.clear(); }
    static juce::StringArray listedIds (const Sheet& s)
    {
        juce::StringArray ids;

        for (const auto& c : s.controls)
            ids.add (c.id);

        return ids;
    }
    static Row* row (Sheet& s, int index) { return dynamic_cast<Row*> (s.list.getComponentForRowNumber (index)); }
    static juce::TextEditor& channelField (Sheet& s) { return s.channelField; }
    static juce::TextEditor& rangeStartField (Sheet& s) { return s.rangeStartField; }
    static juce::TextEditor& rangeEndField (Sheet& s) { return s.rangeEndField; }
    static ControllerWord& fourteenWord (Sheet& s) { return s.fourteenWord; }
    static ControllerWord& sevenWord (Sheet& s) { return s.sevenWord; }
    static ControllerWord& followWord (Sheet& s) { return s.followWord; }
    static ControllerWord& toggleWord (Sheet& s) { return s.toggleWord; }
    static ControllerWord& rescanWord (Sheet& s) { return s.rescanWord; }
    static const juce::String& editorMessage (const Sheet& s) { return s.editorMessage; }
    static juce::String editorNote (const Sheet& s) { return s.editorNote(); }
    static const juce::String& note (const Sheet& s) { return s.note; }
    static const juce::String& sizeNote (const Sheet& s) { return s.sizeNote; }
    static void apply (Sheet& s) { s.apply(); }
    static void updateSizeChoices (Sheet& s) { s.updateSizeChoices(); }
    static void markSizeChoice (Sheet& s) { s.markSizeChoice(); }
    static int layoutSizeSection (Sheet& s, int x, int y, int width) { return s.layoutSizeSection (x, y, width); }
    static std::vector<ControllerWord*> deviceWords (Sheet& s)
    {
        std::vector<ControllerWord*> words;

        for (auto& w : s.deviceWords)
            words.push_back (w.get());

        return words;
    }
    static std::vector<std::pair<int, ControllerWord*>> sizeWords (Sheet& s)
    {
        std::vector<std::pair<int, ControllerWord*>> words;

        for (auto& c : s.sizeChoices)
            words.emplace_back (c.percent, c.word.get());

        return words;
    }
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

    /** The size keeper, whose display a test may stand in for. */
    class SeamedSize : public tovik2::ui::EditorSize
    {
    public:
        using EditorSize::EditorSize;

        /** The display's work area in screen units; unset, the real display's. */
        std::optional<std::optional<juce::Rectangle<int>>> workArea;

    protected:
        std::optional<juce::Rectangle<int>> displayWorkArea() const override
        {
            return workArea ? *workArea : EditorSize::displayWorkArea();
        }
    };

    SeamedSize size;
};

/** A sheet over a stand-in editor of a small processor whose MIDI learn uses
    a fake device backend. */
class SheetFixture
{
public:
    explicit SheetFixture (int extraParameters = 0, const juce::StringArray& extraNames = {})
        : processor (extraParameters, extraNames)
    {
    }

    /** Opens the sheet over an editor of that size. */
    void openAt (int width, int height)
    {
        editor.setSize (width, height);
        sheet.open();
    }

    MidiLearn& engine() { return processor.learn; }

    /** Puts the editor in a window on the (virtual) screen, for keyboard
        focus; its size keeper sees no display there, so the window sizes
        offered stay those of the size limits. Returns whether it showed with
        the keyboard focus. */
    bool putOnScreen()
    {
        editor.size.workArea = std::optional<juce::Rectangle<int>>();
        editor.addToDesktop (0);
        editor.setVisible (true);
        return pumpUntil ([&] { return editor.isShowing(); }) && focusOnDesktop (editor);
    }

    ~SheetFixture()
    {
        if (editor.isOnDesktop())
            editor.removeFromDesktop();
    }

    FakeMidiBackend backend; // before the processor: its engine takes the backend there
    MiniProcessor processor;
    StandInEditor editor{processor};
    ControllerSheet sheet{processor.learn, editor, editor.size, {}};
};

/** A test whose sheet's editor is a window on the (virtual) screen. */
class SheetOnScreen : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (f.putOnScreen()); }

    SheetFixture f;
};
} // namespace pendrel::test
