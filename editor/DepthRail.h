#pragma once

#include "editor/face/FaderCap.h"
#include "editor/face/PrecisionKnob.h"
#include "toolkit/ui/GuardedUndo.h"
#include "toolkit/ui/GestureCoalescer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/**
    One engine's depth fader, front (-100) to back (+100). Placed over the deck's fader slot it
    slides a cap sprite lit in the accent, with its labels and the styled value readout; on its own
    it draws a whole fader of its own (the unplaced look).

    A press beside the cap makes it jump under the pointer, a press on it keeps the offset; Shift
    (the host's fine modifier) drags ten times slower. The wheel and Left / Right step 5, 1 with
    Shift; a double click sets the middle (0). Every edit is one undo step "Depth". The shown cap
    glides after the value on the editor's tick. Message thread only.
*/
class DepthRail : public juce::Component, public juce::SettableTooltipClient
{
public:
    DepthRail (juce::RangedAudioParameter& parameter, juce::String name, ostrel::GuardedUndo* undo);
    ~DepthRail() override;

    /** The column's layout: the placed look at that scale. */
    void setPlacement (float scale);
    void setAccent (juce::Colour c);
    /** One tick of the cap's glide toward the value. */
    void glide();
    /** Drops typed text in the readout and ends a drag. */
    void closeEntry();
    /** Ends a drag and the gesture it began. */
    void endDrag();

    /** The value (-100..100) the pointer at x gives during a drag. */
    float valueAt (float x) const;
    /** Margin at each end and length of the cap's track, in pixels. */
    float trackMargin() const;
    float trackLength() const;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusLost (FocusChangeType) override;
    void visibilityChanged() override;
    void enablementChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Five per wheel notch or arrow key, one with Shift. */
    static const tovik2::ui::FeelSpec depthFeel;

    std::function<void()> onEditStart;
    float scale = 1.0f;
    bool placed = false;
    ostrel::family::art::GammaTables gamma;
    tvn::face::FaderCap cap;
    juce::RangedAudioParameter& parameter;
    const juce::String name;
    tvnui::PrecisionKnob::Readout readout;
    juce::Colour accent{0xffffa94d};
    /** -1 (front) .. +1 (back): the value / 100, and where the cap is drawn. */
    float target = 0.0f, shown = 0.0f;
    float grabOffset = 0.0f, lastX = 0.0f, virtualX = 0.0f;
    bool dragging = false;
    tovik2::ui::WheelAccumulator wheelState;
    tovik2::ui::GestureCoalescer coalescer;

private:
    void paintPlaced (juce::Graphics&);
    void paintUnplaced (juce::Graphics&);
    /** Closes the entry and tells the owner an interaction begins; false when that deleted the
        rail. */
    bool startInteraction();
    /** Drops typed text, ends a drag and tells the owner an interaction begins; false when that
        deleted the rail. */
    bool startStep();
    void step (int steps, bool fine);

    ostrel::GuardedUndo* const undo;
    juce::ParameterAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DepthRail)
};
