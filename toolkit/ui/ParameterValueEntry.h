#pragma once

#include "toolkit/ui/GuardedUndo.h"
#include "toolkit/ui/FeelSettings.h"
#include "toolkit/ui/GestureCoalescer.h"
#include "toolkit/ui/ValueParsing.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>

namespace tovik2::ui
{
/**
    One parameter's value as text, optionally under a small caption with the
    parameter's name, that turns into a one-line text box for typing an exact
    value when clicked or when Return is pressed on it.

    A typed value outside the parameter's range is refused in place with
    "Invalid value. Enter <start> to <end>". The wheel and the arrow keys step
    the value through the entry's gesture coalescer with its feel settings; each
    step burst and each typed value is one undo step through the processor's
    guarded undo manager. A reset-click puts the parameter back to its default.

    Owners customise it through the public members (vetoes, hooks, converters,
    colours). Any of those callbacks may destroy the entry; the entry then
    touches nothing more, but a host gesture it has begun is always ended.

    Message thread only.
*/
class ParameterValueEntry : public juce::Component, public juce::SettableTooltipClient
{
public:
    using ValueToText = std::function<juce::String (float)>;
    using TextToValue = std::function<std::optional<float> (const juce::String&)>;

    /** The outline and mark of a refused value. */
    static constexpr juce::uint32 errorColour = 0xffff8677;

    /** `parameter` (owned by the processor, which outlives the editor) is shown
        as `name`; `undo` may be null, then no undo transactions are opened. */
    ParameterValueEntry (juce::RangedAudioParameter& parameter, juce::String name, juce::String tooltip,
                         ostrel::GuardedUndo* undo);

    /** Never commits typed text. */
    ~ParameterValueEntry() override;

    //==============================================================================
    /** Asked before any change and before editing begins; false vetoes. Empty
        means allowed. */
    std::function<bool()> allowEdit;

    /** Run before editing begins and before every step or reset (owners close
        their other open entries here). */
    std::function<void()> onBeginEdit;

    /** All sizes are multiplied by this; owners lay out again after a change. */
    float scale = 1.0f;

    /** Draw the filled box; otherwise only a focus outline. */
    bool boxed = true;

    /** Placement of the value text. */
    juce::Justification justification = juce::Justification::centredLeft;

    /** Owners may change these and then call applyEditorColours(). */
    juce::Colour backgroundColour{0xff14161a};
    juce::Colour textColour{0xffe0e3e8};
    juce::Colour accentColour{0xffff684e};

    /** Groups wheel and arrow bursts into one host gesture and one undo step.
        Owners flush it when they close the entry. */
    GestureCoalescer coalescer;

    //==============================================================================
    /** Cancels editing and installs new converters (an empty one restores the default). */
    void setConverters (ValueToText valueToText, TextToValue textToValue);

    /** Ends the step burst in progress, then uses the new feel. */
    void setFeel (const FeelSpec& newFeel);

    /** Drops the caption row with the name. */
    void hideName();

    /** Opens the text box with the value's text, all of it selected. */
    void beginEdit();

    /** Applies the typed text. Returns false when it was refused (the box
        then stays open with the error) or vetoed. */
    bool commit();

    /** Closes the text box without applying it. */
    void cancelEdit();

    /** Clears a shown error and its message. */
    void refreshValueText();

    /** Copies the colours into the text box. */
    void applyEditorColours();

    //==============================================================================
    /** The text box is open. */
    bool isEditing() const noexcept { return editing; }

    /** A typed value was refused and the error shows. */
    bool isShowingError() const noexcept { return showingError; }

    /** The parameter's value in its own units, as last reported. */
    float getCurrentValue() const noexcept { return currentValue; }

    /** The hidden text box, whose font owners may set. */
    juce::TextEditor& getTextEditor() noexcept { return editor; }

    //==============================================================================
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void enablementChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    void resized() override;

protected:
    juce::RangedAudioParameter& parameter;
    ostrel::GuardedUndo* const undo;
    const juce::String name;
    juce::String startText, invalidText;
    float currentValue = 0.0f;
    bool editing = false, showingError = false, showName = true;
    ValueToText valueToText;
    TextToValue textToValue;
    FeelSpec feel;
    juce::TextEditor editor;

    /** The entry's look, as focused (the entry or its text box has the
        keyboard focus) and with the mouse over it or not. Looks derived from
        this one fall back to it. */
    void paintEntry (juce::Graphics& g, bool focused, bool mouseOver);

    /** x times scale, to the nearest whole pixel. */
    int scaled (float x) const noexcept;

private:
    bool allowed();
    bool canBeginEdit();
    void setParameterValue (float value);
    void editorFocusLost();
    /** Hides the text field and lets its caret go. */
    void closeEditor();
    void endBurst();
    ValueToText defaultValueToText();

    juce::ParameterAttachment attachment;
    WheelAccumulator wheel;

    JUCE_DECLARE_NON_COPYABLE (ParameterValueEntry)
};
} // namespace tovik2::ui
