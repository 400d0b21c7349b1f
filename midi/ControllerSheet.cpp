/*
 * Builds, opens, polls and closes the overlay for mapping controllers, and works out the text of
 * its footer. The constructor wires up the child components once and leaves the sheet hidden;
 * open() then takes a new theme, rereads the parameter list, loads the engine's state through
 * refresh() and starts the timer. Each tick runs refresh() again, which compares the engine's
 * device, mappings, learn target and status with the copies kept here and repaints after a change.
 * Many of these steps may delete the sheet, so callers hold a SafePointer and return as soon as it
 * turns null. statusText() and footerLine() read only the kept copies and the device list, so they
 * follow what the last refresh stored.
 */
#include "midi/ControllerSheet.h"

#include "midi/MidiLearnTexts.h"
#include "toolkit/ui/ControllerHooks.h"
#include "toolkit/ui/FeelSlider.h"

namespace ostrel::midi
{
namespace
{
/** The list's rows and the scroll bars before the first layout sets them by scale. */
constexpr int initialRowHeight = 32;
constexpr int initialScrollBarThickness = 6;

/** Alpha of the scroll-bar thumb over the theme's faint text colour. */
constexpr juce::uint8 thumbAlpha = 0x8c;

/** The underline weight the editor's sheet uses. */
constexpr float editorUnderline = 2.0f;

// Walks the whole component tree depth first, looking inside sliders too. Safe pointers are stored
// because acting on one slider could delete another that is still waiting in the list.
void collectFeelSliders (juce::Component& parent,
                         std::vector<juce::Component::SafePointer<tovik2::ui::FeelSlider>>& out)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* slider = dynamic_cast<tovik2::ui::FeelSlider*> (child))
            out.emplace_back (slider);

        collectFeelSliders (*child, out);
    }
}

/** The sheet's words hold dashes: literals here are UTF-8. */
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// The order of the entries counts as well: the same mappings in another order are reported as a
// change.
bool sameMappings (const std::vector<MidiLearn::Mapping>& a, const std::vector<MidiLearn::Mapping>& b)
{
    // The mapping's equality compares its floats with ==, so a NaN never
    // counts as unchanged.
    return a == b;
}
} // namespace

ControllerSheet::ControllerSheet (MidiLearn& engineIn, juce::AudioProcessorEditor& editorIn,
                                  tovik2::ui::EditorSize& editorSizeIn, SheetTheme theme)
    : engine (engineIn)
    , editor (editorIn)
    , editorSize (editorSizeIn)
    , themeBlock{std::move (theme), 1.0f}
    , closeWord ("Close", utf8 ("CLOSE \xe2\x80\x94 return to the plugin; Esc or click outside also closes"))
    , fourteenWord ("14",
                    utf8 ("14-BIT \xe2\x80\x94 a pair of CCs for fine control: this CC carries the coarse value and "
                          "CC+32 the fine one (shown in the list as 1+33)"))
    , sevenWord ("7", utf8 ("7-BIT \xe2\x80\x94 one ordinary CC, 128 steps; what most knobs and faders send"))
    , followWord ("Follow",
                  utf8 ("FOLLOW \xe2\x80\x94 the control follows the button: on while held or above the middle, "
                        "off below"))
    , toggleWord ("Toggle",
                  utf8 ("TOGGLE \xe2\x80\x94 each 7-bit button press switches Off/On; release does not switch; "
                        "range is unused and kept for toggle-off mode"))
    , rescanWord ("Rescan", utf8 ("RESCAN \xe2\x80\x94 find MIDI devices connected to this computer"))
    , applyWord ("Apply", utf8 ("APPLY \xe2\x80\x94 save these mapping settings in this session"))
    , saveDefaultWord ("Save as default for new instances",
                       utf8 ("DEFAULT \xe2\x80\x94 copy these mappings for new instances on this machine"))
    , clearDefaultWord (
          "Clear default",
          utf8 ("CLEAR DEFAULT \xe2\x80\x94 new instances start without mappings; this session is unchanged"))
{
    tovik2::ui::setAccessibleText (*this, title, "Map a hardware controller and choose the window size");
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setTooltip (utf8 ("CONTROLLER \xe2\x80\x94 map hardware controls; Esc or click outside closes"));

    // The words keep a pointer to themeBlock rather than a copy, so a theme that open() assigns
    // later reaches them without another pass here.
    for (auto* word : {&closeWord, &fourteenWord, &sevenWord, &followWord, &toggleWord, &rescanWord, &applyWord,
                       &saveDefaultWord, &clearDefaultWord})
        word->theme = &themeBlock;

    for (auto* port : {&viewport, &deviceViewport, list.getViewport()})
    {
        port->setScrollBarsShown (true, false);
        port->setScrollBarThickness (initialScrollBarThickness);
        styleScrollBars (port->getVerticalScrollBar());
    }

    // With false the viewport doesn't own its content. The body is a member of the sheet, and so
    // is deviceContent below, so a viewport that deleted them would free them twice.
    viewport.setViewedComponent (&body, false);
    deviceViewport.setViewedComponent (&deviceContent, false);
    addAndMakeVisible (viewport);
    addAndMakeVisible (closeWord);
    body.addAndMakeVisible (deviceViewport);

    list.setRowHeight (initialRowHeight);
    list.setOutlineThickness (0);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
    list.setWantsKeyboardFocus (true);
    tovik2::ui::setAccessibleText (list, "Controls",
                                   "Arrow keys select a control; Return learns it; Delete removes its mapping");
    list.setTooltip (utf8 ("CONTROLS \xe2\x80\x94 arrows select; Return learns; Delete removes a "
                           "mapping"));
    body.addAndMakeVisible (list);

    initialiseField (searchField, "Find a control",
                     utf8 ("FIND A CONTROL \xe2\x80\x94 filters controls by name; type to search"));
    // The literals are split after each dash because a hex escape takes in every hex digit that
    // follows: "\x93" joined directly to "119" would be read as one longer escape.
    initialiseField (ccField, "CC number",
                     utf8 ("CC \xe2\x80\x94 0\xe2\x80\x93"
                           "119 except 6, 38 and 96\xe2\x80\x93"
                           "101; 14-bit uses 0\xe2\x80\x93"
                           "31 plus CC+32. RPN/NRPN and channel-mode CCs 120\xe2\x80\x93"
                           "127 are not supported"));
    initialiseField (channelField, "MIDI channel",
                     utf8 ("CHANNEL \xe2\x80\x94 1\xe2\x80\x93"
                           "16, or 0 for any channel"));
    initialiseField (rangeStartField, "Range start",
                     utf8 ("FROM \xe2\x80\x94 start of parameter travel; 0\xe2\x80\x93"
                           "100%, may exceed To for reversal; unused in toggle mode"));
    initialiseField (rangeEndField, "Range end",
                     utf8 ("TO \xe2\x80\x94 end of parameter travel; 0\xe2\x80\x93"
                           "100%, may precede From for reversal; unused in toggle mode"));
    // These restrictions limit length and characters, not values: "999" can still be typed as a
    // CC, and "1.2.3" as a range end.
    ccField.setInputRestrictions (3, "0123456789");
    channelField.setInputRestrictions (2, "0123456789");
    rangeStartField.setInputRestrictions (7, "0123456789.");
    rangeEndField.setInputRestrictions (7, "0123456789.");
    searchField.onTextChange = [this] { applyFilter(); };

    fourteenWord.setClickingTogglesState (true);
    toggleWord.setClickingTogglesState (true);
    fourteenWord.setTitle ("14-bit");

    for (auto* word : {&closeWord, &rescanWord, &applyWord, &saveDefaultWord, &clearDefaultWord})
        word->justification = juce::Justification::centredRight;

    for (auto* word : {&rescanWord, &saveDefaultWord, &clearDefaultWord})
        word->muted = true;

    for (auto* word :
         {&fourteenWord, &sevenWord, &followWord, &toggleWord, &applyWord, &saveDefaultWord, &clearDefaultWord})
        body.addAndMakeVisible (word);

    body.addAndMakeVisible (rescanWord);
    closeWord.onClick = [this] { close(); };
    connectMappingEditor();
    connectInputAndDefaults();

    updateSizeChoices();
    // Nothing is selected yet, so the mapping fields start disabled.
    setEditorEnabled (false);
    setVisible (false);
}

ControllerSheet::~ControllerSheet()
{
    stopTimer();

    // A sheet that close() has hidden has already stopped the engine listening, so only one
    // destroyed while open has to do it here.
    if (isVisible())
        engine.stopListening();
}

// Gives a text field its shared behaviour. Escape needs its own handler because a focused text
// editor takes that key before the sheet's keyPressed() sees it.
void ControllerSheet::initialiseField (juce::TextEditor& field, const juce::String& fieldTitle,
                                       const juce::String& tooltip)
{
    body.addAndMakeVisible (field);
    tovik2::ui::setAccessibleText (field, fieldTitle, tooltip);
    field.setWantsKeyboardFocus (true);
    field.setTooltip (tooltip);
    field.setColour (juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
    field.setJustification (juce::Justification::centredLeft);
    field.setSelectAllWhenFocused (true);
    field.setTabKeyUsedAsCharacter (false);
    field.onEscapeKey = [this] { close(); };
}

void ControllerSheet::styleScrollBars (juce::ScrollBar& bar) const
{
    bar.setColour (juce::ScrollBar::thumbColourId, themeBlock.theme.textFaint.withAlpha (thumbAlpha));
    bar.setColour (juce::ScrollBar::trackColourId, juce::Colours::transparentBlack);
    bar.setColour (juce::ScrollBar::backgroundColourId, juce::Colours::transparentBlack);
}

// Collects every slider first and ends the gestures afterwards, so the component tree isn't being
// walked while callbacks run. The null check skips sliders that an earlier callback deleted.
void ControllerSheet::endStepGestures()
{
    std::vector<juce::Component::SafePointer<tovik2::ui::FeelSlider>> sliders;
    collectFeelSliders (editor, sliders);

    for (auto& slider : sliders)
        if (slider != nullptr)
            slider->endStepGesture();
}

//==============================================================================
void ControllerSheet::open()
{
    // Starts from a default theme, so the one passed to the constructor lasts only until the first
    // opening.
    SheetTheme fresh;

    if (accentColour)
        fresh.accent = fresh.signal = accentColour();

    fresh.underline = editorUnderline;
    themeBlock.theme = std::move (fresh);
    fontsApplied = false;

    for (auto* port : {&viewport, &deviceViewport, list.getViewport()})
        styleScrollBars (port->getVerticalScrollBar());

    // setBounds() below calls resized() only when the size differs, so reopening at the same size
    // needs this call for the new theme. On the first opening the width is still 0 and setBounds()
    // brings the first layout.
    if (getWidth() > 0)
        resized();

    list.repaint();
    repaint();

    // No wheel or arrow burst may stay open under the sheet.
    endStepGestures();

    // Added without being shown; the sheet stays invisible until its contents are loaded further
    // down.
    if (getParentComponent() == nullptr)
        editor.addChildComponent (this);

    setBounds (editor.getLocalBounds());

    allControls.clear();

    // Lists only parameters that have an ID and can be automated, read again at each opening.
    for (auto* p : editor.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->isAutomatable())
            allControls.push_back ({ranged->paramID, ranged->getName (128)});

    const SafePointer<ControllerSheet> self (this);
    defaultExists = engine.hasDefault();
    engine.rescanDevices();
    reconcileDeviceWords();

    if (self == nullptr)
        return;

    note.clear();
    searchField.clear();
    searchField.repaint();
    viewport.setViewPosition (0, 0);

    refresh (true);

    if (self == nullptr)
        return;

    // refresh() selects the learn target only when it differs from the remembered one. If "cutoff"
    // was being learned when the sheet closed and is the target again now, nothing counts as
    // changed, so the row is selected here.
    if (lastLearnTarget.isNotEmpty())
        selectControl (lastLearnTarget);

    if (self == nullptr)
        return;

    updateSizeChoices();

    if (self == nullptr)
        return;

    markSizeChoice();

    if (self == nullptr)
        return;

    // The sheet has to be showing before it can take the keyboard focus, and polling begins only
    // once everything is loaded.
    setVisible (true);
    toFront (false);
    grabKeyboardFocus();
    startTimer (pollIntervalMs);
}

// Hiding the sheet moves the focus, which may delete it. The editor reference is a member, so it
// is read only if the sheet still exists.
void ControllerSheet::close()
{
    const SafePointer<ControllerSheet> self (this);
    stopTimer();
    engine.stopListening();
    setVisible (false);

    if (self != nullptr)
        editor.grabKeyboardFocus();
}

void ControllerSheet::parentSizeChanged()
{
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());

    markSizeChoice();
}

// Compares the key code alone, so Shift+Tab is let through too and moves the focus backwards.
bool ControllerSheet::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        close();
        return true;
    }

    // Tab moves the focus; nothing else may reach the editor's shortcuts behind the sheet.
    return key.getKeyCode() != juce::KeyPress::tabKey;
}

// Takes key presses and releases alike, so the editor behind gets neither.
bool ControllerSheet::keyStateChanged (bool)
{
    return true;
}

// The event may come from a child, so its position is converted to sheet coordinates, the ones
// layout.panel uses.
void ControllerSheet::mouseDown (const juce::MouseEvent& e)
{
    if (!layout.panel.contains (e.getEventRelativeTo (this).getPosition()))
        close();
}

void ControllerSheet::timerCallback()
{
    const SafePointer<ControllerSheet> self (this);
    refresh (false);

    if (self == nullptr)
        return;

    updateSizeChoices();

    if (self != nullptr)
        markSizeChoice();
}

//==============================================================================
bool ControllerSheet::refresh (bool force)
{
    const SafePointer<ControllerSheet> self (this);
    // Kept because reconcileDeviceWords() may itself change lastDevice, which the comparison below
    // has to notice.
    const auto rememberedDevice = lastDevice;
    reconcileDeviceWords();

    if (self == nullptr)
        return false;

    bool deviceChanged = rememberedDevice != lastDevice;

    // When the try fails, the last known device stays in place and a later poll asks again.
    if (juce::String device; engine.tryGetDevice (device) && device != lastDevice)
    {
        lastDevice = device;
        deviceChanged = true;

        // Only mirrors the engine's choice, so no notification is sent that could be taken for a
        // user's click.
        for (auto& word : deviceWords)
            word->setToggleState (word->getProperties()["ostrel.controller.device"].toString() == device,
                                  juce::dontSendNotification);
    }

    std::vector<MidiLearn::Mapping> fresh;
    // A failed read leaves read false. The old mappings are then kept and not mistaken for an
    // emptied list.
    const bool read = engine.tryGetMappings (fresh);
    const auto target = engine.getLearnTarget();
    const auto status = engine.getStatus();

    const bool mappingsChanged = read && !sameMappings (fresh, mappings);
    const bool targetChanged = target != lastLearnTarget;
    // Must be worked out before selectedId is cleared below. With "cutoff" selected and a changed
    // mapping, the selection is dropped, then selectControl ("cutoff") restores it with the new
    // values. A new learn target takes precedence over the old selection.
    const auto toSelect = targetChanged && target.isNotEmpty() ? target : selectedId;

    if (force || mappingsChanged)
    {
        if (read)
            mappings = std::move (fresh);

        if (mappingsChanged)
        {
            selectedId.clear();
            list.deselectAllRows();
            setEditorEnabled (false);
        }

        applyFilter();

        if (self == nullptr)
            return false;

        // Reached with a selection only on a forced refresh with unchanged mappings, since a
        // change has already cleared it.
        if (selectedId.isNotEmpty() && !findMapping (selectedId))
            setEditorEnabled (false);
    }

    // Stored before the layout and the row update, so that isLearning() already answers for the
    // new target there.
    lastLearnTarget = target;

    if (targetChanged)
    {
        if (getWidth() > 0)
            resized();

        list.updateContent();
    }
    else if (deviceChanged)
    {
        // Rows show a device hint while learning.
        list.updateContent();
    }

    if (force || mappingsChanged || targetChanged)
    {
        if (toSelect.isNotEmpty())
            selectControl (toSelect);

        if (self == nullptr)
            return false;
    }
    else if (!deviceChanged && status == lastStatus)
    {
        // Nothing differs from the last poll, so an idle sheet isn't repainted ten times a second.
        return false;
    }

    lastStatus = status;
    repaint();
    body.repaint();
    list.repaint();
    return true;
}

// A note comes first, then the prompts for a missing device, and the engine's own status last.
// With no device chosen, the engine's status is therefore never returned.
juce::String ControllerSheet::statusText() const
{
    if (note.isNotEmpty())
        return note;

    if (lastDevice.isEmpty())
    {
        if (isLearning())
            return chooseDeviceToLearn;

        return engine.getDevices().isEmpty() ? deviceOff : deviceOffChoose;
    }

    return lastStatus;
}

ControllerSheet::FooterLine ControllerSheet::footerLine() const
{
    const auto& t = themeBlock.theme;
    const auto text = statusText();
    FooterLine line;

    // The starting hint replaces a status that says little. With no mappings, no note and no
    // devices found, "Device off." becomes the hint; if devices exist, the text is "Device off.
    // Choose a device to learn from it." and goes on to the dotted line below.
    if (note.isEmpty() && !isLearning() && mappings.empty() &&
        (text == texts::nothingReceived || text == deviceOff || text.isEmpty()))
    {
        line.text = hint;
        line.textColour = t.textDim;
        return line;
    }

    // While learning, the learned row carries its own hint.
    if (note.isEmpty() && (isLearning() || text == deviceOff))
        return line;

    // Depends on the engine's status even when a note supplies the text, so a note can appear
    // beside a lit dot. Learning counts here only together with a note, because without one the
    // function has already returned.
    const bool lit = lastDevice.isNotEmpty() &&
                     (isLearning() || lastStatus.startsWith ("Receiving") || lastStatus.startsWith ("Bound"));
    line.text = text;
    line.dot = true;
    line.dotColour = lit ? t.signal : t.textFaint;
    line.textColour = lit ? t.text : t.textDim;
    return line;
}
} // namespace ostrel::midi
