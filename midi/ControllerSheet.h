#pragma once

#include "midi/ControllerWord.h"
#include "midi/MidiLearn.h"
#include "midi/SheetTheme.h"
#include "toolkit/ui/EditorSize.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ostrel::midi
{
/**
    The overlay inside the plug-in editor where the user maps hardware MIDI
    controllers to parameters, picks the MIDI input, keeps a default mapping
    for new instances and picks the window size.

    It covers the whole editor with a dimmed backdrop and shows a centred
    panel: the list of controls on the left and the Input, Window size and
    Mapping sections on the right, or everything in one scrolling column
    when the editor is small.

    It changes MIDI learn only through the engine's operations and mirrors
    the engine by polling it every 100 ms while open, with reads that only
    try the processor's lock, so a host saving the state never makes it wait.

    Created hidden by the editor on first use and kept between uses.
    Message thread only.
*/
class ControllerSheet : public juce::Component,
                        public juce::SettableTooltipClient,
                        public juce::ListBoxModel,
                        public juce::Timer
{
public:
    /** The sheet of an editor: its processor's engine, the editor itself
        (which becomes the sheet's parent on opening) and its size keeper. */
    ControllerSheet (MidiLearn& engine, juce::AudioProcessorEditor& editor, tovik2::ui::EditorSize& editorSize,
                     SheetTheme theme);

    ~ControllerSheet() override;

    /** The editor's current accent, which the sheet takes on every opening
        for its lit underlines and status dots; the theme's own colours when
        empty. */
    std::function<juce::Colour()> accentColour;

    /** Shows the sheet over the editor, fresh from the engine. */
    void open();

    /** Hides the sheet and stops learning. The sheet may be deleted by the
        time this returns (through the focus change). */
    void close();

    /** Takes over what changed in the engine. Forced, it reloads everything.
        Returns whether it repainted; false also when the sheet was deleted. */
    bool refresh (bool force);

    /** The footer's status sentence. */
    juce::String statusText() const;

    /** What the footer's status area shows. */
    struct FooterLine
    {
        juce::String text; ///< empty: nothing shows
        bool dot = false;  ///< a status dot before the text
        juce::Colour dotColour, textColour;
    };

    FooterLine footerLine() const;

    /** The words of the sheet. */
    static constexpr const char* title = "Controller";
    static constexpr const char* hint = "Pick a control, then Learn. Or right-click a control on the plugin.";
    static constexpr const char* chooseDeviceToLearn = "Choose a device to begin learning.";
    static constexpr const char* deviceOffChoose = "Device off. Choose a device to learn from it.";
    static constexpr const char* deviceOff = "Device off.";

    /** How often the open sheet polls the engine. */
    static constexpr int pollIntervalMs = 100;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void parentSizeChanged() override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void mouseDown (const juce::MouseEvent&) override;

    int getNumRows() override;
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;
    juce::String getNameForRow (int row) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void returnKeyPressed (int lastRowSelected) override;
    void deleteKeyPressed (int lastRowSelected) override;

    void timerCallback() override;

    /** Reaches the sheet's parts for the tests. */
    struct TestAccess;

    /** One row of the list: a control's name, its mapping and its words. */
    class Row;

    /** A value of 0..1 as a percentage with one decimal, without a trailing ".0". */
    static juce::String formatPercent (float value);

    /** Digits with at most one "." and at least one digit. */
    static bool isNumberText (const juce::String& text);

private:
    /** A control the sheet can list. */
    struct ControlName
    {
        juce::String id, name;
    };

    /** One entry of the list. */
    struct Control
    {
        juce::String id, name;
        bool hasMapping = false;
        MidiLearn::Mapping mapping;
    };

    /** The viewed content of the main viewport; it paints the body. */
    class Body : public juce::Component
    {
    public:
        explicit Body (ControllerSheet& s)
            : sheet (s)
        {
        }

        void paint (juce::Graphics& g) override { sheet.paintBody (g); }
        void focusOfChildComponentChanged (FocusChangeType) override;

    private:
        ControllerSheet& sheet;
    };

    /** A window size the sheet offers, as a percentage of the design size. */
    struct SizeChoice
    {
        int percent = 0;
        std::unique_ptr<ControllerWord> word;
    };

    /** Where the layout put things, in Body coordinates unless named otherwise. */
    struct Layout
    {
        juce::Rectangle<int> panel, titleArea; ///< sheet coordinates
        juce::Rectangle<int> heads, footer, status;
        juce::Rectangle<int> inputHeading, inputNoteArea, sizeHeading, sizeNoteArea, mappingHeading, mappingMessage;
        int nameX = 0, nameWidth = 0, ccX = 0, channelX = 0, rangeX = 0, rangeWidth = 0;
        int learnX = 0, learnWidth = 0, removeWidth = 0;
        juce::Rectangle<int> mappingName, mappingLabels, bitsLabel, buttonLabel, sizePercent;
    };

    int r (float n) const { return juce::roundToInt (n * themeBlock.scale); }
    bool isLearning() const { return lastLearnTarget.isNotEmpty(); }

    void initialiseField (juce::TextEditor& field, const juce::String& fieldTitle, const juce::String& tooltip);
    void styleScrollBars (juce::ScrollBar& bar) const;
    void styleFields (bool scaleChanged);
    void endStepGestures();

    void applyFilter();
    void selectControl (const juce::String& parameterId);
    std::optional<MidiLearn::Mapping> findMapping (const juce::String& parameterId) const;
    void setEditorEnabled (bool enabled);
    void loadMapping (const MidiLearn::Mapping& mapping);

    void reconcileDeviceWords();
    void updateSizeChoices();
    void markSizeChoice();

    void learn (const juce::String& parameterId);
    void remove (const juce::String& parameterId);
    void connectMappingEditor();
    void connectInputAndDefaults();
    bool syncToggleMode();
    void syncModeWords();
    void apply();
    juce::String editorNote() const;
    void chooseDevice (const juce::String& identifier);
    void rescan();
    void saveDefault();
    void clearDefault();
    void chooseSize (int percent);
    tovik2::ui::EditorSize::Size sizeFor (int percent) const;

    int layoutCompact (int width);
    void layoutListColumn (juce::Rectangle<int> area, bool margin, bool search);
    int layoutInputSection (int x, int y, int width, int rows);
    int layoutSizeSection (int x, int y, int width);
    int sizeChoiceLines (int width) const;
    int layoutMappingEditor (int x, int y, int width);
    void scrollIntoView (juce::Component* component);

    void paintBody (juce::Graphics& g);
    void paintFooterStatus (juce::Graphics& g);
    void paintSectionHeading (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text);
    void paintInputAndSizeNotes (juce::Graphics& g);
    void paintMappingSection (juce::Graphics& g);

    MidiLearn& engine;
    juce::AudioProcessorEditor& editor;
    tovik2::ui::EditorSize& editorSize;

    std::vector<ControlName> allControls;
    std::vector<MidiLearn::Mapping> mappings;
    std::vector<Control> controls;

    juce::String selectedId, lastLearnTarget, lastStatus, note, editorMessage, lastDevice, sizeNote;

    Layout layout;
    SheetTheme::Block themeBlock;
    int dividerX = -1;
    bool wide = false, defaultExists = false, fontsApplied = false;

    Body body{*this};
    juce::Viewport viewport;
    ControllerWord closeWord, fourteenWord, sevenWord, followWord, toggleWord, rescanWord, applyWord, saveDefaultWord,
        clearDefaultWord;
    std::vector<SizeChoice> sizeChoices;
    juce::Component deviceContent;
    juce::Viewport deviceViewport;
    std::vector<std::unique_ptr<ControllerWord>> deviceWords;
    juce::Array<juce::MidiDeviceInfo> deviceWordsSource;
    bool deviceWordsBuilt = false;
    juce::TextEditor searchField, ccField, channelField, rangeStartField, rangeEndField;
    juce::ListBox list{"Controller mappings", this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerSheet)
};
} // namespace ostrel::midi
