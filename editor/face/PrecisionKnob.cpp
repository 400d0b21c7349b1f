/*
 * Builds and lays out a rotary knob with a text readout for one plugin parameter, and keeps a drag
 * and an exact entry from running at the same time. The slider asks gate() before a gesture, which
 * drops the open entry; the readout calls prepareEntry() before editing, which ends the slider's
 * gesture. Both use slider.busy as a guard against re-entry and a safe pointer to notice that a
 * callback deleted the knob. An attachment carries the value between slider and processor state.
 * Children follow the layout option until the first place(), and a centre, scale and text extents
 * afterwards.
 */
#include "editor/face/PrecisionKnob.h"

#include "editor/face/FaceLookAndFeel.h"
#include "editor/face/KnobArt.h"
#include "editor/face/ProductArt.h"
#include "editor/face/ValueText.h"
#include "toolkit/ui/GuardedUndo.h"
#include "toolkit/ui/ControllerHooks.h"

namespace tvnui
{
namespace
{
using Self = juce::Component::SafePointer<PrecisionKnob>;

constexpr juce::uint32 labelColour = 0xff79818c;
constexpr juce::uint32 plainReadoutBackground = 0xff171b20;
constexpr juce::uint32 plainReadoutText = 0xfff2f5f8;

/** Velocity dragging: sensitivity, threshold (px) and offset. */
constexpr double velocitySensitivity = 0.85;
constexpr int velocityThreshold = 1;
constexpr double velocityOffset = 0.05;

int R (float v)
{
    return juce::roundToInt (v);
}

// Asks the processor itself for the undo guard; one that is no GuardedUndoOwner gives null, which
// is handed to the readout as it is.
ostrel::GuardedUndo* guardedUndoOf (juce::AudioProcessorValueTreeState& state)
{
    if (auto* owner = dynamic_cast<ostrel::GuardedUndoOwner*> (&state.processor))
        return owner->guardedUndo();
    return nullptr;
}

// Null for a known id. Otherwise the result is a 0 to 1 parameter owned by the knob and not by the
// processor, so the readout still has something to refer to.
std::unique_ptr<juce::AudioParameterFloat> standInFor (juce::AudioProcessorValueTreeState& state,
                                                       const juce::String& parameterId)
{
    if (state.getParameter (parameterId) != nullptr)
        return nullptr;
    jassertfalse; // a knob for an id the layout does not have
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{parameterId, 1}, parameterId,
                                                        juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f);
}

juce::RangedAudioParameter& parameterOf (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
                                         juce::AudioParameterFloat* standIn)
{
    if (auto* parameter = state.getParameter (parameterId))
        return *parameter;
    return *standIn;
}
} // namespace

// Member order matters: missingParameter is declared before readout, so it exists when readout
// takes a reference to it and is destroyed after readout.
PrecisionKnob::PrecisionKnob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
                              const juce::String& displayName, double resetValue, tovik2::ui::FeelSpec feel, Layout l)
    : missingParameter (standInFor (state, parameterId))
    , readout (parameterOf (state, parameterId, missingParameter.get()), displayName, {}, guardedUndoOf (state))
    , layout (l)
    , name (displayName)
{
    setName (parameterId);
    // The separate argument wins over the value inside feel, so the slider and the readout below
    // get the same reset value.
    feel.resetValue = resetValue;

    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 72, 22);
    slider.setVelocityBasedMode (true);
    slider.setVelocityModeParameters (velocitySensitivity, velocityThreshold, velocityOffset, true,
                                      juce::ModifierKeys::ctrlAltCommandModifiers);
    if (feel.resetEnabled)
        slider.setDoubleClickReturnValue (true, resetValue, juce::ModifierKeys::altModifier);
    slider.setNumDecimalPlacesToDisplay (1);
    slider.setName (displayName);
    slider.setTitle (displayName);
    slider.setWantsKeyboardFocus (true);

    slider.feel = feel;
    // No key may swap the knob out of velocity dragging.
    slider.setVelocityModeParameters (velocitySensitivity, velocityThreshold, velocityOffset, false,
                                      juce::ModifierKeys::ctrlAltCommandModifiers);
    if (feel.resetEnabled)
        slider.setDoubleClickReturnValue (true, slider.feel.resetValue, juce::ModifierKeys::altModifier);

    tovik2::ui::setControllerParameter (slider, parameterId);
    slider.getProperties().set ("pendrelPrecision", true);

    // Asks the slider at call time, so the text function that the attachment installs further down
    // is the one used.
    const auto shown = [this] (float value) { return tvn::face::tidyValueText (slider.getTextFromValue (value)); };
    readout.shortText = shown;
    slider.setRepaintsOnMouseActivity (true);
    // Once placed, the knob draws the ring itself, so a value change must also invalidate that
    // area; the slider's own repaint stops at its bounds.
    slider.onValueChange = [this]
    {
        if (placed)
            if (const auto area = ringArea.getIntersection (getLocalBounds()); !area.isEmpty())
                repaint (area);
    };
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    // These hooks make the two ways of editing exclude each other: a gesture closes the entry,
    // opening an entry ends the gesture, and neither starts while busy is set.
    slider.interactionGate = [this] { return gate(); };
    readout.allowEdit = [this] { return !slider.busy; };
    readout.onBeginEdit = [this] { prepareEntry(); };

    readout.hideName();
    readout.setFeel (feel);
    readout.setComponentID (parameterId);
    readout.setConverters (shown, [parameterId] (const juce::String& text)
                           { return tvn::face::parseNativeValue (parameterId, text); });

    nameLabel.setText (displayName, juce::dontSendNotification);
    nameLabel.setInterceptsMouseClicks (false, false);
    nameLabel.setFont (tvn::face::faceFont (10.0f, 0.12f));
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (labelColour));

    addAndMakeVisible (slider);
    addAndMakeVisible (nameLabel);
    addAndMakeVisible (readout);
    // The knob's own paint shows hover and press beyond the slider's bounds.
    slider.addMouseListener (&lookWatcher, false);

    // An unknown id gets no attachment, as getParameter would return null here; the knob then
    // turns without changing the state.
    if (missingParameter == nullptr)
        attachment = std::make_unique<juce::SliderParameterAttachment> (*state.getParameter (parameterId), slider,
                                                                        state.undoManager);

    setGlowColour (tvn::face::glowColour (1));
}

PrecisionKnob::~PrecisionKnob()
{
    // Closing the editor in the middle of a drag must still end the host gesture: MIDI learn
    // would otherwise keep the parameter marked as held by the user.
    closeEntry();
    // lookWatcher is declared after slider and so is destroyed first; the slider must not be left
    // with a pointer to it.
    slider.removeMouseListener (&lookWatcher);
}

//==============================================================================
bool PrecisionKnob::gate()
{
    // Refuses a gesture begun from inside the callback below, or while an entry is being prepared
    // or closed.
    if (slider.busy)
        return false;
    slider.busy = true;

    const Self self (this);
    readout.cancelEdit();
    readout.coalescer.flush();
    if (self == nullptr)
        return false;
    // Copied before the call, so the function object outlives its own run even if it deletes the
    // knob or replaces onInteraction.
    if (const auto callback = onInteraction)
        callback();
    if (self == nullptr)
        return false;

    // The enabled and editing states are read after the callback, because it may have disabled the
    // knob or opened an entry.
    slider.busy = false;
    return isEnabled() && !readout.isEditing();
}

// The mirror of gate(): the slider's step gesture and drag end before the entry opens. The safe
// pointer is tested before each further step, since ending a gesture or running the callback may
// delete the knob.
void PrecisionKnob::prepareEntry()
{
    if (slider.busy)
        return;
    slider.busy = true;

    const Self self (this);
    slider.endStepGesture();
    if (self != nullptr)
        slider.finishDrag();
    if (self != nullptr)
        if (const auto callback = onInteraction)
            callback();
    if (self != nullptr)
        slider.busy = false;
}

void PrecisionKnob::closeEntry()
{
    // Restored at the end and not just cleared, because this can run inside gate() or
    // prepareEntry(). If onInteraction disables the knob, busy is already true here and must still
    // be true on return, or a new gesture could start before the outer call has finished.
    const bool wasBusy = slider.busy;
    slider.busy = true;

    const Self self (this);
    readout.cancelEdit();
    readout.coalescer.flush();
    if (self == nullptr)
        return;
    slider.endStepGesture();
    if (self == nullptr)
        return;
    slider.finishDrag();
    if (self != nullptr)
        slider.busy = wasBusy;
}

bool PrecisionKnob::setKnobEnabled (bool enable)
{
    // A disabled parent hides the knob's own flag; only then is the call not a no-op.
    const bool parentEnabled = getParentComponent() == nullptr || getParentComponent()->isEnabled();
    // isEnabled() also counts the parents. Under a disabled parent a call with false finds it
    // false already while the knob's own flag may still be true; returning early would let the
    // knob come back enabled together with its parent.
    if (enable == isEnabled() && parentEnabled)
        return true;

    const Self self (this);
    // Closed before the flag changes; setEnabled may then reach enablementChanged, which calls
    // closeEntry again and finds the entry already dropped.
    closeEntry();
    if (self != nullptr)
        setEnabled (enable);
    if (self != nullptr)
        repaint();
    return self != nullptr;
}

// The colour is also kept for place(), which passes it to the readout on switching to the styled
// look. Until then the readout's colours are set one by one and applyEditorColours must follow
// them.
void PrecisionKnob::setGlowColour (juce::Colour c)
{
    colour = c;
    if (placed)
    {
        readout.setStyle (scale, c, 0);
        repaint (ringArea);
        return;
    }
    readout.backgroundColour = juce::Colour (plainReadoutBackground);
    readout.textColour = juce::Colour (plainReadoutText);
    readout.accentColour = c;
    readout.applyEditorColours();
    readout.repaint();
}

void PrecisionKnob::refreshValueText()
{
    readout.refreshValueText();
    readout.repaint();
}

// Hiding the knob in mid-drag ends the drag here, so the host gesture does not wait for a
// mouse-up.
void PrecisionKnob::visibilityChanged()
{
    if (!isVisible())
        closeEntry();
}

// Also covers a parent being disabled, which does not pass through setKnobEnabled.
void PrecisionKnob::enablementChanged()
{
    if (!isEnabled())
        closeEntry();
}

void PrecisionKnob::focusOfChildComponentChanged (FocusChangeType)
{
    // The focus ring lies outside the slider's bounds.
    if (placed)
        repaintLook();
}

void PrecisionKnob::repaintLook()
{
    if (!placed)
        return;
    // Art size 56 at scale 1 gives a radius of 28 + 10 = 38. The centre is in parent coordinates
    // and ringArea in local ones, so the position is subtracted before the two are joined.
    const float r = ((float) artSize / 2.0f + 10.0f) * scale; // the focus ring and a pixel more
    const auto look = ringArea.getUnion (
        juce::Rectangle<float> (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r).getSmallestIntegerContainer() -
        getPosition());
    repaint (look.getIntersection (getLocalBounds()));
}

//==============================================================================
float PrecisionKnob::frameSize (int size)
{
    // A missing set, an unlisted size or a frame of zero falls through to one and a half times the
    // art size, so 56 gives 84.
    if (const auto* set = tvn::face::deckStore().knobSet (tvn::face::productSet, size))
        if (const auto found = set->knobs.find (size); found != set->knobs.end() && found->second.frame > 0.0f)
            return found->second.frame;
    return (float) size * 1.5f;
}

void PrecisionKnob::place (juce::Point<float> c, int size, float s, float top, float bottom, float width)
{
    // Stored before the bounds change, because resized() reads them back through layoutPlaced().
    centre = c;
    artSize = size;
    scale = s;
    textTop = top;
    textBottom = bottom;
    textWidth = width;
    if (!placed)
    {
        // Done once, with no way back: the slider stops painting itself, the label gives way to
        // the painted name, and clicks reach the children but not the knob's own area.
        placed = true;
        slider.selfPaint = false;
        nameLabel.setVisible (false);
        setInterceptsMouseClicks (false, true);
        tvn::face::deckStore();
    }

    // The box must hold both the art frame and the text. With a frame of 84, top -58, bottom 58
    // and width 76, h is 42, t is -70, b is 72 and half is max (40, 43) = 43, so at scale 1 the
    // box is 86 by 142 around the centre.
    const float h = frameSize (size) / 2.0f;
    const float t = std::min (top - 12.0f, -h);
    const float b = std::max (bottom + 14.0f, h);
    const float half = std::max (width / 2.0f + 2.0f, h + 1.0f);
    const auto bounds = juce::Rectangle<float> (c.x - half * s, c.y + t * s, 2.0f * half * s, (b - t) * s)
                            .getSmallestIntegerContainer();
    readout.setStyle (scale, colour, 0);
    // Equal bounds would make setBounds do nothing, yet the scale or text extents may have
    // changed, so the layout is run directly.
    if (bounds == getBounds())
        resized();
    else
        setBounds (bounds);
}

void PrecisionKnob::resized()
{
    if (placed)
        layoutPlaced();
    else
        layoutPlain();
    // Copied at each layout, so a tooltip given to the slider later reaches the readout at the
    // next one.
    readout.setTooltip (slider.getTooltip());
}

void PrecisionKnob::layoutPlaced()
{
    const auto c = centre - getPosition().toFloat();
    const float d = frameSize (artSize) * scale;
    ringArea = juce::Rectangle<float> ((float) R (c.x - d / 2.0f), (float) R (c.y - d / 2.0f), d, d)
                   .getSmallestIntegerContainer()
                   .expanded (1);

    // The slider covers the body and a margin of 4 units: 64 px square for art size 56 at scale 1.
    const float m = ((float) artSize / 2.0f + 4.0f) * scale;
    slider.setBounds (R (c.x - m), R (c.y - m), R (2.0f * m), R (2.0f * m));

    // The floors of 56 by 24 px keep the readout large enough to read and type in at small scales.
    const int w = std::max (R (scale * textWidth), 56);
    const int h = std::max (R (scale * 26.0f), 24);
    const int cx = R (c.x), cy = R ((float) R (scale * textBottom) + c.y);
    readout.setBounds (cx - w / 2, cy - h / 2, w, h);
}

void PrecisionKnob::layoutPlain()
{
    const int w = getWidth(), h = getHeight();
    if (layout == side)
    {
        // Leaves 64 px for the text, with the knob between 32 and 58 px. For 150 by 50, g is 50,
        // the text starts at x = 53, the name at y = 5 and the readout at y = 19. The lower limit
        // holds even where the space is smaller.
        const int g = std::min (w - 64, h) < 32 ? 32 : std::min ({w - 64, h, 58});
        const int column = std::min (w, g);
        slider.setBounds ((column - g) / 2, (h - g) / 2, g, g);
        const int x0 = column + std::min (w - column, 3);
        nameLabel.setJustificationType (juce::Justification::centredLeft);
        nameLabel.setBounds (x0, (h - 40) / 2, w - x0, 14);
        readout.setBounds (x0, (h - 40) / 2 + 14, w - x0, 26);
        return;
    }

    // Height goes to the name first, then the readout, and the knob gets the rest. For 80 by 100
    // these are 12, 24 and 64: a stacked knob fills its 64 px, a compact one takes 38 and is
    // centred at y = 25.
    const int labelHeight = std::min (h, 12);
    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setBounds (0, 0, w, labelHeight);
    const int r = std::min (h - labelHeight, 24);
    const int rest = h - labelHeight - r;
    const int knobSide = std::min ({rest, w, layout == stacked ? 64 : 38});
    slider.setBounds ((w - knobSide) / 2, labelHeight + (rest - knobSide) / 2, knobSide, knobSide);
    readout.setBounds (0, h - r, w, r);
}
} // namespace tvnui
