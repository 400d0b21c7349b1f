/*
 * Shows a parameter's value as text and changes it by typing, wheel, arrow keys or a click with
 * modifiers. Typed text runs from beginEdit() to commit(), which applies it as one gesture or
 * keeps the box open with an error mark; wheel and arrow steps go through the coalescer, so a
 * burst is one gesture. The attachment reports parameter changes into currentValue, which painting
 * reads. Hooks, predicates and host notifications may destroy the entry, so code that runs them
 * tests a SafePointer before it uses members again.
 */
#include "toolkit/ui/ParameterValueEntry.h"

#include "toolkit/glass/GlassLookAndFeel.h"
#include "toolkit/ui/ApproxEqual.h"

#include <cmath>

namespace tovik2::ui
{
namespace
{
using Self = juce::Component::SafePointer<ParameterValueEntry>;

/** Design sizes, in units that `scale` multiplies. */
constexpr float valueFontHeight = 14.0f;
constexpr float captionFontHeight = 10.0f;
constexpr float captionKerning = 0.06f;
constexpr float markFontHeight = 12.0f;
constexpr float editorInsetX = 5.0f, editorInsetY = 3.0f;
constexpr float nameRowHeight = 15.0f; // the editor's room for the caption
constexpr float markRoom = 16.0f;      // the editor's and caption's room for the error mark
constexpr float paddingX = 9.0f, paddingY = 4.0f;
constexpr float captionHeight = 14.0f;
constexpr float markSquare = 14.0f;

// 76 of 255, so the selection is tinted at about 30 percent.
constexpr juce::uint8 highlightAlpha = 0x4c;
} // namespace

ParameterValueEntry::ParameterValueEntry (juce::RangedAudioParameter& p, juce::String displayName, juce::String tooltip,
                                          ostrel::GuardedUndo* guardedUndo)
    : parameter (p)
    , undo (guardedUndo)
    , name (std::move (displayName))
    , valueToText (defaultValueToText())
    , textToValue ([] (const juce::String& text) { return parseValueWithUnit (text, {}); })
    , attachment (p,
                  [this] (float value)
                  {
                      currentValue = value;
                      repaint();
                  })
{
    setName (name);
    setTitle (name);
    setWantsKeyboardFocus (true);
    setTooltip (tooltip);

    editor.setName (name + " exact value");
    editor.setTitle (name + " exact value");
    editor.setFont (glass::glassFont (valueFontHeight * scale, false));
    editor.setJustification (juce::Justification::centredLeft);
    editor.setMultiLine (false);
    editor.setSelectAllWhenFocused (true);
    editor.setTooltip (tooltip);
    editor.onReturnKey = [this] { commit(); };
    editor.onEscapeKey = [this] { cancelEdit(); };
    editor.onFocusLost = [this] { editorFocusLost(); };
    editor.onTextChange = [this]
    {
        // The error mark stays only while the box still holds the refused text; the first real
        // change clears it.
        if (!(showingError && editor.getText() == invalidText))
            refreshValueText();

        repaint();
    };
    addChildComponent (editor);
    // A caret blinks on a timer of its own from the moment it exists, shown or not: a face holds
    // dozens of these entries, so only an open one has a caret.
    editor.setCaretVisible (false);

    coalescer.setParameter (&parameter);

    // Captures the undo pointer and not this, so the hook does not depend on the entry while it
    // runs.
    if (undo != nullptr)
        coalescer.setOnBegin ([u = undo] { u->beginNewTransaction ("Adjust value"); });

    // Runs the attachment's callback once, so currentValue holds the parameter's value before the
    // first paint.
    attachment.sendInitialUpdate();
    applyEditorColours();
}

ParameterValueEntry::~ParameterValueEntry()
{
    // Going away is never a commit: the focus loss that follows must not apply
    // half-typed text.
    editing = false;
    editor.onFocusLost = nullptr;
    editor.onTextChange = nullptr;
    coalescer.detach(); // ends an open burst; nothing the host does now can start another
    removeChildComponent (&editor);
}

ParameterValueEntry::ValueToText ParameterValueEntry::defaultValueToText()
{
    return [this] (float value)
    {
        const auto& range = parameter.getNormalisableRange();
        // getText() takes a normalised position, so the value is made legal and converted first;
        // 64 limits the length of the text.
        return parameter.getText (range.convertTo0to1 (range.snapToLegalValue (value)), 64);
    };
}

int ParameterValueEntry::scaled (float x) const noexcept
{
    // Rounds to whole pixels: at scale 1.5 the caption height of 14 becomes 21.
    return juce::roundToInt (x * scale);
}

//==============================================================================
bool ParameterValueEntry::allowed()
{
    if (allowEdit == nullptr)
        return true;

    const auto predicate = allowEdit; // it may replace itself
    const Self self (this);
    const bool ok = predicate();
    // A predicate that destroys the entry counts as a refusal, so a caller that stops on false
    // also stops using the entry.
    return ok && self != nullptr;
}

bool ParameterValueEntry::canBeginEdit()
{
    const Self self (this);

    if (const auto hook = onBeginEdit)
        hook();

    // Asked after the hook, which may have changed the answer or destroyed the entry.
    return self != nullptr && allowed();
}

void ParameterValueEntry::setParameterValue (float value)
{
    const auto& range = parameter.getNormalisableRange();
    const float norm = range.convertTo0to1 (range.snapToLegalValue (value));

    // A value the parameter already holds starts neither an undo transaction nor a gesture.
    if (approxEqual (norm, parameter.getValue()))
        return;

    const Self self (this);

    if (undo != nullptr)
        undo->beginNewTransaction ({});

    if (self == nullptr)
        return;

    // The parameter belongs to the processor, which outlives the editor: once
    // the gesture has begun it is ended even if a listener destroys this
    // entry, or the host's automation would stay in touch mode.
    auto& target = parameter;
    target.beginChangeGesture();

    if (self != nullptr)
        target.setValueNotifyingHost (norm);

    // Uses the local reference, because the entry and its members may be gone by now.
    target.endChangeGesture();
}

void ParameterValueEntry::endBurst()
{
    // Ending the gesture notifies the host and listeners, which may destroy the entry before the
    // repaint.
    const Self self (this);
    coalescer.flush();

    if (self != nullptr)
        repaint();
}

//==============================================================================
void ParameterValueEntry::setConverters (ValueToText newValueToText, TextToValue newTextToValue)
{
    // Typed text is dropped first, as it was started with the old converters. Passing null for
    // either one brings its default back.
    cancelEdit();
    valueToText = newValueToText != nullptr ? std::move (newValueToText) : defaultValueToText();
    textToValue = newTextToValue != nullptr
                      ? std::move (newTextToValue)
                      : TextToValue ([] (const juce::String& text) { return parseValueWithUnit (text, {}); });
    repaint();
}

void ParameterValueEntry::setFeel (const FeelSpec& newFeel)
{
    const Self self (this);
    // The burst ends under the old feel, so one gesture does not mix two step sizes.
    coalescer.flush();

    if (self != nullptr)
        feel = newFeel;
}

void ParameterValueEntry::hideName()
{
    showName = false;
    // Lets the editor take over the caption's row.
    resized();
    repaint();
}

void ParameterValueEntry::applyEditorColours()
{
    editor.setColour (juce::TextEditor::backgroundColourId, backgroundColour);
    editor.setColour (juce::TextEditor::textColourId, textColour);
    // The editor draws no outline of its own, because paintEntry() draws the frame around the
    // whole entry. The editor stores these colours, so this must run again after the entry's
    // colours change.
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::highlightColourId, accentColour.withAlpha (highlightAlpha));
}

//==============================================================================
void ParameterValueEntry::beginEdit()
{
    // The first check keeps the begin hook from running for an edit that is already refused;
    // canBeginEdit() then asks again after the hook.
    if (!isEnabled() || editing || !allowed() || !canBeginEdit())
        return;

    const Self self (this);
    // Closes a wheel or key burst so that the typed value gets a gesture of its own. The predicate
    // is asked once more because listeners have run.
    coalescer.flush();

    if (self == nullptr || !allowed())
        return;

    refreshValueText();
    editing = true;
    // Kept so that commit() can tell whether anything was typed.
    startText = valueToText (currentValue);
    editor.setText (startText, false);
    editor.setCaretVisible (true);
    editor.setVisible (true);
    editor.grabKeyboardFocus();
    editor.selectAll();
    repaint();
}

bool ParameterValueEntry::commit()
{
    if (!editing)
        return true;

    const auto text = editor.getText();

    // Unchanged text is not parsed, because the display may be rounded: 0.1234 shown as 0.12 would
    // otherwise turn into 0.12.
    if (text == startText)
    {
        cancelEdit();
        return true;
    }

    // A refusal returns with the box still open, the text untouched and no error mark.
    if (!allowed())
        return false;

    const auto& range = parameter.getNormalisableRange();
    const auto value = textToValue (text);

    // Tested before snapping, so a value outside the range is an error and is not pulled to the
    // nearest end: with a range of 0 to 10, 10.4 is refused.
    if (value.has_value() && std::isfinite (*value) && *value >= range.start && *value <= range.end)
    {
        const float v = range.snapToLegalValue (*value);
        // Cleared before the box is hidden, so that a focus loss caused by hiding it returns at
        // once from editorFocusLost() and does not commit again. cancelEdit() keeps the same
        // order.
        editing = false;
        refreshValueText();
        closeEditor();

        const Self self (this);

        if (v != currentValue)
            setParameterValue (v);

        if (self != nullptr)
            repaint();

        return true;
    }

    // The box stays open for a correction, and the tooltip and description name the legal range in
    // the converter's own format.
    showingError = true;
    invalidText = text;
    const auto message = "Invalid value. Enter " + valueToText (range.start) + " to " + valueToText (range.end);
    editor.setTooltip (message);
    setDescription (message);
    resized();
    repaint();
    return false;
}

void ParameterValueEntry::cancelEdit()
{
    editing = false;
    refreshValueText();
    closeEditor();
    repaint();
}

void ParameterValueEntry::closeEditor()
{
    editor.setVisible (false);
    editor.setCaretVisible (false);
}

void ParameterValueEntry::refreshValueText()
{
    // Leaves the editor's text alone: what goes is the error mark, its description and its
    // tooltip. The layout is redone only if a mark was shown, since only then can the editor's
    // width change.
    const bool hadError = showingError;
    showingError = false;
    invalidText.clear();
    setDescription ({});
    editor.setTooltip (getTooltip());

    if (hadError)
        resized();
}

void ParameterValueEntry::editorFocusLost()
{
    if (!editing)
        return;

    const Self self (this);

    // A veto leaves the typed text where it is.
    if (editor.getText() != startText && !allowed())
        return;

    // Text that cannot be applied is dropped here, whereas after Return it stays open with its
    // mark. commit() may also return false because the entry was destroyed, hence the second test.
    if (self != nullptr && !commit() && self != nullptr)
        cancelEdit();
}

//==============================================================================
void ParameterValueEntry::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void ParameterValueEntry::mouseExit (const juce::MouseEvent&)
{
    // A wheel burst ends as soon as the pointer leaves.
    endBurst();
}

void ParameterValueEntry::mouseDown (const juce::MouseEvent& e)
{
    if (!isEnabled() || e.mods.isRightButtonDown() || !allowed())
        return;

    // Button flags are removed so that only held keys are compared. The match must be exact: a
    // click with any other set of keys opens the text box instead of resetting the value.
    const int modifiers = e.mods.getRawFlags() & ~mouseButtonModifiers;

    if (modifiers != gestureModifiers().second)
    {
        beginEdit();
        return;
    }

    if (!canBeginEdit())
        return;

    // Drops typed text, so that it cannot be committed over the reset. The flush below then ends a
    // running burst, which keeps the reset in its own gesture.
    cancelEdit();

    const Self self (this);
    coalescer.flush();

    // The parameter's own default, not the feel's reset value.
    if (self != nullptr && allowed())
        setParameterValue (parameter.convertFrom0to1 (parameter.getDefaultValue()));
}

void ParameterValueEntry::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& details)
{
    if (!isEnabled() || editing || e.mods.isAnyMouseButtonDown() || !allowed())
        return;

    const int steps = wheelSteps (wheel, details, e.eventTime.toMilliseconds());

    if (steps == 0)
    {
        // Too little movement for a whole step still restarts the idle time, so a slow scroll
        // remains one gesture.
        coalescer.touch();
        return;
    }

    // The begin hook runs for each wheel event that makes a step, not only for the first of a
    // burst.
    if (canBeginEdit())
        coalescer.step (steps, feel, e.mods.isShiftDown());
}

bool ParameterValueEntry::keyPressed (const juce::KeyPress& key)
{
    if (!isEnabled())
        return false;

    if (key.isKeyCode (juce::KeyPress::returnKey))
    {
        // The key counts as handled even when beginEdit() refuses.
        beginEdit();
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::escapeKey) && editing)
    {
        cancelEdit();
        return true;
    }

    const auto mods = key.getModifiers();

    // Shift alone may be held, as it picks the fine step; arrows with other modifiers are left for
    // someone else to handle.
    if ((mods.getRawFlags() & ~(juce::ModifierKeys::shiftModifier | mouseButtonModifiers)) != 0)
        return false;

    int direction = 0;
    const int code = key.getKeyCode();

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        direction = 1;
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        direction = -1;
    else
        return false;

    if (allowed() && canBeginEdit())
        coalescer.step (direction, feel, mods.isShiftDown());

    return true; // handled even when vetoed, so the arrow does not move focus
}

void ParameterValueEntry::focusGained (FocusChangeType)
{
    repaint();
}

void ParameterValueEntry::focusLost (FocusChangeType)
{
    endBurst();
}

void ParameterValueEntry::enablementChanged()
{
    if (isEnabled())
    {
        repaint();
        return;
    }

    // Typed text is dropped, not applied, and a burst ends at once instead of waiting for the idle
    // time.
    cancelEdit();
    endBurst();
}

//==============================================================================
void ParameterValueEntry::resized()
{
    const int nameRow = showName ? scaled (nameRowHeight) : 0;
    // With a caption the mark sits in the caption's row, so the editor gives up width only without
    // one.
    const int markWidth = showingError && !showName ? scaled (markRoom) : 0;
    const int insetX = scaled (editorInsetX), insetY = scaled (editorInsetY);

    // At scale 1 an entry of 100 by 40 with a caption puts the editor at 5, 18 with a size of 90
    // by 19. A tiny entry gives a size of 0, not a negative one.
    editor.setBounds (insetX, insetY + nameRow, juce::jmax (0, getWidth() - 2 * insetX - markWidth),
                      juce::jmax (0, getHeight() - 2 * insetY - nameRow));
}

void ParameterValueEntry::paint (juce::Graphics& g)
{
    // Passing true counts the text box as part of the entry, so the focus frame stays while the
    // user types.
    paintEntry (g, hasKeyboardFocus (true), isMouseOver (true));
}

void ParameterValueEntry::paintEntry (juce::Graphics& g, bool focused, bool mouseOver)
{
    // One less than the size, to go with the 0.5 offset: at width 100 the outline runs from 0.5 to
    // 99.5, along pixel centres.
    const float w = (float) juce::jmax (0, getWidth() - 1);
    const float h = (float) juce::jmax (0, getHeight() - 1);
    const juce::Colour error (errorColour);

    if (boxed)
    {
        constexpr float corner = 4.0f;
        g.setColour (backgroundColour);
        g.fillRoundedRectangle (0.5f, 0.5f, w, h, corner);

        // A shadow under the top edge and a faint light on the bottom one.
        g.setColour (glass::palette::black.withAlpha ((juce::uint8) 0x47));
        g.drawLine (4.5f, 1.5f, w - 3.5f, 1.5f);
        g.setColour (textColour.withAlpha ((juce::uint8) 0x0d));
        g.drawLine (4.5f, h - 0.5f, w - 3.5f, h - 0.5f);

        // An error wins over focus, and focus over hover.
        const auto outline = showingError ? error
                             : focused    ? accentColour
                                          : textColour.withAlpha (mouseOver ? 0.45f : 0.16f);
        g.setColour (outline);
        g.drawRoundedRectangle (0.5f, 0.5f, w, h, corner, focused || showingError ? 1.4f : 1.0f);
    }
    else if (focused || showingError)
    {
        // Without a box, a frame appears only for focus or an error.
        g.setColour (showingError ? error : accentColour.withAlpha ((juce::uint8) 0xcc));
        g.drawRoundedRectangle (2.0f, 2.0f, juce::jmax (0.0f, w - 3.0f), juce::jmax (0.0f, h - 3.0f), 3.0f, 1.0f);
    }

    const int padX = scaled (paddingX), padY = scaled (paddingY);
    juce::Rectangle<int> valueRow (padX, padY, juce::jmax (0, getWidth() - 2 * padX),
                                   juce::jmax (0, getHeight() - 2 * padY));
    juce::Rectangle<int> captionRow;

    // Cuts the caption off the value's row: at scale 1 and height 40 the padding leaves 32, of
    // which the caption takes 14 and the value 18.
    if (showName)
        captionRow = valueRow.removeFromTop (juce::jmin (valueRow.getHeight(), scaled (captionHeight)));

    const bool enabled = isEnabled();

    if (showName)
    {
        auto nameArea = captionRow;

        // Shortens the name so that it does not run under the error mark.
        if (showingError)
            nameArea.removeFromRight (scaled (markRoom));

        g.setColour (textColour.withAlpha (enabled ? 0.65f : 0.3f));
        g.setFont (glass::glassFontKerned (captionFontHeight * scale, captionKerning, false));
        g.drawText (name.toUpperCase(), nameArea, juce::Justification::centredLeft, true);
    }

    if (showingError)
    {
        const auto row = showName ? captionRow : valueRow;
        const int side = scaled (markSquare);
        const juce::Rectangle<int> mark (row.getRight() - side, row.getCentreY() - side / 2, side, side);
        g.setColour (textColour);
        g.setFont (glass::glassFont (markFontHeight * scale, false));
        g.drawText ("!", mark, juce::Justification::centred, false);
    }

    if (editing)
        return; // the text box shows the text

    g.setColour (enabled ? textColour : textColour.withAlpha (0.4f));
    g.setFont (glass::glassFont (valueFontHeight * scale, false));
    g.drawText (valueToText (currentValue), valueRow, justification, true);
}
} // namespace tovik2::ui
